// The reader of firmware files in colon-prefixed hexadecimal records: byte count,
// 16-bit address offset, record type, data bytes and a checksum that is not verified.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "orbex/core/orbex_util_bits.h"
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"

namespace {

constexpr int LINE_BUFFER_SIZE = 1024;
constexpr size_t MAX_RECORD_BYTES = 64;

// The character classes take the byte as unsigned: bytes above 0x7F are no digits.
bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool is_hex_digit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

enum RECORD_TYPE : uint32_t {
    RECORD_DATA = 0,
    RECORD_END_OF_FILE = 1,
    RECORD_SEGMENT_ADDRESS = 2,
    RECORD_START_SEGMENT = 3,
    RECORD_LINEAR_ADDRESS = 4,
    RECORD_START_LINEAR = 5,
};

}  // namespace

bool ORBEX_TK_FW_FILE_MGR::parse_hex_records() {
    FW_FILE file = open_current_file();
    char line[LINE_BUFFER_SIZE];
    int line_number = 0;
    uint32_t base = 0;
    bool digits_ok = true;

    while (std::fgets(line, LINE_BUFFER_SIZE - 1, file.get()) != nullptr) {
        ++line_number;
        size_t length = std::strlen(line);
        // A line cut by the buffer, a last line without its end, or one that starts with
        // a NUL byte is incomplete.
        if (length == 0 || !is_space(line[length - 1])) return false;
        while (length > 0 && is_space(line[length - 1])) --length;
        if (length == 0 || line[0] != ':') continue;
        if (length % 2 == 0 || (length - 1) / 2 > MAX_RECORD_BYTES) return false;

        const size_t byte_count = (length - 1) / 2;
        for (size_t pos = 1; pos < length; ++pos) {
            if (!is_hex_digit(line[pos])) {
                digits_ok = false;  // the record is still handled; the reading ends after it
                break;
            }
        }
        // Bytes a short record lacks read as 0.
        uint8_t bytes[MAX_RECORD_BYTES] = {};
        for (size_t j = 0; j < byte_count; ++j) {
            bytes[j] = static_cast<uint8_t>(16 * hex_char_value(line[2 * j + 1]) + hex_char_value(line[2 * j + 2]));
        }
        const uint32_t count = bytes[0];
        const uint32_t type = bytes[3];
        const uint32_t value = 256u * bytes[4] + bytes[5];
        if (count + 5 != byte_count) {
            std::printf("Error: bad line length or unspported record type %d at line %d\n", static_cast<int>(type),
                        line_number);
            return false;
        }

        switch (type) {
        case RECORD_DATA:
            add_fw_block(base + 256u * bytes[1] + bytes[2], bytes + 4, count);
            break;
        case RECORD_END_OF_FILE:
            return digits_ok;
        case RECORD_SEGMENT_ADDRESS:
            if (count != 2) {
                std::printf("Error: bad type 02 record with incorrect byte count %d at line %d\n",
                            static_cast<int>(count), line_number);
                return false;
            }
            base = value * 16u;
            break;
        case RECORD_LINEAR_ADDRESS:
            if (count != 2) {
                std::printf("Error: bad type 04 record with incorrect byte count %d at line %d\n",
                            static_cast<int>(count), line_number);
                return false;
            }
            base = value * 65536u;
            break;
        case RECORD_START_SEGMENT:
        case RECORD_START_LINEAR:
            // Start addresses do not place data.
            if (count != 4) {
                std::printf("Error: bad type 05 record with incorrect byte count %d at line %d\n",
                            static_cast<int>(count), line_number);
                return false;
            }
            break;
        default:
            std::printf("Error: bad line length or unspported record type %d at line %d\n", static_cast<int>(type),
                        line_number);
            return false;
        }
        if (!digits_ok) return false;
    }
    check_read_complete(file.get());
    return true;
}
