/*
 * Builds the block-bus frames of one sector. init_frame_mgr reads, in order, the chain sizes for
 * the sector's row, the clock-network variants, the sector's overwrite bits and the header blocks.
 * It then resolves the chain-0 mask, which depends on the chain sizes, the variants and the
 * overwrite bits. partial_process always builds the chain-0 masking passes and then one full-write
 * frame per requested chain. All frames share one header value set, and the last values are stored
 * into the header block. Masked chain-0 data is built in m_chain_copy, which each masked frame
 * overwrites.
 */
#include "orbex/frame_mgr/orbex_tk_bbus_frame_mgr.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_dump.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/korlan_ofstream.h"
#include "orbex/orbex_block_config.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// The pass that writes a chain in full, after the three masking passes of chain 0.
constexpr uint32_t FULL_WRITE_PASS = ORBEX_TK_BBUS_MASK_PASSES;

// Block-bus header: chain 0 and the other chains go out on different channels; the
// masking passes use the masked-write operation.
constexpr uint32_t CHAIN0_CHANNEL = 2;
constexpr uint32_t OTHER_CHAIN_CHANNEL = 3;
constexpr uint32_t FULL_WRITE_OP = 0;
constexpr uint32_t MASKED_WRITE_OP = 3;

// CNT header of a chain write.
constexpr uint32_t CHAIN_CNT_WRITE_OP = 6;
constexpr uint32_t CHAIN_CNT_AREG = 2;
constexpr uint32_t CHAIN_CNT_OFFSET = 0;

// With qb_4cnoc 1 only the first masking pass of chain 0 is sent.
constexpr int32_t QB_4CNOC_ON = 1;

// Overwrite-bit entries: the sector's x in bits 28-31, its y in bits 24-27, the bit of
// chain 0 in bits 0-19.
constexpr uint32_t OVERWRITE_X_SHIFT = 28;
constexpr uint32_t OVERWRITE_Y_SHIFT = 24;
constexpr uint32_t OVERWRITE_Y_MASK = 0xF;
constexpr uint32_t OVERWRITE_BIT_MASK = 0xFFFFF;

// The bit count is rounded up to whole bytes: 13 bits take 2 bytes.
uint64_t chain_bytes(uint32_t bits) {
    return (uint64_t{bits} + 7) / 8;
}

}  // namespace

ORBEX_TK_BBUS_FRAME_MGR::~ORBEX_TK_BBUS_FRAME_MGR() = default;

bool ORBEX_TK_BBUS_FRAME_MGR::init_frame_mgr() {
    // Failures are raised by the checks in read_chain_args, so this returns true whenever it
    // returns at all.
    const ORBEX_BLOCK_CONFIG& config = ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    read_chain_args(*m_parent, config);
    return true;
}

void ORBEX_TK_BBUS_FRAME_MGR::read_chain_args(ORBEX_DBLOCK& block, const ORBEX_BLOCK_CONFIG& config) {
    // The chain sizes and overwrite bits are the sector's, kept by the element block
    // that holds the sector.
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    const ORBEX_MBLOCK* sector = gen->mblock();
    ORBEX_REQUIRE(sector != nullptr, "mblock != NULL");
    const ORBEX_EBLOCK* eblock = sector->owner();
    ORBEX_REQUIRE(eblock != nullptr, "eblock != NULL");
    const ORBEX_BLOCK_CONFIG* econfig = eblock->block_config();
    ORBEX_REQUIRE(econfig != nullptr, "econfig != NULL");
    const ORBEX_TK_SECTOR_XY xy = tk_sector_xy(*gen);

    // Parameter index 0 gives the bit count, which also serves as the chain count.
    // read_chain_sizes holds the argument width and the chain list to that value.
    m_total_frames = config.get_param_value(DEVDB_PARAMETER_BBUS_BIT_COUNT, 0);
    const uint32_t x_count = econfig->get_param_value(DEVDB_PARAMETER_ARRAY_COUNT, 0);
    read_chain_sizes(*econfig, x_count, xy);
    read_clock_network(config);
    read_overwrite_bits(*econfig, xy);
    // read_overwrite_bits needs m_chain_sizes[0], and resolve_chain0_mask needs the sizes, the
    // variants and the overwrite bits. That is why this order is kept.
    find_header_blocks(*gen);
    resolve_chain0_mask();
}

