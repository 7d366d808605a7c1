/*
 * Turns a UIB sector's CSR bit data into one frame per channel list. init_frame_mgr calls
 * setup_uib_chains, which derives chain sizes, byte offsets and word areas from the block config,
 * then the channel lists from CHANNEL_MAP or one chain per frame, then the header blocks. process
 * and dump_expected_data only read that state, so init must come first. process checks the data
 * size, clears the block and asks partial_process for every frame. fill_uib_frame lays out each
 * frame's headers, record header and chains.
 */
#include "orbex/frame_mgr/orbex_tk_uib_csr_frame_mgr.h"

#include <algorithm>
#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_dump.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_csr_common.h"
#include "orbex/korlan_ofstream.h"
#include "orbex/orbex_block_config.h"
#include "orbex/orbex_types.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// Record header layout: bytes 0–3 hold the record length, 4–7 hold this size, and 12–15 the chain
// count. The other bytes are not written.
constexpr uint64_t RECORD_HEADER_BYTES = 32;
// Chain header: bytes 0–3 hold the chain's area plus this size, and 4–7 its position in the frame.
// The rest is not written.
constexpr uint64_t CHAIN_HEADER_BYTES = 16;

// The CNT write operation and address register of UIB CSR records.
constexpr uint32_t UIB_CSR_WRITE_OP = 6;
constexpr uint32_t UIB_CSR_AREG = 6;

// Only the last two frames may carry chains that the data lacks.
constexpr uint32_t FRAMES_WITHOUT_DATA = 2;

// Same lookup as in the other frame managers: a parentless block stops here.
ORBEX_GEN& generator_of(const ORBEX_DBLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

}  // namespace

ORBEX_TK_UIB_CSR_FRAME_MGR::~ORBEX_TK_UIB_CSR_FRAME_MGR() = default;

// The chains and channel lists are computed here once, from the managed block m_parent and its
// config.
bool ORBEX_TK_UIB_CSR_FRAME_MGR::init_frame_mgr() {
    ORBEX_BLOCK_CONFIG& config = ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    setup_uib_chains(*m_parent, config);
    return true;
}

void ORBEX_TK_UIB_CSR_FRAME_MGR::setup_uib_chains(ORBEX_DBLOCK& block, ORBEX_BLOCK_CONFIG& config) {
    const ORBEX_GEN& gen = generator_of(block);
    // Sizes are in bits, while the offsets that follow are in bytes. That is why in_data and
    // process multiply offsets by 8.
    m_chain_sizes = tk_csr_chain_sizes(config);
    m_num_chains = static_cast<uint32_t>(m_chain_sizes.size());
    m_chain_offsets = tk_csr_chain_offsets(m_chain_sizes);
    m_chain_areas.clear();
    // Each area is the chain's 32-bit word count times 4. For example, a chain that takes 3 words
    // gets a 12-byte area.
    for (const uint32_t bits : m_chain_sizes) {
        m_chain_areas.push_back(static_cast<uint32_t>(tk_csr_chain_words(bits) * 4));
    }

    if (const DEVDB_ARG* map = config.get_arg(DEVDB_ARGUMENT_CHANNEL_MAP)) {
        read_channel_map(*map);
    } else {
        // Without a map, frame i carries chain i alone, so 3 chains give {0}, {1}, {2}. The list
        // is only ever grown, so longer lists from earlier calls remain.
        if (m_channel_lists.size() < m_num_chains) m_channel_lists.resize(m_num_chains);
        for (uint32_t i = 0; i < m_num_chains; ++i) m_channel_lists[i] = {i};
    }
    // With a map, this is the highest frame named plus one, and frames no row names have empty
    // lists.
    m_num_frames = static_cast<uint32_t>(m_channel_lists.size());
    ORBEX_REQUIRE(m_num_frames != 0, "m_num_frames > 0");
    // The header blocks come from the generator that owns the sector's element block, not from
    // this block's own generator.
    m_headers.init(*tk_csr_element_block(gen).get_parent());
}

