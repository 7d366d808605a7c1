// Fuzz target of the description loader: any text either is rejected with a reason or
// loads into records that can be walked end to end without a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb.h"
#include "platform/devdb/devdb_convert.h"
#include "platform/devdb/devdb_parse.h"

namespace {

// Reads every byte a record offers, so the sanitizer sees any read past its storage.
volatile uint32_t g_sink;

void walk_block(const DEVDB_BLOCK_INFO& block) {
    uint32_t sum = block.get_block_type() + block.get_length();
    for (const DEVDB_CONST_DATA* c : block.get_const_list()) sum += c->get_value() + c->get_offset();
    for (const DEVDB_DYN_DATA* v : block.get_dyn_list()) {
        sum += v->get_mask() + v->get_bit_count();
        for (const DEVDB_OB_DATA* o : v->get_ob_list()) {
            uint32_t bits = 0;
            const uint8_t* data = o->get_data(bits);
            // The bit count is rounded up to whole bytes, so 9 bits read 2 bytes; a record whose
            // storage is shorter than that shows as a read past its end.
            for (uint32_t i = 0; i < (bits + 7) / 8; ++i) sum += data[i];
            sum += o->get_link();
        }
    }
    if (const DEVDB_FRAME_INFO* frame = block.get_frame_info()) {
        for (uint32_t i = 0; i < DEVDB_FRAME_INFO::WORD_COUNT; ++i) sum += frame->get_word(i);
    }
    for (const DEVDB_INSTRUCTION* i : block.get_instruction_list()) sum += i->get_code();
    // The store to the volatile sink keeps the sum, and with it every read above, from being
    // dropped by the optimizer.
    g_sink = sum;
}

void walk_arg(const DEVDB_ARG& arg) {
    uint32_t sum = 0;
    uint32_t width = 0;
    // The call sets `width` before its rows are walked; the byte table below sets it again for its
    // own rows.
    for (const uint32_t* row : DEVDB_MANAGER::get_uint_arg_list(&arg, width)) {
        for (uint32_t i = 0; i < width; ++i) sum += row[i];
    }
    for (const uint8_t* row : DEVDB_MANAGER::get_byte_arg_list(&arg, width)) {
        for (uint32_t i = 0; i < width; ++i) sum += row[i];
    }
    // Any table may be asked for spare rows: the answer or a clean internal error.
    try {
        sum += DEVDB_MANAGER::get_total_spare_rows(&arg);
        // Each row of the table is asked for its spare-row location, from 0 to the row count less
        // one.
        for (uint32_t i = 0; i < arg.get_row_count(); ++i) sum += DEVDB_MANAGER::get_spare_row_location(&arg, i);
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
    }
    g_sink = sum;
}

void walk_device(const DEVDB_DEVICE_INFO& device) {
    uint32_t sum = 0;
    for (const DEVDB_PARAMETER* p : device.get_parameter_list()) {
        for (const DEVDB_CONST_DATA* e : p->get_data_list()) sum += e->get_value() + e->get_offset();
    }
    for (const DEVDB_ARG* a : device.get_arg_list()) walk_arg(*a);
    // The list, its frames and their bit lists may each be null, and each null is skipped.
    if (const S4_SII_LIST* s4 = device.get_s4_s2_list(DEVDB_S4_ANY)) {
        for (const S4_SII* frame : *s4) {
            if (frame == nullptr) continue;
            for (const S4_SII_BIT_LIST* bits : frame->get_data_list()) {
                if (bits == nullptr) continue;
                for (const S4_SII_BIT* bit : *bits) {
                    uint32_t index = 0;
                    // `index` is filled in by the call and added to the sum after the sources.
                    for (const S4_SI* source : bit->get_data(index)) {
                        uint32_t source_frame = 0;
                        uint32_t source_bit = 0;
                        bool flag = false;
                        sum += source->get_data(source_frame, source_bit, flag) + source_frame + source_bit + flag;
                    }
                    sum += index;
                }
            }
        }
    }
    std::vector<uint32_t> columns;
    std::vector<uint32_t> rows;
    // Only the sizes of the two vectors are used, so a fault inside the call is what this step
    // looks for.
    device.get_simplified_lutram(columns, rows);
    g_sink = sum + static_cast<uint32_t>(columns.size() + rows.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const DEVDB_PARSED parsed = devdb_parse_text(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    // A text the parser rejects ends the run here with no finding.
    if (!parsed.description) return 0;
    // Each accepted description is converted twice, once with `fake_s4` off and once with it on,
    // so both forms are walked.
    for (const bool fake_s4 : {false, true}) {
        const auto info = devdb_make_info(*parsed.description, "fuzz", fake_s4);
        if (const DEVDB_FAMILY_INFO* family = info->get_family_info()) {
            for (const DEVDB_BLOCK_INFO* block : family->get_block_list()) walk_block(*block);
        }
        if (const DEVDB_DEVICE_INFO* device = info->get_device_info()) walk_device(*device);
    }
    return 0;
}
