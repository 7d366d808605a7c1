/*
 * Checks a parsed description against the library's name tables and size limits, and stops at the
 * first problem. PLACE turns a message's position in the text into a line, using the parser's info
 * tree when there is one. fail throws FOUND, which unwinds the whole recursive walk up to
 * devdb_validate. That function returns it as the single problem. VALIDATOR walks the info section
 * (blocks, dynamic values, options, frames, instructions) and the device section (parameters,
 * arguments, options, S4 lists). Two of its members keep running totals across the whole
 * description.
 */
#include "platform/devdb/devdb_validate.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_hex.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_tables.h"
#include "platform/devdb/devdb_text_cut.h"

namespace {

using google::protobuf::Message;
using TREE = google::protobuf::TextFormat::ParseInfoTree;

// Where a message stands in the parsed text, so a problem can name the line of the
// offending field (or of its message when the field itself is absent).
class PLACE {
public:
    PLACE(const TREE* tree, int line) : m_tree(tree), m_line(line) {}

    int line() const { return m_line; }

    // Line of field `number` of `message`; `index` selects an element of a repeated field.
    int line(const Message& message, int number, int index = -1) const {
        // Without a tree, every field reports the line of its message.
        if (m_tree == nullptr) return m_line;
        const auto* field = message.GetDescriptor()->FindFieldByNumber(number);
        // The tree's lines are 0-based and -1 when a field was not recorded. A recorded line
        // becomes 1-based; an unrecorded one falls back to the message's line. Singular fields are
        // looked up with index -1.
        const int at = m_tree->GetLocation(field, field->is_repeated() ? index : -1).line;
        return at >= 0 ? at + 1 : m_line;
    }

    // The nested place's fallback line is the submessage's own line, so a field missing inside it
    // points at where the submessage opens.
    PLACE nested(const Message& message, int number, int index = -1) const {
        const int at = line(message, number, index);
        if (m_tree == nullptr) return PLACE(nullptr, at);
        const auto* field = message.GetDescriptor()->FindFieldByNumber(number);
        // When the tree has no entry for the submessage, the nested place has no tree and reports
        // its fallback line for every field.
        return PLACE(m_tree->GetTreeForNested(field, field->is_repeated() ? index : -1), at);
    }

private:
    const TREE* m_tree;
    int m_line;
};

// Thrown at the first problem; caught by devdb_validate.
struct FOUND {
    DEVDB_PROBLEM problem;
};

// Only the first problem is ever reported; the throw skips every check still pending.
[[noreturn]] void fail(int line, std::string reason) {
    throw FOUND{{line, std::move(reason)}};
}

const char* kind_word(DEVDB_ENUM_KIND kind) {
    switch (kind) {
    case DEVDB_ENUM_TYPE_FAMILY:
        return "family";
    case DEVDB_ENUM_TYPE_DEVICE:
        return "device";
    case DEVDB_ENUM_TYPE_BLOCK:
        return "block type";
    case DEVDB_ENUM_TYPE_DYN_DATA:
        return "dynamic-value type";
    case DEVDB_ENUM_TYPE_OB_DATA:
        return "option";
    case DEVDB_ENUM_TYPE_FRAME:
        return "frame type";
    case DEVDB_ENUM_TYPE_PARAMETER:
        return "parameter";
    case DEVDB_ENUM_TYPE_INSTRUCTION:
        return "instruction";
    case DEVDB_ENUM_TYPE_ARGUMENT:
        return "argument";
    }
    // Reached only for a kind value that none of the cases name.
    return "name";
}

// The value of a required name field; `owner` names the message for a missing one.
uint32_t name_value(DEVDB_ENUM_KIND kind, bool present, const std::string& name, const char* owner, int line) {
    // Presence is checked first, so a missing name names its owner rather than quoting an empty
    // name.
    if (!present) fail(line, fmt::format("{} without a {}", owner, kind_word(kind)));
    uint32_t value = 0;
    // On success the lookup stores the name's numeric value in `value`.
    if (!DEVDB_MANAGER::check_type_name_supported(kind, name, &value)) {
        // The name may be as long as the file, so the message quotes only its start.
        fail(line, fmt::format("unknown {} name \"{}\"", kind_word(kind), devdb_text_cut(name)));
    }
    return value;
}

void check_count(uint64_t count, const char* what, int line) {
    // The count is taken in 64 bits, so sums and products built in uint64_t are judged without
    // wrapping.
    if (count > DEVDB_MAX_COUNT) fail(line, fmt::format("{} {} is past the limit of {}", what, count, DEVDB_MAX_COUNT));
}

class VALIDATOR {
public:
    void description(const devdb::Description& d, const PLACE& place) {
        // Both sections may be present, and each is then checked on its own.
        if (!d.has_info() && !d.has_device())
            fail(place.line(), "description has neither an info nor a device section");
        if (d.has_info()) family(d.info(), place.nested(d, devdb::Description::kInfoFieldNumber));
        if (d.has_device()) device(d.device(), place.nested(d, devdb::Description::kDeviceFieldNumber));
    }

private:
    // ------------------------------------------------------------ family section