void ORBEX_TK_UIB_CSR_FRAME_MGR::read_channel_map(const DEVDB_ARG& map) {
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(&map, width);
    // Exactly one row of (frame, position) per chain.
    ORBEX_REQUIRE(width == 2 && rows.size() == m_num_chains, "arg_width == 2 && arg_list.size() == m_num_chains");
    for (uint32_t chain = 0; chain < m_num_chains; ++chain) {
        const uint32_t* row = rows[chain];
        ORBEX_REQUIRE(row != nullptr, "arg_line");
        const uint32_t frame = row[0];
        const uint32_t position = row[1];
        // With one row per chain, a frame or position at or past the chain count leaves a
        // frame or a position without a chain: the map is broken.
        ORBEX_REQUIRE(frame < m_num_chains && position < m_num_chains,
                      orbex_sprintf("CHANNEL_MAP puts chain %u at frame %u, position %u: past the %u chains", chain,
                                    frame, position, m_num_chains));
        // Rows may arrive in any order, so the frame list and the position slot grow on demand.
        // Example: rows (0,0), (0,1), (1,0) give frame 0 {0, 1} and frame 1 {2}.
        if (m_channel_lists.size() <= frame) m_channel_lists.resize(frame + 1);
        std::vector<uint32_t>& list = m_channel_lists[frame];
        // New slots start as chain 0, and a later row with the same frame and position overwrites
        // an earlier one.
        if (list.size() <= position) list.resize(position + 1, 0);
        list[position] = chain;
    }
}

bool ORBEX_TK_UIB_CSR_FRAME_MGR::in_data(uint32_t chain, uint64_t data_bits) const {
    // The chain's end in bits must not pass the data. For example, offset 8 bytes and size 70 bits
    // need 134 bits.
    return 8 * m_chain_offsets[chain] + m_chain_sizes[chain] <= data_bits;
}

bool ORBEX_TK_UIB_CSR_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // Size in bits. A block without CSR data skips the check.
    const uint32_t size = block->get_user_data_size(ORBEX_DATA_CSR);
    if (size != 0) {
        // All chains, or all but the last two.
        uint64_t expected = 8 * m_chain_offsets[m_num_chains];
        // Falls back to the start of chain n−2, meaning all but the last two chains. Example:
        // offsets [0, 4, 12, 20, 28] for 4 chains expect 224 bits, or 96 bits.
        if (size < expected && m_num_chains > 2) expected = 8 * m_chain_offsets[m_num_chains - 2];
        ORBEX_REQUIRE(size == expected,
                      orbex_sprintf("UIB bbus or csr data size (%u bits) doesn't mach the expected size is %u bits",
                                    size, expected));
    }
    // Frames are only appended, so old ones go first, and then every frame is rebuilt.
    block->clear_frames();
    return partial_process(block, config, 0, m_num_frames);
}

