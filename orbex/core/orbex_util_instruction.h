// Frames of device instructions (WRITE_LAST_FRAME, CONFIG_DONE, ...), which the CRAM
// and ERAM managers put between or after their data frames.
#pragma once

#include <cstdint>
#include <memory>

class ORBEX_FRAME;

// A new frame, owned by the caller: the header (the instruction code, and with a
// double header the core plus padding word count), the core (0x00 or 0xFF), the check
// word (check value, then the CRC-16 over header, core and check value) and the padding
// (0x00 or 0xFF). Words are `word_bytes` wide, at least 2.
std::unique_ptr<ORBEX_FRAME> create_instruction_frame(uint32_t code, uint32_t word_bytes, bool double_header,
                                                      uint32_t core_words, bool core_zero, uint32_t padding_words,
                                                      bool padding_zero, uint16_t check_value);