    void family(const devdb::FamilyInfo& info, const PLACE& place) {
        using F = devdb::FamilyInfo;
        // Only the family name's support matters here; its value is discarded.
        name_value(DEVDB_ENUM_TYPE_FAMILY, info.has_family(), info.family(), "info section",
                   place.line(info, F::kFamilyFieldNumber));
        const int width_line = place.line(info, F::kConfigWidthFieldNumber);
        if (!info.has_config_width()) fail(width_line, "info section without a config_width");
        // The width chosen here later limits which mask bits a dynamic value may use.
        if (info.config_width() != 8 && info.config_width() != 32) {
            fail(width_line, fmt::format("configuration width {} bits; it is 8 or 32", info.config_width()));
        }
        // The count is bounded before the blocks are walked.
        check_count(info.block_size(), "block count", place.line());
        for (int i = 0; i < info.block_size(); ++i) {
            block(info.block(i), place.nested(info, F::kBlockFieldNumber, i), info.config_width());
        }
    }

    void block(const devdb::Block& b, const PLACE& place, uint32_t width) {
        using B = devdb::Block;
        name_value(DEVDB_ENUM_TYPE_BLOCK, b.has_type(), b.type(), "block", place.line(b, B::kTypeFieldNumber));
        check_count(b.length(), "block length", place.line(b, B::kLengthFieldNumber));
        // Settings blocks carry constants and dynamic values but no frame or instructions; data
        // blocks are the opposite.
        if (b.settings()) {
            if (b.has_frame()) fail(place.line(b, B::kFrameFieldNumber), "a settings block has no frame record");
            if (b.instruction_size() > 0) {
                fail(place.line(b, B::kInstructionFieldNumber, 0), "a settings block has no instructions");
            }
        } else {
            if (b.constant_size() > 0) {
                fail(place.line(b, B::kConstantFieldNumber, 0), "constants belong to settings blocks");
            }
            if (b.dyn_value_size() > 0) {
                fail(place.line(b, B::kDynValueFieldNumber, 0), "dynamic values belong to settings blocks");
            }
            // Among non-settings blocks, only those with a frame record may hold instructions.
            if (!b.has_frame() && b.instruction_size() > 0) {
                fail(place.line(b, B::kInstructionFieldNumber, 0),
                     "instructions belong to data blocks (blocks with a frame record)");
            }
        }
        // A constant past its block loads: processing the block then fails, which the
        // block checks before it writes.
        check_count(b.constant_size(), "constant count", place.line());
        check_count(b.dyn_value_size(), "dynamic-value count", place.line());
        for (int i = 0; i < b.dyn_value_size(); ++i) {
            dyn_value(b.dyn_value(i), place.nested(b, B::kDynValueFieldNumber, i), b.length(), width);
        }
        if (b.has_frame()) frame(b.frame(), place.nested(b, B::kFrameFieldNumber));
        // Instructions are compared by their resolved type value, and the report points at the
        // later instruction of a duplicate pair.
        std::vector<uint32_t> instruction_types;
        for (int i = 0; i < b.instruction_size(); ++i) {
            const uint32_t type = instruction(b.instruction(i), place.nested(b, B::kInstructionFieldNumber, i));
            if (std::find(instruction_types.begin(), instruction_types.end(), type) != instruction_types.end()) {
                fail(place.line(b, B::kInstructionFieldNumber, i),
                     fmt::format("second {} instruction in one block", b.instruction(i).type()));
            }
            instruction_types.push_back(type);
        }
    }

