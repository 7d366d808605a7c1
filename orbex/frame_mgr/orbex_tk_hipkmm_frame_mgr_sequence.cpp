// The KMM2 address ranges that the host's programming sequence gives for a hard-IP block.
#include <cstdint>
#include <map>
#include <string_view>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"
#include "orbex/frame_mgr/programming_sequence.pb.h"

namespace {

// The hard-IP block name of each section type, as the programming sequence names blocks.
const std::map<uint32_t, std::string_view> s_hard_ip_block_names = {
    {4, "k4411a"}, {5, "k4431a"}, {6, "k4443a"}, {7, "k4444a"}, {8, "k4444b"}, {9, "k4443b"},
};

// The (start, length) pair that marks an interrupt-wait point.
constexpr int32_t WAIT_MARKER = -1;

}  // namespace

uint32_t ORBEX_TK_HIPKMM_FRAME_MGR::build_from_programming_sequence(KMM2_RUN& run) {
    const auto name = s_hard_ip_block_names.find(run.section_type);
    ORBEX_CHECK(name != s_hard_ip_block_names.end());
    const bool midway_waits = kind_of(run.section_type) == KIND::PVN;
    const PB::BLOCKS_PROGRAMMING_SEQUENCE& sequence = *m_programming_seq;

    // Ranges of every entry of the block's name accumulate until a wait point or the end.
    ORBEX_HIP_RANGES ranges;
    for (int b = 0; b < sequence.block_size(); ++b) {
        const PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK& entry = sequence.block(b);
        if (entry.block_name() != name->second) continue;
        ORBEX_REQUIRE(entry.block_sections_size() == 1 && entry.block_sections(0).section_type() == "KMM",
                      "Fail to locate the expected programming sequence for KMM");
        const PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK_SECTIONS& section = entry.block_sections(0);
        orbex_debug_print(2, "Block Section Type : %s", section.section_type().c_str());

        for (int a = 0; a < section.block_address_section_size(); ++a) {
            const PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK_ADDRESS_SECTION& address = section.block_address_section(a);
            if (midway_waits && address.start_address() == WAIT_MARKER && address.data_length() == WAIT_MARKER) {
                pack_ranges_into_frames(run, ranges);
                run.block.add_frame(cnoc_wait_frame(PVN_MIDWAY_WAIT));
                ranges.clear();
                continue;
            }
            // Words to bytes without wrapping: a negative start or length, or one past
            // 32 bits, is a range outside the image, never one that wraps back into it.
            const int64_t start = int64_t{address.start_address()} * 4;
            const int64_t size = int64_t{address.data_length()} * 4;
            ORBEX_REQUIRE(start >= 0 && size >= 0 && start + size <= static_cast<int64_t>(run.image.size()),
                          "(seg_size + start_offset) <= user_data_size");
            ranges.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(start + size)});
        }
    }
    pack_ranges_into_frames(run, ranges);
    return run.frames;
}