bool ORBEX_TK_UIB_CSR_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first,
                                                 uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    const uint8_t* data = block->get_user_data(ORBEX_DATA_CSR);
    // No data means no frames, and this still counts as success.
    if (data == nullptr) return true;
    ORBEX_GEN& gen = generator_of(*block);
    // Frames past the channel lists do not exist.
    if (last > m_num_frames) return false;
    const bool headers = tk_headers_wanted(gen);
    const uint64_t data_bits = block->get_user_data_size(ORBEX_DATA_CSR);
    // The span covers just the bytes the data's bits occupy, so chain reads past them are not
    // taken from it.
    const std::span<const uint8_t> bytes(data, tk_csr_chain_bytes(data_bits));
    // The sector position, read once and used in each frame's CNOC header.
    const ORBEX_TK_SECTOR_XY xy = tk_sector_xy(gen);
    for (uint32_t frame = first; frame < last; ++frame) {
        block->add_frame(fill_uib_frame(frame, headers, bytes, data_bits, xy));
    }
    return true;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_UIB_CSR_FRAME_MGR::fill_uib_frame(uint32_t frame, bool headers,
                                                                        std::span<const uint8_t> data,
                                                                        uint64_t data_bits,
                                                                        const ORBEX_TK_SECTOR_XY& xy) const {
    const std::vector<uint32_t>& chains = m_channel_lists[frame];
    // Each chain adds its area plus a 16-byte header. For example, areas of 12 and 8 bytes give 32
    // + 28 + 24 = 84.
    uint64_t record_length = RECORD_HEADER_BYTES;
    for (const uint32_t chain : chains) {
        // A list kept from an earlier description may name chains this one lacks.
        ORBEX_REQUIRE(chain < m_num_chains,
                      orbex_sprintf("Frame %u lists chain %u of %u chains", frame, chain, m_num_chains));
        record_length += m_chain_areas[chain] + CHAIN_HEADER_BYTES;
    }
    const uint64_t size = record_length + (headers ? m_headers.total() : 0);
    ORBEX_REQUIRE(size <= UINT32_MAX, orbex_sprintf("UIB CSR frame %u of %u bytes does not fit 32 bits", frame, size));

    auto result = std::make_unique<ORBEX_FRAME>();
    auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, static_cast<uint32_t>(size), true);
    const std::span<uint8_t> core(segment->m_data.get(), size);
    uint64_t at = 0;
    if (headers) {
        // The CNOC header at offset 0 gets the full frame size. The CNT header follows it and
        // counts 4-byte words of the whole frame, truncated.
        m_headers.write_cnoc(core, 0, static_cast<uint32_t>(size), xy);
        m_headers.write_cnt(core, m_headers.cnoc_size(), UIB_CSR_WRITE_OP, static_cast<uint32_t>(size / 4),
                            UIB_CSR_AREG, 0);
        at = m_headers.total();
    }
    // These offsets are relative to the start of the record, which follows any packet headers.
    write_u32_le(static_cast<uint32_t>(record_length), core.data() + at);
    write_u32_le(RECORD_HEADER_BYTES, core.data() + at + 4);
    write_u32_le(static_cast<uint32_t>(chains.size()), core.data() + at + 12);
    at += RECORD_HEADER_BYTES;

    for (uint32_t position = 0; position < chains.size(); ++position) {
        const uint32_t chain = chains[position];
        const uint32_t area = m_chain_areas[chain];
        write_u32_le(area + CHAIN_HEADER_BYTES, core.data() + at);
        write_u32_le(position, core.data() + at + 4);
        at += CHAIN_HEADER_BYTES;
        // Only a chain wholly inside the data is copied in, last word first. Otherwise its area is
        // left as make created it.
        if (in_data(chain, data_bits)) {
            tk_csr_write_reversed_chain(tk_csr_chain(data, m_chain_offsets[chain], m_chain_sizes[chain]),
                                        m_chain_sizes[chain], core.subspan(at, area));
        } else {
            // A missing chain is allowed only in the last two frames, and only when there are more
            // than two frames.
            ORBEX_REQUIRE(m_num_frames > FRAMES_WITHOUT_DATA, "m_num_frames > 2");
            ORBEX_REQUIRE(frame >= m_num_frames - FRAMES_WITHOUT_DATA, "frame_no >= m_num_frames - 2");
        }
        at += area;
    }
    result->add_segment(std::move(segment));
    return result;
}

void ORBEX_TK_UIB_CSR_FRAME_MGR::dump_expected_data(std::string& path) {
    ORBEX_CHECK(!path.empty());
    ORBEX_REQUIRE(m_parent != nullptr, "parent_block != NULL");
    const uint8_t* data = m_parent->get_user_data(ORBEX_DATA_CSR);
    if (data == nullptr) return;
    const uint64_t data_bits = m_parent->get_user_data_size(ORBEX_DATA_CSR);
    const std::span<const uint8_t> bytes(data, tk_csr_chain_bytes(data_bits));

    korlan_ofstream out;
    out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    // A file that cannot be opened leaves nothing written and no error.
    if (!out.good()) return;
    // One buffer, reassigned to each missing chain's byte length.
    std::vector<uint8_t> zeros;
    for (uint32_t chain = 0; chain < m_num_chains; ++chain) {
        const uint64_t chain_bytes = tk_csr_chain_bytes(m_chain_sizes[chain]);
        if (in_data(chain, data_bits)) {
            const std::span<const uint8_t> bits = tk_csr_chain(bytes, m_chain_offsets[chain], m_chain_sizes[chain]);
            dump_data(out, ORBEX_OUTPUT_BITS, bits.data(), static_cast<uint32_t>(bits.size()), "");
        } else {
            zeros.assign(chain_bytes, 0);
            dump_data(out, ORBEX_OUTPUT_BITS, zeros.data(), static_cast<uint32_t>(chain_bytes), "");
        }
    }
    out.close();
}