    void dyn_value(const devdb::DynValue& v, const PLACE& place, uint32_t length, uint32_t width) {
        using V = devdb::DynValue;
        name_value(DEVDB_ENUM_TYPE_DYN_DATA, v.has_type(), v.type(), "dynamic value",
                   place.line(v, V::kTypeFieldNumber));
        const int mask_line = place.line(v, V::kMaskFieldNumber);
        if (v.mask() == 0) fail(mask_line, fmt::format("dynamic value {}: mask has no bit set", v.type()));
        // At width 32 every mask fits, and shifting by 32 would not be defined, so that case is
        // skipped. For example, width 8 and mask 0x1FF give 0x1FF >> 8 = 1, which is refused.
        if (width < 32 && (v.mask() >> width) != 0) {
            fail(mask_line, fmt::format("dynamic value {}: mask 0x{:X} has bits at or above the configuration width {}",
                                        v.type(), v.mask(), width));
        }
        check_count(v.base_word(), "base word", place.line(v, V::kBaseWordFieldNumber));
        check_count(v.bit_offset(), "bit offset", place.line(v, V::kBitOffsetFieldNumber));
        check_count(v.bit_count(), "bit count", place.line(v, V::kBitCountFieldNumber));
        // A value with no bits addresses no words, so its layout is not checked.
        if (v.bit_count() > 0) {
            // Bit n of the value is addressed through k = O + n: row-first it lies in word
            // B + k / U, column-first in word B + k mod W at mask position k / W.
            const uint64_t positions = static_cast<uint64_t>(std::popcount(v.mask()));
            // The offset plus count is summed in 64 bits so it cannot wrap. Example: mask 0x0F
            // gives 4 positions; offset 2 and count 10 give last = 11.
            const uint64_t last = uint64_t{v.bit_offset()} + v.bit_count() - 1;
            if (v.column_first()) {
                // This check must come first: a base at or past the length would make `words` zero
                // and the division below undefined.
                if (v.base_word() >= length) {
                    fail(place.line(v, V::kBaseWordFieldNumber),
                         fmt::format("column-first dynamic value {} starts at word {}, past the block's {} words",
                                     v.type(), v.base_word(), length));
                }
                const uint64_t words = uint64_t{length} - v.base_word();
                // Continuing the example, length 8 and base 2 give 6 words; 11 / 6 = 1 needs 2
                // positions, which the 4 of the mask cover.
                if (last / words >= positions) {
                    fail(place.line(v, V::kBitCountFieldNumber),
                         fmt::format("column-first dynamic value {} needs {} mask positions in each of its {} words; "
                                     "the mask has {}",
                                     v.type(), last / words + 1, words, positions));
                }
            } else if (uint64_t{v.base_word()} + last / positions >= length) {
                fail(place.line(v, V::kBitCountFieldNumber),
                     fmt::format("dynamic value {} reaches word {}, past the block's {} words", v.type(),
                                 uint64_t{v.base_word()} + last / positions, length));
            }
        }
        check_count(v.option_size(), "option count", place.line());
        for (int i = 0; i < v.option_size(); ++i) {
            const devdb::Option& o = v.option(i);
            const PLACE at = place.nested(v, V::kOptionFieldNumber, i);
            option(o, at);
            // Each option must lie inside its value's bits, with the sum taken in 64 bits. Index 6
            // and count 4 need at least 10 bits.
            if (uint64_t{o.bit_index()} + o.bit_count() > v.bit_count()) {
                fail(at.line(o, devdb::Option::kBitCountFieldNumber),
                     fmt::format("option {} (bits {} to {}) runs past the {} bits of dynamic value {}", o.type(),
                                 o.bit_index(), uint64_t{o.bit_index()} + o.bit_count() - 1, v.bit_count(), v.type()));
            }
        }
    }

