// The reader of firmware files in ROM text: one 16-bit word per line, written as three
// hexadecimal digits at the start of the line; the rest of the line is not read.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"

namespace {

constexpr int LINE_BUFFER_SIZE = 1024;
constexpr uint64_t ADDRESS_LIMIT = 0x100000000ull;

bool is_hex_digit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Passes over the rest of a line longer than the buffer, so that its tail is not taken
// for further words.
void skip_rest_of_line(std::FILE* file) {
    int c = 0;
    do {
        c = std::fgetc(file);
    } while (c != EOF && c != '\n');
}

}  // namespace

bool ORBEX_TK_FW_FILE_MGR::parse_rom_file() {
    FW_FILE file = open_current_file();
    char line[LINE_BUFFER_SIZE];
    uint64_t address = 0;

    while (std::fgets(line, LINE_BUFFER_SIZE - 1, file.get()) != nullptr) {
        const size_t length = std::strlen(line);
        ORBEX_REQUIRE(length >= 3, "strlen(line) >= 3");
        if (line[length - 1] != '\n') skip_rest_of_line(file.get());
        if (!is_hex_digit(line[0]) || !is_hex_digit(line[1]) || !is_hex_digit(line[2])) return false;
        ORBEX_REQUIRE(address + 2 <= ADDRESS_LIMIT, "rom_address + 2 <= 0x100000000");

        const uint32_t word = 256u * hex_char_value(line[0]) + 16u * hex_char_value(line[1]) + hex_char_value(line[2]);
        const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
        add_fw_block(static_cast<uint32_t>(address), bytes, 2);
        address += 2;
    }
    check_read_complete(file.get());
    return true;
}
