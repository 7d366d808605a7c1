// The global-timer deltas of an LSM sector record. Every sector's firmware counts the
// same two timer periods, reached from the farthest sector: each sector is told how many
// ticks of each clock it lies nearer than that one (plus a margin of 3). The CNOC
// distance is in the description's distance unit; the clock rates are in MHz. The
// arithmetic is single-precision floating point, as the firmware's tables were made.
#pragma once

#include <cstdint>

struct ORBEX_TK_LSM_TIMERS {
    float clock0_mhz = 0;  // W
    float clock1_mhz = 0;  // V
    int32_t period0 = 0;   // T0
    int32_t period1 = 0;   // T1
};

// The two periods for the largest CNOC distance of the array; the clocks are 133 and
// 200 MHz, or 200 and 250 MHz with advanced S4.
ORBEX_TK_LSM_TIMERS tk_lsm_timers(uint32_t max_distance, bool advanced_s4);

// The sector's delta 0 in the low byte and delta 1 from bit 8. The parts are not masked:
// the record takes them as they are.
uint32_t tk_lsm_timer_deltas(const ORBEX_TK_LSM_TIMERS& timers, uint32_t distance);