    void option(const devdb::Option& o, const PLACE& place) {
        using O = devdb::Option;
        name_value(DEVDB_ENUM_TYPE_OB_DATA, o.has_type(), o.type(), "option entry", place.line(o, O::kTypeFieldNumber));
        const int count_line = place.line(o, O::kBitCountFieldNumber);
        if (o.bit_count() == 0 || o.bit_count() > DEVDB_MAX_OPTION_BITS) {
            fail(count_line, fmt::format("option {} has {} bits; an option has 1 to {}", o.type(), o.bit_count(),
                                         DEVDB_MAX_OPTION_BITS));
        }
        // m_wide_option_bits persists for the whole walk, so wide options of every dynamic value
        // and of the device section count toward one total.
        if (o.bit_count() > DEVDB_NARROW_OPTION_BITS) {
            // Wide defaults are allocated in full: bound them all together.
            m_wide_option_bits += o.bit_count();
            check_count(m_wide_option_bits, "wide option bit total", count_line);
        }
        // An option of 32 bits or more cannot be exceeded by a 32-bit default, and the guard also
        // keeps the shift defined. For example, 4 bits and default 0x1F give 1 after the shift,
        // which is refused.
        if (o.bit_count() < 32 && (uint64_t{o.default_bits()} >> o.bit_count()) != 0) {
            fail(place.line(o, O::kDefaultBitsFieldNumber),
                 fmt::format("default 0x{:X} of option {} is wider than its {} bits", o.default_bits(), o.type(),
                             o.bit_count()));
        }
        // default_hex is checked only when it is given; it then also refuses a default_bits
        // alongside it.
        if (o.has_default_hex()) default_hex(o, place);
        if (o.has_link()) {
            const devdb::Link& link = o.link();
            const PLACE at = place.nested(o, O::kLinkFieldNumber);
            // A linked option has tighter bounds on its width and first bit than a plain option,
            // and its link needs a first block of 1 or more.
            if (o.bit_count() > DEVDB_MAX_LINK_OPTION_BITS) {
                fail(count_line, fmt::format("linked option {} has {} bits; a linked option has at most {}", o.type(),
                                             o.bit_count(), DEVDB_MAX_LINK_OPTION_BITS));
            }
            if (o.bit_index() >= DEVDB_LINK_OPTION_INDEX_LIMIT) {
                fail(place.line(o, O::kBitIndexFieldNumber),
                     fmt::format("linked option {} starts at bit {}, past bit {}", o.type(), o.bit_index(),
                                 DEVDB_LINK_OPTION_INDEX_LIMIT - 1));
            }
            if (link.first_block() == 0 || link.first_block() > DEVDB_LINK_MAX_FIRST_BLOCK) {
                fail(at.line(link, devdb::Link::kFirstBlockFieldNumber),
                     fmt::format("link of option {} starts at block {}; the first linked block is 1 to {}", o.type(),
                                 link.first_block(), DEVDB_LINK_MAX_FIRST_BLOCK));
            }
            if (link.further_blocks() > DEVDB_LINK_MAX_FURTHER_BLOCKS) {
                fail(at.line(link, devdb::Link::kFurtherBlocksFieldNumber),
                     fmt::format("link of option {} has {} further blocks; at most {}", o.type(), link.further_blocks(),
                                 DEVDB_LINK_MAX_FURTHER_BLOCKS));
            }
        }
    }

    void default_hex(const devdb::Option& o, const PLACE& place) {
        using O = devdb::Option;
        const int line = place.line(o, O::kDefaultHexFieldNumber);
        if (o.has_default_bits()) {
            fail(line, fmt::format("option {} gives both default_bits and default_hex", o.type()));
        }
        // An empty result means the text is not hexadecimal; otherwise it is the number of bits
        // the digits need, compared below with the option's width.
        const std::optional<uint64_t> bits = devdb_hex_bit_length(o.default_hex());
        if (!bits) {
            fail(line, fmt::format("default_hex of option {} is not hexadecimal digits (0-9, A-F, a-f)", o.type()));
        }
        if (*bits > o.bit_count()) {
            fail(line, fmt::format("default_hex of option {} needs {} bits; the option has {}", o.type(), *bits,
                                   o.bit_count()));
        }
    }

    void frame(const devdb::Frame& f, const PLACE& place) {
        using F = devdb::Frame;
        name_value(DEVDB_ENUM_TYPE_FRAME, f.has_type(), f.type(), "frame record", place.line(f, F::kTypeFieldNumber));
        check_count(f.header_size(), "header size", place.line(f, F::kHeaderSizeFieldNumber));
        check_count(f.core_size(), "core size", place.line(f, F::kCoreSizeFieldNumber));
        check_count(f.check_size(), "check size", place.line(f, F::kCheckSizeFieldNumber));
        check_count(f.padding_size(), "padding size", place.line(f, F::kPaddingSizeFieldNumber));
        check_count(f.reserved_size(), "reserved size", place.line(f, F::kReservedSizeFieldNumber));
        // Any bit outside DEVDB_FRAME_SUBTYPE_MASK is refused.
        if ((f.subtype() & ~DEVDB_FRAME_SUBTYPE_MASK) != 0) {
            fail(place.line(f, F::kSubtypeFieldNumber),
                 fmt::format("frame subtype 0x{:X} has more than 31 bits", f.subtype()));
        }
    }

