/*
 * Builds the single frame of an option-bit pad block. process drops the block's old frames, and
 * pad_size_of chooses one of two rules: a nonzero padding_size in the frame description pads the
 * option-bit block out to one CRAM frame, and otherwise the sized CRAM and ERAM blocks are padded
 * to a multiple of header_size, plus the subtype's bytes. The size is kept in m_pad_size and
 * becomes the length of the frame's only core segment. The range, filler and count calls are
 * internal errors.
 */
#include "orbex/frame_mgr/orbex_dyn_pad_frame_mgr.h"

#include <memory>
#include <optional>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/frame_mgr/orbex_cram_frame_words.h"
#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_limits.h"

namespace {

ORBEX_GEN& generator_of(const ORBEX_DBLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

// The pad that makes the option-bit block and the pad one CRAM frame long.
uint64_t pad_to_cram_frame(const ORBEX_DBLOCK& block) {
    ORBEX_GEN& gen = generator_of(block);
    // The sibling blocks are found by name through the generator. A block of the wrong kind makes
    // dynamic_cast yield null, which the requirement below reports.
    const auto* cram_block = dynamic_cast<const ORBEX_DBLOCK*>(gen.get_block("CRAM", false));
    ORBEX_REQUIRE(cram_block != nullptr, "cram_block != NULL");
    auto* ob_block = dynamic_cast<ORBEX_SBLOCK*>(gen.get_block("OPTION_BITS", false));
    ORBEX_REQUIRE(ob_block != nullptr, "ob_block != NULL");
    const ORBEX_BLOCK_CONFIG* cram_config = cram_block->block_config();
    ORBEX_REQUIRE(cram_config != nullptr, "cram_config != NULL");
    const FRAME_INFO* cram_info = cram_block->frame_info();
    ORBEX_REQUIRE(cram_info != nullptr, "cram_frame_info != NULL");

    // The configuration width is converted to bytes per word, and the option-bit block's size is
    // passed as it stands. The helper's empty result marks an option-bit block too long to pad.
    const std::optional<uint64_t> pad = devdb_option_bit_pad_bytes(
        cram_frame_words(*cram_config, *cram_info), block.config_data_width() / 8, ob_block->get_block_size());
    // An option-bit block longer than a CRAM frame leaves no pad, not a wrapped one.
    ORBEX_REQUIRE(pad.has_value(), "cram_frame_bytes >= ob_block_size + config_width_bytes");
    return *pad;
}

// The pad that brings the CRAM and ERAM blocks (those whose size instruction has no
// code) to a multiple of the header size, plus the subtype's bytes.
uint64_t pad_to_multiple(const ORBEX_DBLOCK& block, const FRAME_INFO& info) {
    uint64_t sum = 0;
    const struct {
        uint32_t instruction;
        const char* block_name;
    } sized_blocks[] = {{DEVDB_INSTRUCTION_CRAM_SIZE, "CRAM"}, {DEVDB_INSTRUCTION_ERAM_SIZE, "ERAM"}};
    // A size instruction missing from this block skips its pair. A named block's size counts only
    // when its instruction's code is 0.
    for (const auto& sized : sized_blocks) {
        const DEVDB_INSTRUCTION* instruction = block.get_instruction(sized.instruction);
        if (instruction == nullptr) continue;
        ORBEX_IBLOCK* named = generator_of(block).get_block(sized.block_name, false);
        if (named != nullptr && instruction->get_code() == 0) sum += named->get_block_size();
    }
    const uint64_t multiple = info.header_size;
    // For example, header_size 4 and sum 10 give 4 - 2 = 2 pad bytes. A sum already on a multiple,
    // such as 8, gives a full 4 and not 0, and header_size 0 gives no pad.
    const uint64_t pad = multiple != 0 ? multiple - sum % multiple : 0;
    // The subtype counts further pad bytes: a size the description states.
    ORBEX_CHECK_LIMIT("DYN_OB_PAD frame subtype", info.frame_subtype, DEVDB_MAX_COUNT);
    // The subtype is bounded above, so adding it to the pad stays within 64 bits.
    return pad + info.frame_subtype;
}

}  // namespace

ORBEX_DYN_OB_PAD_FRAME_MGR::~ORBEX_DYN_OB_PAD_FRAME_MGR() = default;

bool ORBEX_DYN_OB_PAD_FRAME_MGR::init_frame_mgr() {
    ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    return true;
}

bool ORBEX_DYN_OB_PAD_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // Old frames are dropped first, so repeated calls leave exactly one pad frame.
    block->clear_frames();
    m_pad_size = pad_size_of(*block);
    auto frame = std::make_unique<ORBEX_FRAME>();
    frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, m_pad_size, false));
    block->add_frame(std::move(frame));
    return true;
}

uint32_t ORBEX_DYN_OB_PAD_FRAME_MGR::pad_size_of(const ORBEX_DBLOCK& block) const {
    const FRAME_INFO* info = block.frame_info();
    ORBEX_REQUIRE(info != nullptr, "frame_info != NULL");
    const uint64_t pad = info->padding_size != 0 ? pad_to_cram_frame(block) : pad_to_multiple(block, *info);
    // A pad past 32 bits is an internal error instead of being cut to its low bits.
    ORBEX_REQUIRE(pad <= UINT32_MAX, "pad_size <= 0xFFFFFFFF");
    return static_cast<uint32_t>(pad);
}

bool ORBEX_DYN_OB_PAD_FRAME_MGR::partial_process(ORBEX_DBLOCK*, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    // ORBEX_REPORT raises the internal error for each pad-frame entry point that has no meaning
    // here.
    ORBEX_REPORT("Should not be called");
}

void ORBEX_DYN_OB_PAD_FRAME_MGR::set_random_filler(uint16_t) {
    ORBEX_REPORT("Should not be called");
}

void ORBEX_DYN_OB_PAD_FRAME_MGR::overwrite_frame_count(uint32_t) {
    ORBEX_REPORT("Should not be called");
}

void ORBEX_DYN_OB_PAD_FRAME_MGR::dump_expected_data(std::string&) {}
