// The IOCSR and option-bit pad managers' rules of their own: the segments, the core the
// CRAM frame leaves, the frames the segments make and the pad's room.
#include "platform/devdb/devdb_rules_iocsr.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_iocsr_facts.h"
#include "platform/devdb/devdb_limits.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;

// The words of a CRAM frame, which the IOCSR and option-bit pad frames take their length
// from: CRAM_PARALLEL_FRAME_SIZE + CRAM_RBF_PADDING of the CRAM data block + its frame's
// header, check and padding words. Nothing when the block or a size is missing.
std::optional<int64_t> cram_frame_words(const DEVDB_REQ_DESCRIPTION& description) {
    const DEVDB_REQ_BLOCK* cram = description.first(DEVDB_BLOCK_CRAM);
    const DEVDB_FRAME_INFO* cram_frame = cram != nullptr ? cram->record->get_frame_info() : nullptr;
    if (cram_frame == nullptr) return std::nullopt;
    const std::optional<uint32_t> size = devdb_first_of(*cram, DEVDB_PARAMETER_CRAM_PARALLEL_FRAME_SIZE);
    const std::optional<uint32_t> padding = devdb_first_of(*cram, DEVDB_PARAMETER_CRAM_RBF_PADDING);
    if (!size || !padding) return std::nullopt;
    return static_cast<int64_t>(devdb_cram_frame_length(*size, *padding, cram_frame->get_header_size(),
                                                        cram_frame->get_check_size(), cram_frame->get_padding_size()));
}

// The core words of an IOCSR block's frames: its frame record's core_size, or, for 0, the
// CRAM frame's words less this frame's header, check and padding words, which may come
// to 0 or less. Nothing when the CRAM block or its sizes are missing.
std::optional<int64_t> core_words(const DEVDB_REQ_DESCRIPTION& description, const DEVDB_REQ_BLOCK& block) {
    const DEVDB_FRAME_INFO* frame = block.record->get_frame_info();
    if (frame == nullptr) return std::nullopt;
    if (frame->get_core_size() != 0) return frame->get_core_size();
    const std::optional<int64_t> cram_words = cram_frame_words(description);
    if (!cram_words) return std::nullopt;
    return devdb_iocsr_core_words(frame->get_core_size(), static_cast<uint64_t>(*cram_words), frame->get_header_size(),
                                  frame->get_check_size(), frame->get_padding_size());
}

// The IOCSR segments share the configuration word evenly.
class IOCSR_SEGMENTS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "a non-zero multiple of 8 elements, at most config_width of them, dividing it";
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const uint32_t count = param.get_length();
        if (devdb_iocsr_segments_fit(count, judge.config_width())) return std::nullopt;
        return devdb_count_text(count);
    }
};

// The MCU segments go beside the IOCSR ones, one to a bit of the word.
class MCU_SEGMENTS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "32 elements, as many as IOCSR_CFF has and as config_width has bits"; }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const uint32_t count = param.get_length();
        const uint32_t iocsr = devdb_count_of(judge.block, DEVDB_PARAMETER_IOCSR_CFF).value_or(0);
        if (devdb_iocsr_mcu_segments_fit(count, iocsr, judge.config_width())) return std::nullopt;
        return devdb_count_text(count);
    }
};

// A core size of 0 takes the CRAM frame's length less this frame's other words.
class IOCSR_CORE final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "non-zero, or 0 with a CRAM data block whose frame (CRAM_PARALLEL_FRAME_SIZE + CRAM_RBF_PADDING "
               "+ its header, check and padding words) is longer than this frame's header, check and padding "
               "words";
    }
    PROBLEM frame(uint32_t value, const DEVDB_REQ_JUDGE& judge) const override {
        if (value != 0) return std::nullopt;
        const std::optional<int64_t> core = core_words(judge.description, judge.block);
        if (!core || *core > 0) return std::nullopt;
        return fmt::format("is 0, and the CRAM frame of {} words leaves no core",
                           cram_frame_words(judge.description).value_or(0));
    }
};

