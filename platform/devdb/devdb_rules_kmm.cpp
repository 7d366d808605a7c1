// The TK hard-IP KMM manager's rule of its own: the room a KMM2 frame leaves for records.
#include "platform/devdb/devdb_rules_kmm.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/base/cfg.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// The INI key whose value, when set, is the frame size of a KMM2 section's frames in place
// of the block's.
const char* kmm2_frame_size_key(const DEVDB_REQ_BLOCK& block) {
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows =
        DEVDB_MANAGER::get_uint_arg_list(block.arg(DEVDB_ARGUMENT_SOF_OFFSETS), width);
    if (rows.empty() || width <= DEVDB_SOF_OFFSETS_SECTION_COLUMN) return nullptr;
    return devdb_kmm2_frame_size_key(rows[0][DEVDB_SOF_OFFSETS_SECTION_COLUMN]);
}

// Whether the manager packs ranges into KMM2 frames when no programming sequence gives
// them: an lsk or tmb section packs one range per SOF_OFFSETS row; a pvn section packs
// only the pieces of its built-in windows that meet a row's valid window.
bool kmm2_packs(const DEVDB_REQ_BLOCK& block) {
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows =
        DEVDB_MANAGER::get_uint_arg_list(block.arg(DEVDB_ARGUMENT_SOF_OFFSETS), width);
    if (rows.empty() || width <= DEVDB_SOF_OFFSETS_SECTION_COLUMN) return true;
    const uint32_t section_type = rows[0][DEVDB_SOF_OFFSETS_SECTION_COLUMN];
    if (section_type != DEVDB_HIP_SECTION_PVN_A && section_type != DEVDB_HIP_SECTION_PVN_B) return true;
    const DEVDB_PVN_LISTS lists =
        devdb_pvn_lists(section_type, [](const DEVDB_HIP_RANGES& ranges, const DEVDB_HIP_RANGES& holes) {
            size_t split = 0;
            return devdb_exclude_ranges(ranges, holes, split);
        });
    const auto meets = [&](const DEVDB_HIP_RANGES& list) {
        return std::any_of(list.begin(), list.end(), [&](const DEVDB_HIP_RANGE& range) {
            return std::any_of(rows.begin(), rows.end(), [&](const uint32_t* row) {
                return devdb_range_meets_window(range, devdb_sof_window_start(row[2]),
                                                devdb_sof_window_end(row[0], row[1], row[2]));
            });
        });
    };
    return std::any_of(lists.before_wait.begin(), lists.before_wait.end(), meets) || meets(lists.after_wait);
}

// A KMM2 frame holds its frame word, the CNOC and CNT headers of the description above
// the sector, the message kind and byte count, and at least one record head and byte.
class KMM2_FRAME_ROOM final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "core_size x 4 bytes (or the frame size the section's INI key orbex_lsk_kmm2_frame_size, "
               "orbex_tmb_kmm2_frame_size or orbex_pvn_kmm2_frame_size gives, when set) more than the bytes of the "
               "CNOC_HEADER and CNT_HEADER settings blocks of the description above the sector + 20 (a KMM2 frame's "
               "frame word, message kind and byte count, one record head and at least one byte), where KMM2 frames are "
               "packed: always for lsk and tmb sections, for pvn sections where a SOF_OFFSETS row's valid window meets "
               "the built-in register windows";
    }
    DEVDB_REQ_PROBLEM frame(uint32_t core_words, const DEVDB_REQ_JUDGE& judge) const override {
        if (!kmm2_packs(judge.block)) return std::nullopt;
        const DEVDB_REQ_DESCRIPTION* above = judge.scene.parent;
        const DEVDB_REQ_BLOCK* cnoc = above != nullptr ? above->first("CNOC_HEADER") : nullptr;
        const DEVDB_REQ_BLOCK* cnt = above != nullptr ? above->first("CNT_HEADER") : nullptr;
        // Missing header blocks are the header rows' finding.
        if (cnoc == nullptr || !cnoc->record->is_settings() || cnt == nullptr || !cnt->record->is_settings())
            return std::nullopt;
        const uint64_t header_bytes =
            uint64_t{devdb_settings_bytes(*above, *cnoc->record)} + devdb_settings_bytes(*above, *cnt->record);
        // The manager reads the key as it packs the frames, from the same INI as this check.
        const uint64_t block_bytes = uint64_t{core_words} * 4;
        const char* key = kmm2_frame_size_key(judge.block);
        const uint64_t frame_bytes =
            key != nullptr ? static_cast<uint32_t>(cfg_get_int_value(key, static_cast<int>(block_bytes))) : block_bytes;
        if (devdb_kmm2_frame_has_room(frame_bytes, header_bytes)) return std::nullopt;
        if (frame_bytes != block_bytes) {
            return fmt::format("is {}, and {} makes the KMM2 frame {} bytes, for {} header bytes in {}", core_words,
                               key, frame_bytes, header_bytes, above->family_file);
        }
        return fmt::format("is {}, a KMM2 frame of {} bytes for {} header bytes in {}", core_words, frame_bytes,
                           header_bytes, above->family_file);
    }
};

const KMM2_FRAME_ROOM kmm2_frame_room{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_KMM2_FRAME_ROOM = kmm2_frame_room;