    uint32_t instruction(const devdb::Instruction& ins, const PLACE& place) {
        using I = devdb::Instruction;
        const uint32_t type = name_value(DEVDB_ENUM_TYPE_INSTRUCTION, ins.has_type(), ins.type(), "instruction entry",
                                         place.line(ins, I::kTypeFieldNumber));
        check_count(ins.core_words(), "core word count", place.line(ins, I::kCoreWordsFieldNumber));
        const int64_t padding = ins.padding_words();
        // Padding may be negative, and both directions are bounded by the same limit.
        if (padding > static_cast<int64_t>(DEVDB_MAX_COUNT) || -padding > static_cast<int64_t>(DEVDB_MAX_COUNT)) {
            fail(place.line(ins, I::kPaddingWordsFieldNumber),
                 fmt::format("padding word count {} is past the limit of {}", padding, DEVDB_MAX_COUNT));
        }
        return type;
    }

    // ------------------------------------------------------------ device section

    void device(const devdb::DeviceInfo& dev, const PLACE& place) {
        using D = devdb::DeviceInfo;
        name_value(DEVDB_ENUM_TYPE_FAMILY, dev.has_family(), dev.family(), "device section",
                   place.line(dev, D::kFamilyFieldNumber));
        name_value(DEVDB_ENUM_TYPE_DEVICE, dev.has_device(), dev.device(), "device section",
                   place.line(dev, D::kDeviceFieldNumber));
        // The top device type is optional, but when it is given it must be a known device name.
        if (dev.has_top_device_type()) {
            name_value(DEVDB_ENUM_TYPE_DEVICE, true, dev.top_device_type(), "device section",
                       place.line(dev, D::kTopDeviceTypeFieldNumber));
        }
        check_count(dev.parameter_size(), "parameter count", place.line());
        for (int i = 0; i < dev.parameter_size(); ++i) {
            parameter(dev.parameter(i), place.nested(dev, D::kParameterFieldNumber, i));
        }
        check_count(dev.argument_size(), "argument count", place.line());
        for (int i = 0; i < dev.argument_size(); ++i) {
            argument(dev.argument(i), place.nested(dev, D::kArgumentFieldNumber, i));
        }
        check_count(dev.option_size(), "option count", place.line());
        // Device-level options go through the same option check, so their wide bits join the same
        // total as the block options.
        for (int i = 0; i < dev.option_size(); ++i) option(dev.option(i), place.nested(dev, D::kOptionFieldNumber, i));
        if (dev.has_s4()) s4(dev.s4(), place.nested(dev, D::kS4FieldNumber));
        // Only the LUTRAM table counts are bounded here.
        if (dev.has_simplified_lutram()) {
            const devdb::SimplifiedLutram& lutram = dev.simplified_lutram();
            const PLACE at = place.nested(dev, D::kSimplifiedLutramFieldNumber);
            check_count(lutram.column_size(), "LUTRAM column count", at.line());
            check_count(lutram.row_size(), "LUTRAM row count", at.line());
        }
    }

