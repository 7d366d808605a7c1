#include "orbex/frame_mgr/orbex_tk_ssm_timers.h"

#include <cmath>

namespace {

constexpr float MICRO = 1000000.0f;
constexpr float PERIOD_MARGIN = 3.0f;

// Ticks of a clock over a distance. A distance of 32 bits times a few hundred MHz stays
// far below the range of a 32-bit integer, so the conversions are exact where needed.
float ticks(uint32_t distance, float clock_mhz) {
    return static_cast<float>(distance) * clock_mhz / MICRO;
}

int32_t period(uint32_t max_distance, float clock_mhz) {
    return static_cast<int32_t>(std::ceil(ticks(max_distance, clock_mhz)) + PERIOD_MARGIN);
}

// Halves go away from zero.
int32_t nearest_ticks(uint32_t distance, float clock_mhz) {
    return static_cast<int32_t>(std::round(ticks(distance, clock_mhz)));
}

}  // namespace

ORBEX_TK_LSM_TIMERS tk_lsm_timers(uint32_t max_distance, bool advanced_s4) {
    ORBEX_TK_LSM_TIMERS timers;
    timers.clock0_mhz = advanced_s4 ? 200.0f : 133.0f;
    timers.clock1_mhz = advanced_s4 ? 250.0f : 200.0f;
    timers.period0 = period(max_distance, timers.clock0_mhz);
    timers.period1 = period(max_distance, timers.clock1_mhz);
    return timers;
}

uint32_t tk_lsm_timer_deltas(const ORBEX_TK_LSM_TIMERS& timers, uint32_t distance) {
    const auto delta0 = static_cast<uint32_t>(timers.period0 - nearest_ticks(distance, timers.clock0_mhz));
    const auto delta1 = static_cast<uint32_t>(timers.period1 - nearest_ticks(distance, timers.clock1_mhz));
    return delta0 | delta1 << 8;
}