// The frames an IOCSR block's segments make, as the IOCSR manager counts them before it
// builds one: the MCU rows, the longest IOCSR segment with the lead padding in front of
// every segment, and the subtype's rows, in cores of core words x the bits each word
// gives a segment. The sizes on the way are held to what the manager takes too.
class IOCSR_FRAME_COUNT final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "segments that give at most 16777216 frames: (frame subtype / IOCSR_CFF's element count + the "
               "longest MCU_CFF segment + the longest IOCSR_CFF segment + 2 x the lead padding + B - 1) / B, B the "
               "core words x config_width / IOCSR_CFF's element count, the lead padding the bits that take the "
               "longest MCU and IOCSR segments to a whole word plus IOCSR_LEADING_PADDING_COUNT (at most 16777216) "
               "words; the MCU_CFF and IOCSR_CFF sums, the latter with the lead padding of every segment, within "
               "32 bits";
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const std::vector<uint32_t> iocsr = devdb_param_values(param);
        const uint64_t width = judge.config_width();
        const uint64_t segments = iocsr.size();
        // A segment count the IOCSR_SEGMENTS row refuses gives no frames to count.
        if (!devdb_iocsr_segments_fit(segments, width)) return std::nullopt;
        const DEVDB_PARAMETER* mcu_param = judge.block.param(DEVDB_PARAMETER_MCU_CFF);
        const std::vector<uint32_t> mcu =
            mcu_param != nullptr ? devdb_param_values(*mcu_param) : std::vector<uint32_t>{};
        if (!devdb_iocsr_mcu_segments_fit(mcu.size(), segments, width)) return std::nullopt;
        const std::optional<int64_t> core = core_words(judge.description, judge.block);
        const DEVDB_FRAME_INFO* frame = judge.block.record->get_frame_info();
        if (!core || *core <= 0 || frame == nullptr || frame->get_frame_subtype() > DEVDB_MAX_COUNT)
            return std::nullopt;

        const auto longest = [](const std::vector<uint32_t>& lengths) {
            return lengths.empty() ? uint64_t{0} : uint64_t{*std::max_element(lengths.begin(), lengths.end())};
        };
        const uint64_t mcu_bits = devdb_iocsr_image_bits(mcu);
        const uint64_t iocsr_bits = devdb_iocsr_image_bits(iocsr);
        if (mcu_bits > UINT32_MAX) return fmt::format("with MCU_CFF gives MCU data of {} bits", mcu_bits);
        if (iocsr_bits > UINT32_MAX) return fmt::format("gives IOCSR data of {} bits", iocsr_bits);
        const uint64_t segment_bits = width / segments;
        const uint32_t padding = devdb_first_of(judge.block, DEVDB_PARAMETER_IOCSR_LEADING_PADDING_COUNT).value_or(0);
        if (padding > DEVDB_MAX_COUNT) {
            return fmt::format("goes with IOCSR_LEADING_PADDING_COUNT {}, past {}", padding, DEVDB_MAX_COUNT);
        }
        const uint64_t lead = devdb_iocsr_lead_padding(longest(mcu), longest(iocsr), segment_bits, padding);
        if (lead > UINT32_MAX || iocsr_bits + lead * segments > UINT32_MAX) {
            return fmt::format("gives IOCSR data of {} bits with {} bits of lead padding per segment",
                               iocsr_bits + lead * segments, lead);
        }
        const uint64_t core_bits = static_cast<uint64_t>(*core) * segment_bits;
        const uint64_t frames = devdb_iocsr_frame_count(frame->get_frame_subtype(), segments, longest(mcu),
                                                        longest(iocsr), lead, core_bits);
        if (frames <= DEVDB_MAX_COUNT) return std::nullopt;
        return fmt::format("gives {} frames of {} core words", frames, *core);
    }
};

// The option-bit pad makes the OPTION_BITS block, a word and the pad one CRAM frame long.
class PAD_ROOM final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "its bytes + a configuration word at most the bytes of a CRAM frame (CRAM_PARALLEL_FRAME_SIZE + "
               "CRAM_RBF_PADDING + the CRAM frame's header, check and padding words): the pad fills the rest";
    }
    PROBLEM settings(uint32_t bytes, const DEVDB_REQ_DESCRIPTION& description) const override {
        const uint64_t word_bytes = description.family_info().get_config_data_width() / 8;
        const std::optional<int64_t> cram_words = cram_frame_words(description);
        if (!cram_words || devdb_option_bit_pad_bytes(static_cast<uint64_t>(*cram_words), word_bytes, bytes)) {
            return std::nullopt;
        }
        return fmt::format("has {} bytes, and a word more passes the CRAM frame of {} bytes", bytes,
                           static_cast<uint64_t>(*cram_words) * word_bytes);
    }
};

const IOCSR_SEGMENTS iocsr_segments{};
const IOCSR_FRAME_COUNT iocsr_frame_count{};
const MCU_SEGMENTS mcu_segments{};
const IOCSR_CORE iocsr_core{};
const PAD_ROOM pad_room{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_IOCSR_SEGMENTS = iocsr_segments;
const DEVDB_REQ_RULE& DEVDB_RULE_IOCSR_FRAME_COUNT = iocsr_frame_count;
const DEVDB_REQ_RULE& DEVDB_RULE_MCU_SEGMENTS = mcu_segments;
const DEVDB_REQ_RULE& DEVDB_RULE_IOCSR_CORE = iocsr_core;
const DEVDB_REQ_RULE& DEVDB_RULE_PAD_ROOM = pad_room;