    void parameter(const devdb::Parameter& p, const PLACE& place) {
        using P = devdb::Parameter;
        name_value(DEVDB_ENUM_TYPE_PARAMETER, p.has_type(), p.type(), "parameter entry",
                   place.line(p, P::kTypeFieldNumber));
        name_value(DEVDB_ENUM_TYPE_BLOCK, p.has_block(), p.block(), "parameter entry",
                   place.line(p, P::kBlockFieldNumber));
        check_count(p.values_size(), "parameter value count", place.line(p, P::kValuesFieldNumber, 0));
        check_count(p.element_size(), "parameter element count", place.line(p, P::kElementFieldNumber, 0));
        // The stated length, else one past the highest element index.
        uint64_t length = static_cast<uint64_t>(p.values_size());
        // An element raises the length past its index. For example, 3 values and an element at
        // offset 5 give length 6.
        for (const devdb::Constant& e : p.element()) length = std::max<uint64_t>(length, uint64_t{e.offset()} + 1);
        if (p.has_length()) {
            check_count(p.length(), "parameter length", place.line(p, P::kLengthFieldNumber));
            // A stated length overrides the derived one, but it must hold every listed value; the
            // line points at the first value past it. Offsets past a short stated length are
            // caught in the loop below.
            if (static_cast<uint64_t>(p.values_size()) > p.length()) {
                fail(place.line(p, P::kValuesFieldNumber, static_cast<int>(p.length())),
                     fmt::format("parameter {} lists {} values; its length is {}", p.type(), p.values_size(),
                                 p.length()));
            }
            length = p.length();
        }
        // Checked again because an element offset near 2^32 can push the derived length past the
        // limit.
        check_count(length, "parameter length", place.line());
        // Element indexes in use: the listed values take 0, 1, ...
        std::vector<std::pair<uint32_t, int>> taken;  // (index, element number)
        taken.reserve(p.element_size());
        for (int i = 0; i < p.element_size(); ++i) {
            const uint32_t offset = p.element(i).offset();
            const int line =
                place.nested(p, P::kElementFieldNumber, i).line(p.element(i), devdb::Constant::kOffsetFieldNumber);
            if (offset >= length) {
                fail(line, fmt::format("element at index {} is past the {} elements of parameter {}", offset, length,
                                       p.type()));
            }
            // The listed values take indexes 0 up to values_size - 1, so an element there collides
            // with one of them.
            if (offset < static_cast<uint64_t>(p.values_size())) {
                fail(line, fmt::format("two elements at index {} of parameter {}", offset, p.type()));
            }
            taken.emplace_back(offset, i);
        }
        // Sorting by index, then element number, puts duplicate indexes side by side; the report
        // names the element listed later.
        std::sort(taken.begin(), taken.end());
        for (std::size_t i = 1; i < taken.size(); ++i) {
            if (taken[i].first == taken[i - 1].first) {
                const int second = std::max(taken[i].second, taken[i - 1].second);
                fail(place.nested(p, P::kElementFieldNumber, second)
                         .line(p.element(second), devdb::Constant::kOffsetFieldNumber),
                     fmt::format("two elements at index {} of parameter {}", taken[i].first, p.type()));
            }
        }
    }

    // The argument types whose rows are [first, last] frame pairs, checked further by spare_rows.
    static bool is_spare_row_table(uint32_t type) {
        return type == DEVDB_ARGUMENT_CRAM_SPARE_ROWS || type == DEVDB_ARGUMENT_ERAM_SPARE_ROWS ||
               type == DEVDB_ARGUMENT_TK_DR0_ERAM_PHTOM || type == DEVDB_ARGUMENT_TK_DR1_ERAM_PHTOM;
    }

    void argument(const devdb::Argument& a, const PLACE& place) {
        using A = devdb::Argument;
        const uint32_t type = name_value(DEVDB_ENUM_TYPE_ARGUMENT, a.has_type(), a.type(), "argument entry",
                                         place.line(a, A::kTypeFieldNumber));
        name_value(DEVDB_ENUM_TYPE_BLOCK, a.has_block(), a.block(), "argument entry",
                   place.line(a, A::kBlockFieldNumber));
        const int width_line = place.line(a, A::kWidthFieldNumber);
        const uint32_t width = a.width();
        check_count(width, "argument width", width_line);
        // Each present form counts 1, so any two forms together are refused.
        const int forms = (a.values_size() > 0) + (a.run_size() > 0) + (a.byte_row_size() > 0);
        if (forms > 1) {
            fail(place.line(),
                 fmt::format("argument {} mixes table forms; use one of values, run or byte_row", a.type()));
        }
        // An argument with no table may lack a width; it then reads as width 0 with no rows.
        if (forms == 1 && !a.has_width()) fail(place.line(), fmt::format("argument {} without a width", a.type()));

        uint64_t rows = 0;
        if (a.byte_row_size() > 0) {
            check_count(a.byte_row_size(), "byte row count", place.line(a, A::kByteRowFieldNumber, 0));
            for (int i = 0; i < a.byte_row_size(); ++i) {
                // Every byte row must have exactly `width` bytes, so its row count follows
                // directly.
                if (a.byte_row(i).size() != width) {
                    fail(place.line(a, A::kByteRowFieldNumber, i),
                         fmt::format("byte row {} of argument {} has {} bytes; the width is {}", i, a.type(),
                                     a.byte_row(i).size(), width));
                }
            }
            rows = static_cast<uint64_t>(a.byte_row_size());
            check_count(rows * width, "table size", place.line());
        } else {
            // Values and runs are summed together, but the check above lets only one of them be
            // present.
            uint64_t size = static_cast<uint64_t>(a.values_size());
            for (int i = 0; i < a.run_size(); ++i) {
                const uint64_t count = run(a.run(i), place.nested(a, A::kRunFieldNumber, i), a.type());
                size += count;
                // Runs are the one table form that outgrows its text: bound all of them together.
                m_run_values += count;
                check_count(m_run_values, "run value total", place.line());
            }
            check_count(size, "table size", place.line());
            // Width 0 allows only an empty table; otherwise the values must fill whole rows. Width
            // 2 with 6 values gives 3 rows, and with 7 values fails.
            if (width == 0 ? size != 0 : size % width != 0) {
                fail(width_line,
                     fmt::format("argument {} has {} values, not whole rows of width {}", a.type(), size, width));
            }
            rows = width == 0 ? 0 : size / width;
        }
        // A stated row count must equal the one derived from the table.
        if (a.has_rows() && a.rows() != rows) {
            fail(place.line(a, A::kRowsFieldNumber),
                 fmt::format("argument {} has {} rows, not the stated {}", a.type(), rows, a.rows()));
        }
        // spare_rows reads 2 x rows values, which the checks above guarantee exist.
        if (is_spare_row_table(type) && rows > 0) spare_rows(a, place, rows);
    }

