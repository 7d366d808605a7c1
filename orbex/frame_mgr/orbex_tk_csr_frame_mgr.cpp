/*
 * Turns a TK block's CSR chains into frames, each a single core segment. Initialization reads the
 * chain sizes, the form, the core frame size and whether the sector is the IO-aux master. Process
 * then checks the CSR user data against those sizes before anything is rebuilt. The chains are
 * laid, word-reversed, into a byte array behind array and chain headers, and the array is cut into
 * core-sized frames. Each frame may be led by CNOC and CNT headers and, in the record form, by a
 * record word and inner headers, with a closing frame at the end. The full-chain form instead cuts
 * every chain into core-sized slices, one array per slice and frame, and the IO-aux master adds
 * its chain's section as a last frame.
 */
#include "orbex/frame_mgr/orbex_tk_csr_frame_mgr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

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
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Sizes of the array's headers: the array (and slice) header, each chain header, and
// the IO-aux section's two headers together.
constexpr uint64_t ARRAY_HEADER_BYTES = DEVDB_TK_CSR_ARRAY_HEADER_BYTES;
constexpr uint64_t CHAIN_HEADER_BYTES = DEVDB_TK_CSR_CHAIN_HEADER_BYTES;
constexpr uint64_t IO_AUX_HEADER_BYTES = DEVDB_TK_CSR_IO_AUX_HEADER_BYTES;

// The CNT write operation of the outer header, and of the inner record's header with
// its address register.
constexpr uint32_t CSR_WRITE_OP = 4;
constexpr uint32_t RECORD_WRITE_OP = 6;
constexpr uint32_t RECORD_AREG = 6;

// The closing frame of the record form: the frame count + 1, then zeros.
constexpr uint32_t CLOSING_FRAME_BYTES = 16;

ORBEX_GEN& generator_of(const ORBEX_DBLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

// The array's byte counts are u32 words of its own headers.
void check_array_length(uint64_t length) {
    ORBEX_REQUIRE(length <= DEVDB_TK_CSR_MAX_ARRAY_BYTES,
                  orbex_sprintf("The CSR chain array of %u bytes does not fit 32 bits", length));
}

// An array header: its length, its header size, and the number of chain records.
void write_array_header(uint8_t* at, uint64_t length, uint32_t records) {
    // Bytes 8 to 11 are not written; in the arrays made by build_chain_array and
    // build_slice_array, which start zeroed, they stay 0.
    write_u32_le(static_cast<uint32_t>(length), at);
    write_u32_le(ARRAY_HEADER_BYTES, at + 4);
    write_u32_le(records, at + 12);
}

// A chain header: the record's length (header and area) and the chain's index.
void write_chain_header(uint8_t* at, uint64_t area_bytes, uint32_t index) {
    // The stored length includes the header itself, matching the spacing of records in
    // build_chain_array.
    write_u32_le(static_cast<uint32_t>(area_bytes + CHAIN_HEADER_BYTES), at);
    write_u32_le(index, at + 4);
}

// Callers fill the frame through `core` after this returns: the span addresses the segment's
// buffer, taken before the segment moves into the frame.
std::unique_ptr<ORBEX_FRAME> single_core_frame(uint64_t size, std::span<uint8_t>& core) {
    ORBEX_REQUIRE(size <= UINT32_MAX, orbex_sprintf("A CSR frame of %u bytes does not fit 32 bits", size));
    auto frame = std::make_unique<ORBEX_FRAME>();
    auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, static_cast<uint32_t>(size), true);
    core = std::span<uint8_t>(segment->m_data.get(), size);
    frame->add_segment(std::move(segment));
    return frame;
}

}  // namespace

ORBEX_TK_CSR_FRAME_MGR::~ORBEX_TK_CSR_FRAME_MGR() = default;

// Reads the chain layout for the owning block; always true, since a bad description fails inside
// through the checks.
bool ORBEX_TK_CSR_FRAME_MGR::init_frame_mgr() {
    ORBEX_BLOCK_CONFIG& config = ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    read_chain_sizes(*m_parent, config);
    return true;
}

