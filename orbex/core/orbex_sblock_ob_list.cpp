// The value of one option type in a device's option-bit list.
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_sblock.h"
#include "platform/devdb/devdb_block_records.h"

// Joins the low bits of every option of the given type, in list order, the first at bit 0. Lengths
// 3 and 5 holding 0b101 and 0b11 give 0b00011101. All the lengths together must stay within 32.
uint32_t get_ob_list_value(const std::vector<DEVDB_OB_DATA*>* ob_list, uint32_t type, bool* found) {
    ORBEX_REQUIRE(ob_list != nullptr, "ob_list != NULL");
    uint64_t result = 0;
    uint64_t dest_index = 0;
    bool found_ob = false;
    for (const DEVDB_OB_DATA* ob : *ob_list) {
        ORBEX_REQUIRE(ob != nullptr, "ob != NULL");
        if (ob->get_ob_data_type() != type) continue;
        uint32_t length = 0;
        const uint8_t* ob_data = ob->get_data(length);
        ORBEX_REQUIRE(
            ob_data != nullptr && length > 0 && length <= 32 && dest_index <= 32 && (dest_index + length) <= 32,
            "ob_data != NULL && length > 0 && length <= 32 && dest_index <= 32 && (dest_index + length) <= 32");
        uint64_t bits = 0;
        // Reads only the (length + 7) / 8 bytes that hold the bits, little-endian; the mask then
        // drops bits beyond length.
        for (uint32_t byte = 0; byte < (length + 7) / 8; ++byte) bits |= uint64_t{ob_data[byte]} << (8 * byte);
        bits &= (uint64_t{1} << length) - 1;
        result |= bits << dest_index;
        dest_index += length;
        found_ob = true;
    }
    if (found_ob) {
        if (found != nullptr) *found = true;
        return static_cast<uint32_t>(result);
    }
    // When no option matches, a null found is an internal error.
    ORBEX_REQUIRE(found != nullptr, "found_ob || found != NULL");
    *found = false;
    return 0;
}