    // A linear run: every value start + i x step must be a 32-bit value.
    uint64_t run(const devdb::Run& r, const PLACE& place, const std::string& type) {
        using R = devdb::Run;
        check_count(r.count(), "run count", place.line(r, R::kCountFieldNumber));
        const int64_t step = r.step();
        // The step is limited to plus or minus (2^32 - 1).
        if (step > int64_t{UINT32_MAX} || step < -int64_t{UINT32_MAX}) {
            fail(place.line(r, R::kStepFieldNumber),
                 fmt::format("run step {} of argument {} is past 32 bits", step, type));
        }
        if (r.count() > 0) {
            // The run's last value must lie in 32 bits. For example, start 10, step 5 and count 4
            // end at 25.
            const int64_t last = int64_t{r.start()} + step * (int64_t{r.count()} - 1);
            if (last < 0 || last > int64_t{UINT32_MAX}) {
                fail(place.line(r, R::kCountFieldNumber),
                     fmt::format("run of argument {} ends at {}, outside 32 bits", type, last));
            }
        }
        // The count feeds the caller's table size and the description-wide run total.
        return r.count();
    }

    void spare_rows(const devdb::Argument& a, const PLACE& place, uint64_t rows) {
        using A = devdb::Argument;
        // Width 2 makes values[2 x row] and values[2 x row + 1] the pair of each row.
        if (a.width() != 2) {
            fail(place.line(a, A::kWidthFieldNumber),
                 fmt::format("spare-row argument {} has width {}; its rows are [first, last] pairs", a.type(),
                             a.width()));
        }
        std::vector<uint32_t> values;
        if (a.byte_row_size() > 0) {
            for (const std::string& row : a.byte_row()) {
                // The cast through uint8_t keeps bytes 128 to 255 from turning into large values
                // when char is signed.
                for (const char byte : row) values.push_back(static_cast<uint8_t>(byte));
            }
        } else {
            // Runs are expanded here; they were already checked and bounded by run.
            values = devdb_argument_values(a);
        }
        uint64_t total = 0;
        for (uint64_t row = 0; row < rows; ++row) {
            const uint32_t first = values[2 * row];
            const uint32_t last = values[2 * row + 1];
            // With a plain values list, the line points at the row's last value; otherwise it is
            // the argument's line.
            const int line = a.values_size() > 0 ? place.line(a, A::kValuesFieldNumber, static_cast<int>(2 * row + 1))
                                                 : place.line();
            if (last < first) {
                fail(line, fmt::format("spare row {} of argument {} ends at frame {} before it starts at frame {}", row,
                                       a.type(), last, first));
            }
            // A row covers its frames inclusively: first 3 and last 5 add 3.
            total += uint64_t{last} - first + 1;
            // The running total across rows must stay within 32 bits.
            if (total > UINT32_MAX) fail(line, fmt::format("spare rows of argument {} total past 32 bits", a.type()));
        }
    }