void ORBEX_TK_CSR_FRAME_MGR::read_chain_sizes(ORBEX_DBLOCK& block, ORBEX_BLOCK_CONFIG& config) {
    const ORBEX_GEN& gen = generator_of(block);
    const FRAME_INFO* info = block.frame_info();
    ORBEX_REQUIRE(info != nullptr, "frame_info != NULL");
    m_form = info->frame_subtype;
    m_chain_sizes = tk_csr_chain_sizes(config);
    m_total_frames = static_cast<uint32_t>(m_chain_sizes.size());
    m_max_frame_size = 0;
    m_regular_chains = 0;
    m_aux_mode = ORBEX_TK_CSR_NO_AUX;
    m_io_aux_size = 0;
    // A single 0 lets back() answer 0, so a block without chains expects no CSR data.
    m_chain_data_addresses = {0};
    ORBEX_REQUIRE(devdb_tk_csr_chains_optional(m_form) || m_total_frames != 0, "m_total_frames > 0");
    // The record and full-chain forms may come without chains: such a block has no frames.
    if (m_total_frames == 0) return;

    uint64_t longest = 0;
    for (const uint32_t bits : m_chain_sizes) longest = std::max(longest, tk_csr_chain_bytes(bits));
    // The longest chain in bytes, rounded up to whole words, sizes every record's area: chains of
    // 10 and 70 bits take 2 and 9 bytes, giving 12.
    m_max_frame_size = static_cast<uint32_t>((longest + 3) / 4 * 4);

    const ORBEX_EBLOCK& eblock = tk_csr_element_block(gen);
    m_headers.init(*eblock.get_parent());
    // core_size counts 32-bit words; the product is kept in 64 bits and narrowed only once
    // checked_core_frame_size has checked it.
    m_core_frame_size = 4 * uint64_t{info->core_size};

    read_aux_mode(gen, eblock);
    // In either aux mode the last chain is the IO-aux chain, so only the others count as regular
    // chains and get offsets. The aux chain therefore starts where the last regular one ends.
    m_regular_chains = m_aux_mode != ORBEX_TK_CSR_NO_AUX ? m_total_frames - 1 : m_total_frames;
    m_chain_data_addresses = tk_csr_chain_offsets(std::span<const uint32_t>(m_chain_sizes).first(m_regular_chains));
}

void ORBEX_TK_CSR_FRAME_MGR::read_aux_mode(const ORBEX_GEN& gen, const ORBEX_EBLOCK& eblock) {
    const ORBEX_BLOCK_CONFIG* econfig = eblock.block_config();
    ORBEX_REQUIRE(econfig != nullptr, "econfig != NULL");
    if (econfig->get_param(DEVDB_PARAMETER_IOSSM_AUX_MASTER) == nullptr) return;

    // While the sector's description loads, the sector still has its grid position (its
    // CNOC address replaces it afterwards): the master flags are indexed by it.
    const ORBEX_TK_SECTOR_XY position = tk_sector_xy(gen);
    // Row-major index: x 2 and y 1 with ARRAY_COUNT 4 select flag 6.
    const uint64_t index = position.x + uint64_t{position.y} * econfig->get_param_value(DEVDB_PARAMETER_ARRAY_COUNT, 0);
    const uint32_t flags = econfig->get_param_size(DEVDB_PARAMETER_IOSSM_AUX_MASTER);
    ORBEX_REQUIRE(index < flags, orbex_sprintf("Parameter %s (%u) index (%u) out of range (%u)", "IOSSM_AUX_MASTER",
                                               DEVDB_PARAMETER_IOSSM_AUX_MASTER, index, flags));
    const bool master = econfig->get_param_value(DEVDB_PARAMETER_IOSSM_AUX_MASTER, static_cast<uint32_t>(index)) == 1;
    m_aux_mode = master ? ORBEX_TK_CSR_AUX_MASTER : ORBEX_TK_CSR_AUX_ELSEWHERE;
    // Only the master carries the aux chain, padded to whole words: 40 bits give 8 bytes.
    if (master) m_io_aux_size = static_cast<uint32_t>(tk_csr_chain_words(m_chain_sizes.back()) * 4);
}

uint64_t ORBEX_TK_CSR_FRAME_MGR::expected_data_bytes() const {
    const uint64_t regular = m_chain_data_addresses.back();
    // A sector that is not the master does not expect the aux chain's bytes in its data.
    return m_aux_mode == ORBEX_TK_CSR_AUX_MASTER ? regular + tk_csr_chain_bytes(m_chain_sizes.back()) : regular;
}

std::span<const uint8_t> ORBEX_TK_CSR_FRAME_MGR::csr_data(const ORBEX_DBLOCK& block) const {
    // The size is held in bits; 9 bits round up to 2 bytes.
    const uint64_t bytes = (uint64_t{block.get_user_data_size(ORBEX_DATA_CSR)} + 7) / 8;
    const uint64_t expected = expected_data_bytes();
    // Data declared 0 bits long holds none of the chains.
    const std::optional<std::string> refusal = block.empty_buffer_refusal(ORBEX_DATA_CSR, expected, "bytes");
    ORBEX_REQUIRE(!refusal, *refusal);
    // Zero bytes passes here; the data may then be null, which yields an empty span.
    ORBEX_REQUIRE(bytes == 0 || bytes == expected,
                  orbex_sprintf("Mismatch in user data size: csr_user_size (%u bytes) != csr_pcf_size (%u bytes), "
                                "where total chain size is %u bytes",
                                bytes, expected, m_chain_data_addresses.back()));
    const uint8_t* data = block.get_user_data(ORBEX_DATA_CSR);
    if (data == nullptr) return {};
    return std::span<const uint8_t>(data, bytes);
}