void ORBEX_TK_BBUS_FRAME_MGR::read_chain_sizes(const ORBEX_BLOCK_CONFIG& econfig, uint32_t x_count,
                                               const ORBEX_TK_SECTOR_XY& xy) {
    const DEVDB_ARG* arg = econfig.get_arg(DEVDB_ARGUMENT_BBUS_CHAIN_SIZES);
    ORBEX_REQUIRE(arg != nullptr, "arg != NULL");
    uint32_t arg_width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(arg, arg_width);
    ORBEX_CHECK(arg_width == m_total_frames);

    // Only the first init fills the chains and their offsets; later inits only recheck the count.
    if (m_chain_sizes.empty()) {
        // One row per sector, x fastest.
        const uint64_t row = uint64_t{x_count} * xy.y + xy.x;
        ORBEX_REQUIRE(row < rows.size(),
                      orbex_sprintf("BBUS_CHAIN_SIZES has no row %u for the sector at %u, %u (%u rows)", row, xy.x,
                                    xy.y, rows.size()));
        m_chain_sizes.assign(rows[row], rows[row] + arg_width);
        m_chain_offsets.clear();
        m_expected_size = 0;
        uint64_t offset = 0;
        for (size_t chain = 0; chain < m_chain_sizes.size(); ++chain) {
            const uint32_t bits = m_chain_sizes[chain];
            // A chain sizes its frames and the masks of chain 0.
            ORBEX_CHECK_LIMIT(orbex_sprintf("BBUS_CHAIN_SIZES chain %u bits", chain), bits, DEVDB_MAX_COUNT);
            // Each chain starts on a byte boundary. Chain sizes of 13 and 20 bits give offsets 0
            // and 2, and the running offset then reaches 5.
            m_chain_offsets.push_back(offset);
            offset += chain_bytes(bits);
            m_expected_size += devdb_tk_chain_data_bits(bits);
        }
        // The block-bus data holds every chain, and its size entry counts bits in 32 bits.
        ORBEX_CHECK_LIMIT("BBUS_CHAIN_SIZES total bits", m_expected_size, DEVDB_TK_MAX_DATA_BITS);
    }
    // Chains are kept from the first init; a chain count read differently later would
    // send frames past them.
    ORBEX_CHECK(m_chain_sizes.size() == m_total_frames);
}

void ORBEX_TK_BBUS_FRAME_MGR::read_clock_network(const ORBEX_BLOCK_CONFIG& config) {
    m_variants.clear();
    m_VariantsSegs.clear();
    const uint32_t variant_count = config.get_param_size(DEVDB_PARAMETER_CLK_NTW_VARIANTS);
    // Without variants no chain-0 mask can be resolved, and a masking pass then fails in
    // masked_chain0.
    if (variant_count == 0) return;
    const DEVDB_ARG* arg = config.get_arg(DEVDB_ARGUMENT_CLK_NTW_SEGMENTS);
    ORBEX_REQUIRE(arg != nullptr, "arg != NULL");
    uint32_t arg_width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(arg, arg_width);
    ORBEX_REQUIRE(arg_width == DEVDB_CLK_SEGMENT_COLUMNS, "arg_width == 3");

    std::vector<uint32_t> variant_sizes(variant_count);
    for (uint32_t i = 0; i < variant_count; ++i) {
        variant_sizes[i] = config.get_param_value(DEVDB_PARAMETER_CLK_NTW_VARIANTS, i);
    }
    // The variants are looked up later by chain-0 size. Each variant names an inclusive range of
    // segments.
    ORBEX_TK_BBUS_CLOCK_NETWORK network = tk_bbus_read_clock_network(variant_sizes, rows);
    m_VariantsSegs = std::move(network.segments);
    m_variants = std::move(network.variants);
}

void ORBEX_TK_BBUS_FRAME_MGR::read_overwrite_bits(const ORBEX_BLOCK_CONFIG& econfig, const ORBEX_TK_SECTOR_XY& xy) {
    m_overwrite_bits.clear();
    const DEVDB_ARG* arg = econfig.get_arg(DEVDB_ARGUMENT_BBUS_BIT_OVERWRITE);
    if (arg == nullptr) return;
    uint32_t arg_width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(arg, arg_width);
    ORBEX_CHECK(arg_width == 1);
    for (const uint32_t* row : rows) {
        const uint32_t val = row[0];
        // Entries for other sectors are skipped. The x field is the whole top four bits. Example:
        // 0x12000005 gives x 1, y 2 and bit 5.
        if ((val >> OVERWRITE_X_SHIFT) != xy.x || ((val >> OVERWRITE_Y_SHIFT) & OVERWRITE_Y_MASK) != xy.y) continue;
        ORBEX_REQUIRE((val & OVERWRITE_BIT_MASK) < m_chain_sizes[0], "(val & 0xFFFFF) < m_chain_sizes[0]");
        m_overwrite_bits.push_back(val & OVERWRITE_BIT_MASK);
    }
}

