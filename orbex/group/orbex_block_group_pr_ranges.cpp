// Partial reconfiguration: the frame ranges the host asks for, moved down past the
// device's spare rows when the host counts frames with them in place.
#include <cstdint>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// Largest frame number and opcode a range may carry: the range value holds the end
// frame in bits 0-13 and the opcode from bit 16.
constexpr uint32_t PR_MAX_FRAME = 0x3FFF;
constexpr uint32_t PR_MAX_OPCODE = 0x1F;

// Frames that one spare row of the block occupies in the bitstream.
uint64_t frames_per_spare_row(const std::string& block_name, ORBEX_DBLOCK& blk, const ORBEX_BLOCK_CONFIG& config,
                              const std::string& arg_name, uint32_t brow_frame_size) {
    if (block_name == "CRAM") return brow_frame_size;

    // An ERAM spare row spans the ERAM rows of its first range, in row blocks of
    // ERAM_ROWS_PER_BLOCK rows, each of ERAM_COL_COUNT / ERAM_COLS_PER_BLOCK frames.
    const int64_t first_row = blk.get_arg_value(arg_name, 0, 0);
    const int64_t last_row = blk.get_arg_value(arg_name, 0, 1);
    const int64_t frames_per_ip_row = last_row - first_row + 1;
    ORBEX_CHECK(frames_per_ip_row > 0);
    const uint64_t cols_count = config.get_param_value(DEVDB_PARAMETER_ERAM_COL_COUNT, 0);
    ORBEX_CHECK(cols_count > 0);
    const uint64_t rows_per_block = config.get_param_value(DEVDB_PARAMETER_ERAM_ROWS_PER_BLOCK, 0);
    ORBEX_CHECK(rows_per_block > 0);
    const uint64_t cols_per_block = config.get_param_value(DEVDB_PARAMETER_ERAM_COLS_PER_BLOCK, 0);
    ORBEX_CHECK(cols_per_block > 0);
    return (cols_count / cols_per_block) * (static_cast<uint64_t>(frames_per_ip_row) / rows_per_block);
}

}  // namespace

void ORBEX_MBLOCK_GROUP::set_sector_frame_range(uint32_t start, uint32_t end, uint32_t thread, uint32_t sector,
                                                uint32_t opcode, const std::string& block_name, bool adjust) {
    ORBEX_REQUIRE(start <= end,
                  orbex_sprintf("Invalid PR parameter, frame range must be start (%d) <= end (%d)", start, end));
    ORBEX_REQUIRE(thread <= 1,
                  orbex_sprintf("Invalid PR parameter, thr_index (%d) can't be greater than max allowed value (%d)",
                                thread, TK_MAX_DC_THREADS));
    ORBEX_REQUIRE(
        start <= PR_MAX_FRAME && end <= PR_MAX_FRAME && opcode <= PR_MAX_OPCODE,
        orbex_sprintf("Invalid PR parameter(s), can't be greater than max allowed values (frame <= %d, opcode <= 0x%X)",
                      PR_MAX_FRAME, PR_MAX_OPCODE));
    ORBEX_REQUIRE(sector <= 3,
                  orbex_sprintf("Invalid PR parameter, sector_idx (%d) can't be greater than max allowed value (%d)",
                                sector, TK_MAX_BLOCKS_PER_THREAD));

    uint64_t first_frame = start;
    uint64_t last_frame = end;
    if (adjust) {
        // The host counts frames with the spare rows in place; the bitstream has none.
        auto* mblk = dynamic_cast<ORBEX_MBLOCK*>(block(static_cast<int32_t>(sector), thread));
        ORBEX_CHECK(mblk != nullptr);
        auto* gen = dynamic_cast<ORBEX_GEN*>(mblk->generator());
        ORBEX_CHECK(gen != nullptr);
        auto* blk = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block(block_name, false));
        ORBEX_CHECK(blk != nullptr);

        const std::string arg_name = block_name + "_SPARE_ROWS";
        uint32_t arg_type = 0;
        const bool known = DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_ARGUMENT, arg_name, &arg_type);
        ORBEX_REQUIRE(known, orbex_sprintf("Unrecognized argument name: %s", arg_name));
        const uint32_t arg_size = blk->get_arg_size(arg_name);
        ORBEX_CHECK(arg_size > 0);
        const ORBEX_BLOCK_CONFIG* config = blk->block_config();
        ORBEX_CHECK(config != nullptr);
        const uint32_t num_spare_rows = arg_size / blk->get_arg_width(arg_name);
        ORBEX_CHECK(num_spare_rows > 0);
        ORBEX_REQUIRE(block_name == "CRAM" || block_name == "ERAM",
                      "PR frame range setting only supported for CRAM or ERAM");

        const uint64_t frames_per_row = frames_per_spare_row(block_name, *blk, *config, arg_name, m_BrowFrameSize);
        // Without frames a spare row has no place to keep out of the range.
        ORBEX_CHECK(frames_per_row > 0);
        const DEVDB_ARG* spare_rows = config->get_arg(arg_type);
        uint64_t frames_below = 0;
        for (uint32_t i = 0; i < num_spare_rows; ++i) {
            const uint64_t first = frames_per_row * DEVDB_MANAGER::get_spare_row_location(spare_rows, i);
            const uint64_t last = first + frames_per_row - 1;
            const bool start_inside = first_frame >= first && first_frame <= last;
            const bool end_inside = last_frame >= first && last_frame <= last;
            ORBEX_REQUIRE(
                !start_inside && !end_inside,
                orbex_sprintf("Invalid parameter(s), frame range [%d, %d] can't overlap spare row location [%d, %d]",
                              start, end, first, last));
            if (last < first_frame) frames_below += frames_per_row;
        }
        // Spare rows listed twice would count twice and move the range below frame 0.
        ORBEX_CHECK(frames_below <= first_frame);
        first_frame -= frames_below;
        last_frame -= frames_below;
    }

    thread_at(thread).pr_maps().frame_ranges(sector)[static_cast<uint32_t>(first_frame)] =
        static_cast<uint32_t>(last_frame) | opcode << PR_OPCODE_SHIFT;
}