std::span<const uint8_t> ORBEX_TK_CSR_FRAME_MGR::chain_of(std::span<const uint8_t> data, uint32_t chain) const {
    return tk_csr_chain(data, m_chain_data_addresses[chain], chain_bits(chain));
}

// The IO-aux chain follows the regular chains in the data.
std::span<const uint8_t> ORBEX_TK_CSR_FRAME_MGR::io_aux_chain(std::span<const uint8_t> data) const {
    return tk_csr_chain(data, m_chain_data_addresses.back(), m_chain_sizes.back());
}

uint32_t ORBEX_TK_CSR_FRAME_MGR::checked_core_frame_size() const {
    // A frame cut from the array takes at least one word of it.
    ORBEX_REQUIRE(m_core_frame_size != 0, "m_core_frame_size > 0");
    ORBEX_REQUIRE(m_core_frame_size <= UINT32_MAX, "m_core_frame_size <= 0xFFFFFFFF");
    return static_cast<uint32_t>(m_core_frame_size);
}

bool ORBEX_TK_CSR_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // Data that does not match the chains ends the run before the old frames go.
    csr_data(*block);
    block->clear_frames();
    if (m_form == ORBEX_TK_CSR_FULL_CHAIN) return full_chain_pass(*block);
    // The other forms build the whole block in one pass; the range given is ignored.
    return partial_process(block, config, 0, 0);
}

bool ORBEX_TK_CSR_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // Without CSR data no frames are built, yet the call succeeds.
    if (block->get_user_data(ORBEX_DATA_CSR) == nullptr) return true;
    ORBEX_GEN& gen = generator_of(*block);
    const std::span<const uint8_t> data = csr_data(*block);
    // csr_data runs first, so a size mismatch is reported even for a block with no chains.
    if (m_total_frames == 0) return true;
    const bool headers = tk_headers_wanted(gen);
    const bool records = m_form == ORBEX_TK_CSR_RECORDS;
    const uint32_t core = checked_core_frame_size();

    const std::vector<uint8_t> array = build_chain_array(data);
    // Each frame carries at most core bytes of the array: a 100-byte array with 40-byte cores
    // makes frames of 40, 40 and 20 bytes.
    const uint32_t frames = append_pieces(*block, array, core, headers, records, tk_sector_xy(gen));
    if (records) {
        std::span<uint8_t> closing;
        std::unique_ptr<ORBEX_FRAME> frame = single_core_frame(CLOSING_FRAME_BYTES, closing);
        // The closing frame's first word is one past the number of pieces: three pieces give 4.
        write_u32_le(frames + 1, closing.data());
        block->add_frame(std::move(frame));
    }
    return true;
}

std::vector<uint8_t> ORBEX_TK_CSR_FRAME_MGR::build_chain_array(std::span<const uint8_t> data) const {
    const uint64_t area_bytes = m_max_frame_size;
    // Every record has the same area size, m_max_frame_size; a shorter chain sits at the area's
    // end with its leading bytes left 0.
    const uint64_t record_bytes = area_bytes + CHAIN_HEADER_BYTES;
    const uint64_t regular_length = devdb_tk_csr_array_bytes(area_bytes, m_regular_chains, 0);
    const bool with_aux = m_aux_mode == ORBEX_TK_CSR_AUX_MASTER;
    ORBEX_REQUIRE(!with_aux || m_io_aux_size != 0, "m_io_aux_size > 0");
    const uint64_t length = devdb_tk_csr_array_bytes(area_bytes, m_regular_chains, with_aux ? m_io_aux_size : 0);
    check_array_length(length);

    std::vector<uint8_t> array(length);
    // The header's length is regular_length, so the aux section that follows is not counted in it.
    write_array_header(array.data(), regular_length, m_regular_chains);
    for (uint32_t i = 0; i < m_regular_chains; ++i) {
        uint8_t* record = array.data() + ARRAY_HEADER_BYTES + i * record_bytes;
        write_chain_header(record, area_bytes, i);
        tk_csr_write_reversed_chain(chain_of(data, i), chain_bits(i),
                                    std::span<uint8_t>(record + CHAIN_HEADER_BYTES, area_bytes));
    }
    // The aux section follows the regular records, starting at byte regular_length.
    if (with_aux) write_io_aux_section(data, std::span<uint8_t>(array).subspan(regular_length));
    return array;
}