void ORBEX_TK_BBUS_FRAME_MGR::find_header_blocks(ORBEX_GEN& gen) {
    // The header blocks are checked for presence before m_headers takes them.
    ORBEX_REQUIRE(ORBEX_TK_HEADERS::found(gen, {.bbus = true}),
                  "m_bbus_hdr_blk != NULL && m_cnt_blk != NULL && m_cnoc_blk != NULL");
    m_headers.init(gen, {.bbus = true});
    m_bbus_header.init(*m_headers.bbus_block());
}

void ORBEX_TK_BBUS_FRAME_MGR::resolve_chain0_mask() {
    m_chain0_mask.reset();
    // The variant is chosen by the size of chain 0. A missing variant leaves no mask; this is
    // refused only when a masked frame is built.
    const auto variant = m_variants.find(m_chain_sizes[0]);
    if (variant == m_variants.end()) return;  // reported when a masked frame is built
    const ORBEX_TK_BBUS_VARIANT& v = variant->second;
    ORBEX_REQUIRE(v.first < m_VariantsSegs.size() && v.last < m_VariantsSegs.size() && v.first <= v.last,
                  "start_idx < m_VariantsSegs.size() && end_idx < m_VariantsSegs.size()");
    const std::span<const ORBEX_TK_BBUS_SEGMENT> segments(m_VariantsSegs);
    // Segments first to last are both included, so last - first + 1 of them are used.
    m_chain0_mask.emplace(segments.subspan(v.first, v.last - v.first + 1), m_chain_sizes[0], m_overwrite_bits);
}

// A caller's chain data must hold every chain. A size of 0 passes without data; data
// declared 0 bits long holds none of the chains.
void ORBEX_TK_BBUS_FRAME_MGR::check_data_size(const ORBEX_DBLOCK& block) const {
    const uint32_t size = block.get_user_data_size(ORBEX_DATA_BBUS);
    // The buffer is refused, with the returned text as the message, when empty_buffer_refusal
    // returns a reason.
    const std::optional<std::string> refusal = block.empty_buffer_refusal(ORBEX_DATA_BBUS, m_expected_size, "bits");
    ORBEX_REQUIRE(!refusal, *refusal);
    ORBEX_REQUIRE(size == 0 || size == m_expected_size,
                  orbex_sprintf("Mismatch in user data size: bbus_user_size (%u bytes) != bbus_pcf_size (%u bytes)",
                                size, m_expected_size));
}

bool ORBEX_TK_BBUS_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    check_data_size(*block);
    block->clear_frames();
    // With first and last both 0, process builds the chain-0 masking passes and a full write of
    // chain 0 only.
    return partial_process(block, config, 0, 0);
}

