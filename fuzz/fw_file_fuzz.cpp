// Fuzz target of a firmware-file reader: the input is a firmware file that a firmware
// block names, read by the reader its extension selects (FW_FILE_EXTENSION, "hex" or
// "rom") and framed. Any file is either refused (false, or a clean internal error) or
// framed without a fault. The frame form, the payload sizes and whether the block names
// the file once or twice follow a hash of the input, so plain firmware files serve as
// seeds and every form is still reached.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"

#ifndef FW_FILE_EXTENSION
#error "FW_FILE_EXTENSION names the reader under test"
#endif

namespace {

constexpr uint32_t SUBTYPES = 5;  // frame forms 0 to 3, and one of the forms above them
constexpr int32_t FW_TYPES[] = {ORBEX_TK_FW_NONE, 4, 6, 7, 12};
constexpr int32_t FW_TYPE_TWO_WINDOWS = 12;
constexpr uint32_t TWO_WINDOWS_LEAD_BYTES = 1024;

// Payload bytes per frame (0: the default) and payload bytes of the file. Small frames
// go with small payloads so that a run stays quick.
struct PAYLOAD {
    uint32_t frame_size;
    uint32_t fw_size;
};
constexpr PAYLOAD PAYLOADS[] = {{0, 4104}, {64, 1024}, {0, 65536}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static ORBEX_GEN gen;
    const fuzz::SCRATCH file("firmware." FW_FILE_EXTENSION);
    file.write(data, size);

    uint32_t variant = fuzz::input_hash(data, size);
    auto take = [&variant](uint32_t count) {
        const uint32_t value = variant % count;
        variant /= count;
        return value;
    };
    ORBEX_MGR_PARAM& param = *gen.get_mgr_param();
    const uint32_t subtype = take(SUBTYPES);
    param.fw_type = FW_TYPES[take(std::size(FW_TYPES))];
    param.qb_4cnoc = static_cast<int32_t>(take(2));
    const PAYLOAD payload = PAYLOADS[take(std::size(PAYLOADS))];
    param.fw_frame_size = payload.frame_size;
    const uint32_t fw_size = payload.fw_size + (param.fw_type == FW_TYPE_TWO_WINDOWS ? TWO_WINDOWS_LEAD_BYTES : 0);
    const uint32_t files = 1 + take(2);
    param.fw_sizes.assign(files, fw_size);

    ORBEX_DBLOCK block(DEVDB_BLOCK_CNT_FW, &gen);
    auto* info = new FRAME_INFO{};
    info->frame_type = DEVDB_FRAME_TK_FW_FILE;
    info->frame_subtype = subtype;
    block.set_frame_info(info);
    for (uint32_t i = 0; i < files; ++i) block.set_data_from_file(ORBEX_DATA_CRAM, file.path());
    try {
        if (!block.init_frame_mgr()) return 0;
        block.process(false);
        // Every byte of every frame is read, so the sanitizers see any frame built wrong.
        std::vector<uint8_t> bytes(block.get_block_size());
        block.read_block_data(bytes.data());
        fuzz::consume(bytes);
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
    }
    return 0;
}