void ORBEX_TK_CSR_FRAME_MGR::write_io_aux_section(std::span<const uint8_t> data, std::span<uint8_t> section) const {
    ORBEX_CHECK(section.size() == m_io_aux_size + IO_AUX_HEADER_BYTES);
    // An array of one record, the IO-aux chain, whose record header carries 32 where a
    // regular chain's carries its index.
    write_array_header(section.data(), section.size(), 1);
    // The section's record header sits at byte 32 of it. Its length counts the header and the
    // whole aux area, which the chain fills exactly because m_io_aux_size is the chain's word
    // count times 4.
    write_u32_le(static_cast<uint32_t>(m_io_aux_size + CHAIN_HEADER_BYTES), section.data() + 32);
    write_u32_le(32, section.data() + 36);
    tk_csr_write_reversed_chain(io_aux_chain(data), m_chain_sizes.back(), section.subspan(IO_AUX_HEADER_BYTES));
}

bool ORBEX_TK_CSR_FRAME_MGR::full_chain_pass(ORBEX_DBLOCK& block) {
    if (block.get_user_data(ORBEX_DATA_CSR) == nullptr) return true;
    ORBEX_GEN& gen = generator_of(block);
    const std::span<const uint8_t> data = csr_data(block);
    if (m_total_frames == 0) return true;
    const bool headers = tk_headers_wanted(gen);
    const uint64_t core = checked_core_frame_size();
    // Slices per chain: a 12-byte area with 8-byte cores gives 2, the second carrying 4 bytes.
    const uint64_t slices = (uint64_t{m_max_frame_size} + core - 1) / core;
    ORBEX_REQUIRE(slices != 0 && m_max_frame_size > (slices - 1) * core,
                  "m_max_frame_size > (n_frames - 1) * m_core_frame_size");
    const bool with_aux = m_aux_mode == ORBEX_TK_CSR_AUX_MASTER;
    ORBEX_REQUIRE(!with_aux || m_io_aux_size != 0, "m_io_aux_size > 0");
    // Every slice but the last is one piece of this size; the frames carry them in turn.
    const uint64_t records = m_regular_chains;
    ORBEX_REQUIRE(devdb_tk_csr_slice_fits(core, records),
                  orbex_sprintf("A CSR slice of %u chains of %u bytes does not fit 32 bits", records, core));
    // piece is a full slice's size, so append_pieces puts exactly one slice in each frame, the
    // last one shorter.
    const uint64_t piece = (core + CHAIN_HEADER_BYTES) * records + ARRAY_HEADER_BYTES;

    const std::vector<uint8_t> array = build_slice_array(data, static_cast<uint32_t>(slices));
    const ORBEX_TK_SECTOR_XY xy = tk_sector_xy(gen);
    append_pieces(block, array, piece, headers, false, xy);
    if (with_aux) {
        std::span<uint8_t> core_bytes;
        // The aux section is a frame of its own, without packet headers.
        std::unique_ptr<ORBEX_FRAME> frame = single_core_frame(m_io_aux_size + IO_AUX_HEADER_BYTES, core_bytes);
        write_io_aux_section(data, core_bytes);
        block.add_frame(std::move(frame));
    }
    return true;
}

std::vector<uint8_t> ORBEX_TK_CSR_FRAME_MGR::build_slice_array(std::span<const uint8_t> data, uint32_t slices) const {
    const uint64_t area_bytes = m_max_frame_size;
    const uint64_t core = m_core_frame_size;
    const uint64_t records = m_regular_chains;
    const uint64_t full_slice = (core + CHAIN_HEADER_BYTES) * records + ARRAY_HEADER_BYTES;
    const uint64_t length = devdb_tk_csr_slices_array_bytes(area_bytes, records, slices);
    check_array_length(length);
    // Slice f covers area bytes f x core on: the core size, the last slice what is left.
    auto slice_bytes = [&](uint64_t f) { return f + 1 < slices ? core : area_bytes - f * core; };

    std::vector<uint8_t> array(length);
    for (uint64_t f = 0; f < slices; ++f) {
        // Each slice is its own array, and its header counts only that slice's records.
        write_array_header(array.data() + f * full_slice,
                           (slice_bytes(f) + CHAIN_HEADER_BYTES) * records + ARRAY_HEADER_BYTES,
                           static_cast<uint32_t>(records));
    }
    std::vector<uint8_t> area(area_bytes);
    for (uint32_t i = 0; i < records; ++i) {
        std::fill(area.begin(), area.end(), 0);
        // The chain is reversed into a zeroed full-size area first and then cut: with 8-byte cores
        // and a 12-byte area, slice 0 takes area bytes 0..7 and slice 1 bytes 8..11.
        tk_csr_write_reversed_chain(chain_of(data, i), chain_bits(i), area);
        for (uint64_t f = 0; f < slices; ++f) {
            const uint64_t g = slice_bytes(f);
            // Record i of slice f is placed using the size g of that slice's records, since all
            // records of a slice share it.
            uint8_t* record = array.data() + f * full_slice + ARRAY_HEADER_BYTES + i * (g + CHAIN_HEADER_BYTES);
            write_chain_header(record, g, i);
            std::memcpy(record + CHAIN_HEADER_BYTES, area.data() + f * core, g);
        }
    }
    return array;
}