bool ORBEX_TK_BBUS_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first, uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    const uint8_t* data = block->get_user_data(ORBEX_DATA_BBUS);
    // A block with no block-bus data gets no frames but still counts as a success.
    if (data == nullptr) return true;
    // When last is past the chain count, false is returned before any frame is added. A first past
    // last adds only the masking passes.
    if (last >= m_total_frames) return false;
    ORBEX_GEN* gen = block->get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    check_data_size(*block);

    // masking_passes_1_2 is false only when qb_4cnoc is 1.
    const FRAME_CONTEXT context{data, tk_headers_wanted(*gen), gen->get_mgr_param()->qb_4cnoc != QB_4CNOC_ON,
                                tk_sector_xy(*gen)};
    ORBEX_TK_BBUS_HEADER_VALUES header;
    bool built = false;
    auto append = [&](std::unique_ptr<ORBEX_FRAME> frame) {
        if (frame == nullptr) return;
        block->add_frame(std::move(frame));
        built = true;
    };
    // Every call rebuilds the chain-0 masking passes ahead of the requested chains.
    for (uint32_t pass = 0; pass < ORBEX_TK_BBUS_MASK_PASSES; ++pass) {
        append(build_chain_frame(context, 0, pass, header));
    }
    for (uint64_t chain = first; chain <= last; ++chain) {
        append(build_chain_frame(context, static_cast<uint32_t>(chain), FULL_WRITE_PASS, header));
    }
    // The header block is left holding the header of the last frame built.
    if (built) m_bbus_header.store(header);
    return true;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_BBUS_FRAME_MGR::build_chain_frame(const FRAME_CONTEXT& context, uint32_t chain,
                                                                        uint32_t pass,
                                                                        ORBEX_TK_BBUS_HEADER_VALUES& header) {
    // A skipped pass returns null, and append drops it.
    if ((pass == 1 || pass == 2) && !context.masking_passes_1_2) return nullptr;
    const uint32_t bits = m_chain_sizes[chain];
    const uint64_t bbus_at = context.headers ? m_headers.total() : 0;
    const uint64_t chain_at = bbus_at + m_headers.bbus_size();
    // The core is laid out as headers, then the block-bus header, then the chain bytes, padded to
    // a multiple of 4 bytes. With headers totalling 16, a block-bus header of 8 and 13 chain bits:
    // chain_at is 24 and core_size is 28. Without headers, core_size is 12.
    const uint64_t core_size = (chain_bytes(bits) + chain_at + 3) / 4 * 4;
    ORBEX_REQUIRE(core_size <= UINT32_MAX, "core_size <= 0xFFFFFFFF");

    auto frame = std::make_unique<ORBEX_FRAME>();
    auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, static_cast<uint32_t>(core_size), true);
    const std::span<uint8_t> core(segment->m_data.get(), core_size);
    if (context.headers) {
        m_headers.write_cnoc(core, 0, static_cast<uint32_t>(core_size), context.xy);
        // The CNT count gives the chain's length in 32-bit words: 13 bits gives 1, 33 bits gives
        // 2.
        m_headers.write_cnt(core, m_headers.cnoc_size(), CHAIN_CNT_WRITE_OP,
                            static_cast<uint32_t>((uint64_t{bits} + 31) / 32), CHAIN_CNT_AREG, CHAIN_CNT_OFFSET);
    }

    ORBEX_REQUIRE(m_bbus_header.ch_size() != 0, "ch_opt_size > 0");
    ORBEX_REQUIRE(m_bbus_header.sdl_size() != 0, "sdl_size > 0");
    header.ch = chain == 0 ? CHAIN0_CHANNEL : OTHER_CHAIN_CHANNEL;
    header.op = pass == FULL_WRITE_PASS ? FULL_WRITE_OP : MASKED_WRITE_OP;
    header.sdl = bits;
    m_bbus_header.write(core.subspan(bbus_at, m_headers.bbus_size()), header);

    const uint8_t* chain_data = context.data + m_chain_offsets[chain];
    // The masked data lives in m_chain_copy. The copy below must use it before the next masked
    // frame overwrites it.
    if (chain == 0 && pass != FULL_WRITE_PASS) chain_data = masked_chain0(chain_data, pass).data();
    // The chain goes out last bit first.
    copy_bits_reversed(chain_data, 0, core.data(), chain_at * 8, bits, true);
    frame->add_segment(std::move(segment));
    return frame;
}

std::span<const uint8_t> ORBEX_TK_BBUS_FRAME_MGR::masked_chain0(const uint8_t* data, uint32_t pass) {
    ORBEX_REQUIRE(m_chain0_mask, "Variant size not found");
    // Only chain 0's bytes are copied, so the user data itself is never masked.
    m_chain_copy.assign(data, data + chain_bytes(m_chain_sizes[0]));
    m_chain0_mask->apply(m_chain_copy, pass);
    return m_chain_copy;
}

// The expected data is written to the file as bits, one dump per chain in chain order, unmasked.
// Missing data or a file that fails to open writes nothing and raises nothing.
void ORBEX_TK_BBUS_FRAME_MGR::dump_expected_data(std::string& path) {
    ORBEX_CHECK(!path.empty());
    ORBEX_REQUIRE(m_parent != nullptr, "parent_block != NULL");
    const uint8_t* data = m_parent->get_user_data(ORBEX_DATA_BBUS);
    if (data == nullptr) return;
    check_data_size(*m_parent);

    korlan_ofstream out;
    out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    if (!out.good()) return;
    ORBEX_DUMP_BATCH batch(out);
    for (size_t chain = 0; chain < m_chain_sizes.size(); ++chain) {
        dump_data(batch.stream(), ORBEX_OUTPUT_BITS, data + m_chain_offsets[chain],
                  static_cast<uint32_t>(chain_bytes(m_chain_sizes[chain])), "");
    }
    batch.flush();
    out.close();
}