    void s4(const devdb::S4Lists& lists, const PLACE& place) {
        using L = devdb::S4Lists;
        const uint32_t frames = lists.frame_count();
        // frame_count bounds every frame index and every source frame below.
        check_count(frames, "S4 frame count", place.line(lists, L::kFrameCountFieldNumber));
        uint64_t dra_entries = 0;
        for (int i = 0; i < lists.frame_size(); ++i) {
            const devdb::S4Frame& f = lists.frame(i);
            const PLACE at = place.nested(lists, L::kFrameFieldNumber, i);
            const int index_line = at.line(f, devdb::S4Frame::kIndexFieldNumber);
            if (f.index() >= frames) {
                fail(index_line, fmt::format("S4 frame {} is past the {} S4 frames", f.index(), frames));
            }
            // Frames must be listed in strictly ascending order.
            if (i > 0 && f.index() <= lists.frame(i - 1).index()) {
                fail(index_line,
                     fmt::format("S4 frame {} does not follow frame {}", f.index(), lists.frame(i - 1).index()));
            }
            // Each listed frame holds one entry per DRA: bound them all together.
            dra_entries += f.dra_count();
            check_count(dra_entries, "S4 DRA entry total", at.line(f, devdb::S4Frame::kDraCountFieldNumber));
            // The frame count is passed down so each source's frame can be checked against it.
            s4_frame(f, at, frames);
        }
    }

    void s4_frame(const devdb::S4Frame& f, const PLACE& place, uint32_t frames) {
        using F = devdb::S4Frame;
        for (int d = 0; d < f.dra_size(); ++d) {
            const devdb::S4Dra& dra = f.dra(d);
            const PLACE at = place.nested(f, F::kDraFieldNumber, d);
            const int index_line = at.line(dra, devdb::S4Dra::kIndexFieldNumber);
            // This matches the bound S4_SII::open_dra places on a DRA index against its frame's
            // count.
            if (dra.index() >= f.dra_count()) {
                fail(index_line,
                     fmt::format("DRA {} of S4 frame {} is past its {} DRAs", dra.index(), f.index(), f.dra_count()));
            }
            if (d > 0 && dra.index() <= f.dra(d - 1).index()) {
                fail(index_line, fmt::format("DRA {} of S4 frame {} does not follow DRA {}", dra.index(), f.index(),
                                             f.dra(d - 1).index()));
            }
            for (int b = 0; b < dra.bit_size(); ++b) {
                const devdb::S4Bit& bit = dra.bit(b);
                const PLACE bit_at = at.nested(dra, devdb::S4Dra::kBitFieldNumber, b);
                // This is the strict ascent S4_SII::add_bit requires of each bit list.
                if (b > 0 && bit.index() <= dra.bit(b - 1).index()) {
                    fail(bit_at.line(bit, devdb::S4Bit::kIndexFieldNumber),
                         fmt::format("S4 bit {} does not follow bit {}; bit indexes ascend strictly", bit.index(),
                                     dra.bit(b - 1).index()));
                }
                for (int s = 0; s < bit.source_size(); ++s) {
                    const devdb::S4Source& source = bit.source(s);
                    const PLACE source_at = bit_at.nested(bit, devdb::S4Bit::kSourceFieldNumber, s);
                    // This is the bound S4_SI's constructor enforces on a code.
                    if (source.code() > DEVDB_S4_MAX_CODE) {
                        fail(source_at.line(source, devdb::S4Source::kCodeFieldNumber),
                             fmt::format("S4 source code {} has more than two bits", source.code()));
                    }
                    if (source.frame() >= frames) {
                        fail(source_at.line(source, devdb::S4Source::kFrameFieldNumber),
                             fmt::format("S4 source frame {} is past the {} S4 frames", source.frame(), frames));
                    }
                }
            }
        }
    }

    uint64_t m_run_values = 0;        // values of every run of the description, in all
    uint64_t m_wide_option_bits = 0;  // bits of every option wider than 32 bits, in all
};

}  // namespace

std::optional<DEVDB_PROBLEM> devdb_validate(const devdb::Description& description, const TREE* tree) {
    try {
        // Each call makes a new VALIDATOR, so both totals start at zero. The fallback line is 1
        // when there is a tree and 0 when there is none.
        VALIDATOR().description(description, PLACE(tree, tree != nullptr ? 1 : 0));
    } catch (FOUND& found) {
        // The first problem found is handed back, and nothing more is checked.
        return std::move(found.problem);
    }
    return std::nullopt;
}