uint32_t ORBEX_TK_CSR_FRAME_MGR::append_pieces(ORBEX_DBLOCK& block, std::span<const uint8_t> array, uint64_t piece,
                                               bool headers, bool records, const ORBEX_TK_SECTOR_XY& xy) const {
    uint32_t count = 0;
    for (uint64_t start = 0; start < array.size(); start += piece, ++count) {
        // The last piece takes what is left; an empty array adds no frame and returns 0.
        const uint64_t size = std::min<uint64_t>(piece, array.size() - start);
        block.add_frame(build_csr_frame(count, array.subspan(start, size), headers, records, xy));
    }
    return count;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_CSR_FRAME_MGR::build_csr_frame(uint32_t index, std::span<const uint8_t> payload,
                                                                     bool headers, bool records,
                                                                     const ORBEX_TK_SECTOR_XY& xy) const {
    // In the record form, the 4-byte record word and a second CNOC and CNT pair come before the
    // payload.
    const uint64_t record_header = records ? uint64_t{m_headers.total()} + 4 : 0;
    const uint64_t size = payload.size() + (headers ? m_headers.total() : 0) + record_header;
    std::span<uint8_t> core;
    std::unique_ptr<ORBEX_FRAME> frame = single_core_frame(size, core);
    uint64_t at = 0;
    if (headers) {
        // CNOC gets the frame's size in bytes, and CNT gets the same size in 32-bit words.
        m_headers.write_cnoc(core, 0, static_cast<uint32_t>(size), xy);
        m_headers.write_cnt(core, m_headers.cnoc_size(), CSR_WRITE_OP, static_cast<uint32_t>(size / 4), 0, 0);
        at = m_headers.total();
    }
    if (records) {
        // The record word keeps the record's length in bits 8 up (the length shifted by
        // 6, low byte cleared) and the piece's number, from 1, in the low bits.
        const uint32_t record_length = m_headers.total() + static_cast<uint32_t>(payload.size());
        // For a length that is a multiple of 4, the shift already clears the low byte, so bits 8
        // up hold the length in words. Length 40 gives 0xA00, and piece 0 makes the word 0xA01.
        write_u32_le(((record_length << 6) & ~0xFFu) | (index + 1), core.data() + at);
        // The inner CNOC header carries size 0 and a default sector position.
        m_headers.write_cnoc(core, at + 4, 0, ORBEX_TK_SECTOR_XY{});
        m_headers.write_cnt(core, at + 4 + m_headers.cnoc_size(), RECORD_WRITE_OP, 0, RECORD_AREG, 0);
        at += record_header;
    }
    if (!payload.empty()) std::memcpy(core.data() + at, payload.data(), payload.size());
    return frame;
}

void ORBEX_TK_CSR_FRAME_MGR::dump_expected_data(std::string& path) {
    ORBEX_CHECK(!path.empty());
    ORBEX_REQUIRE(m_parent != nullptr, "parent_block != NULL");
    // A block without CSR data writes no file.
    if (m_parent->get_user_data(ORBEX_DATA_CSR) == nullptr) return;
    const std::span<const uint8_t> data = csr_data(*m_parent);

    korlan_ofstream out;
    out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    // A file that fails to open is skipped without an error.
    if (!out.good()) return;
    // Only the regular chains are dumped, each from its bytes in the data; the IO-aux chain is
    // left out.
    for (uint32_t i = 0; i < m_regular_chains; ++i) {
        const std::span<const uint8_t> chain = chain_of(data, i);
        dump_data(out, ORBEX_OUTPUT_BITS, chain.data(), static_cast<uint32_t>(chain.size()), "");
    }
    out.close();
}
