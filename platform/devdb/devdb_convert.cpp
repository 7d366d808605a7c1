/*
 * Turns a validated description message into fresh record objects. devdb_make_info builds the
 * family record with its blocks, then the device record with its parameters, arguments, options,
 * S4 lists and simplified LUTRAM. Each helper maps one message kind to one record kind. Every type
 * name becomes its numeric value through value_of, which reports an unknown name through
 * DEVDB_REQUIRE as a caller that skipped validation, not as a bad file. The records come from
 * make_unique in each call, so the returned info alone owns them.
 */
#include "platform/devdb/devdb_convert.h"

#include <array>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_error.h"
#include "platform/devdb/devdb_hex.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_tables.h"
#include "platform/devdb/devdb_text_cut.h"

namespace {

// Names were checked by validation; a miss here is a broken caller, not a bad file.
uint32_t value_of(DEVDB_ENUM_KIND kind, const std::string& name) {
    uint32_t value = 0;
    // The supported-name check also writes the name's numeric value into `value`.
    const bool known = DEVDB_MANAGER::check_type_name_supported(kind, name, &value);
    DEVDB_REQUIRE(known, "description was not validated: unknown name \"" + devdb_text_cut(name) + "\"");
    return value;
}

uint32_t link_descriptor(const devdb::Option& o) {
    // An option with no link message gets descriptor 0.
    if (!o.has_link()) return 0;
    return devdb_link_descriptor(o.link().first_block(), o.link().further_blocks());
}

std::unique_ptr<DEVDB_OB_DATA> make_option(const devdb::Option& o) {
    const uint32_t type = value_of(DEVDB_ENUM_TYPE_OB_DATA, o.type());
    if (o.has_default_hex()) {
        // The hex default is expanded to the option's width in whole bytes, for example 16 bits to
        // 2 bytes and 17 bits to 3. Widening to 64 bits keeps the "+ 7" from wrapping for a bit
        // count near the 32-bit limit.
        const std::vector<uint8_t> bytes = devdb_hex_bytes(o.default_hex(), (uint64_t{o.bit_count()} + 7) / 8);
        return std::make_unique<DEVDB_OB_DATA>(type, o.bit_index(), o.word(), o.bit_count(), link_descriptor(o), bytes);
    }
    // Without hex text, the numeric default_bits is the default.
    return std::make_unique<DEVDB_OB_DATA>(type, o.bit_index(), o.word(), o.bit_count(), link_descriptor(o),
                                           o.default_bits());
}

DEVDB_FRAME_INFO make_frame(const devdb::Frame& f) {
    // The seventh frame word holds the subtype, with the padding-fill flag bit ORed in when
    // padding_fill is set.
    const uint32_t word7 = f.subtype() | (f.padding_fill() ? DEVDB_FRAME_PADDING_FILL_BIT : 0);
    // The word order is type value, spare word, header, core, check, padding and reserved sizes,
    // then word7. crc_with_header is passed separately as 1 or 0.
    return DEVDB_FRAME_INFO({value_of(DEVDB_ENUM_TYPE_FRAME, f.type()), f.spare_word(), f.header_size(), f.core_size(),
                             f.check_size(), f.padding_size(), f.reserved_size(), word7},
                            f.crc_with_header() ? 1 : 0);
}

std::unique_ptr<DEVDB_BLOCK_INFO> make_block(const devdb::Block& b) {
    // The block is created from its type value, settings flag, length, crc and init_one. Its
    // constants, dynamic values, frame and instructions are then added in message order.
    auto block = std::make_unique<DEVDB_BLOCK_INFO>(value_of(DEVDB_ENUM_TYPE_BLOCK, b.type()), b.settings(), b.length(),
                                                    b.crc(), b.init_one());
    for (const devdb::Constant& c : b.constant()) {
        block->add_constant(std::make_unique<DEVDB_CONST_DATA>(c.value(), c.offset(), c.name()));
    }
    for (const devdb::DynValue& v : b.dyn_value()) {
        auto value = std::make_unique<DEVDB_DYN_DATA>(value_of(DEVDB_ENUM_TYPE_DYN_DATA, v.type()), v.base_word(),
                                                      v.bit_offset(), v.bit_count(), v.mask(), v.column_first());
        // Options are attached while the dynamic value is still owned here, before it moves into
        // the block.
        for (const devdb::Option& o : v.option()) value->add_option(make_option(o));
        block->add_dyn_value(std::move(value));
    }
    if (b.has_frame()) block->set_frame_info(make_frame(b.frame()));
    for (const devdb::Instruction& i : b.instruction()) {
        block->add_instruction(std::make_unique<DEVDB_INSTRUCTION>(value_of(DEVDB_ENUM_TYPE_INSTRUCTION, i.type()),
                                                                   i.code(), i.double_header(), i.core_words(),
                                                                   i.core_zero(), i.padding_words(), i.padding_zero()));
    }
    return block;
}

std::unique_ptr<DEVDB_PARAMETER> make_parameter(const devdb::Parameter& p) {
    // The length starts as the count of plain values, grows to cover the highest element offset
    // plus one, and an explicit length overrides both. Example: values {2, 1} and an element at
    // offset 5 give 6; with length 4 set, the result is 4.
    uint32_t length = static_cast<uint32_t>(p.values_size());
    for (const devdb::Constant& e : p.element()) length = std::max(length, e.offset() + 1);
    if (p.has_length()) length = p.length();
    auto parameter = std::make_unique<DEVDB_PARAMETER>(value_of(DEVDB_ENUM_TYPE_PARAMETER, p.type()),
                                                       value_of(DEVDB_ENUM_TYPE_BLOCK, p.block()), length);
    // Plain values take element indexes 0, 1, ... in order, and carry no names.
    for (int i = 0; i < p.values_size(); ++i) parameter->add_element(p.values(i), static_cast<uint32_t>(i));
    // Named elements are added after the plain values, each at its own offset.
    for (const devdb::Constant& e : p.element()) parameter->add_element(e.value(), e.offset(), e.name());
    return parameter;
}

std::unique_ptr<DEVDB_ARG> make_argument(const devdb::Argument& a) {
    const uint32_t type = value_of(DEVDB_ENUM_TYPE_ARGUMENT, a.type());
    const uint32_t block = value_of(DEVDB_ENUM_TYPE_BLOCK, a.block());
    // Byte rows take precedence. When any row exists, each row string is copied byte by byte and
    // the values from devdb_argument_values are not used.
    if (a.byte_row_size() > 0) {
        std::vector<std::vector<uint8_t>> rows;
        rows.reserve(a.byte_row_size());
        for (const std::string& row : a.byte_row()) rows.emplace_back(row.begin(), row.end());
        return std::make_unique<DEVDB_ARG>(type, block, a.width(), rows);
    }
    return std::make_unique<DEVDB_ARG>(type, block, a.width(), devdb_argument_values(a));
}

void add_s4(DEVDB_DEVICE_INFO& device, const devdb::S4Lists& lists) {
    // The S4 table is sized to frame_count before any frame is installed.
    device.init_s4(lists.frame_count());
    for (const devdb::S4Frame& f : lists.frame()) {
        auto entry = std::make_unique<S4_SII>(f.dra_count());
        for (const devdb::S4Dra& d : f.dra()) {
            // Each DRA is opened before its bits are added, so a DRA listed without bits still
            // gets an empty list.
            entry->open_dra(d.index());
            for (const devdb::S4Bit& b : d.bit()) {
                auto bit = std::make_unique<S4_SII_BIT>(b.index());
                for (const devdb::S4Source& s : b.source()) {
                    bit->add_source(std::make_unique<S4_SI>(s.frame(), s.bit(), s.flag(), s.code()));
                }
                entry->add_bit(d.index(), std::move(bit));
            }
        }
        // The entry goes to the frame's own index, not to its position in the message.
        device.set_s4_frame(f.index(), std::move(entry));
    }
}

std::unique_ptr<DEVDB_DEVICE_INFO> make_device(const devdb::DeviceInfo& d, bool fake_s4) {
    // A device without a top device type gets 0.
    const uint32_t top = d.has_top_device_type() ? value_of(DEVDB_ENUM_TYPE_DEVICE, d.top_device_type()) : 0;
    auto device = std::make_unique<DEVDB_DEVICE_INFO>(value_of(DEVDB_ENUM_TYPE_FAMILY, d.family()),
                                                      value_of(DEVDB_ENUM_TYPE_DEVICE, d.device()), top);
    for (const devdb::Parameter& p : d.parameter()) device->add_parameter(make_parameter(p));
    for (const devdb::Argument& a : d.argument()) device->add_arg(make_argument(a));
    for (const devdb::Option& o : d.option()) device->add_option(make_option(o));
    // With fake_s4 the message's S4 lists are not built, even when present; the header says a
    // borrowed list is installed later.
    if (d.has_s4() && !fake_s4) add_s4(*device, d.s4());
    if (d.has_simplified_lutram()) {
        const devdb::SimplifiedLutram& lutram = d.simplified_lutram();
        // The column and row numbers are copied from the repeated fields into vectors.
        device->set_simplified_lutram({lutram.column().begin(), lutram.column().end()},
                                      {lutram.row().begin(), lutram.row().end()});
    }
    return device;
}

}  // namespace

std::unique_ptr<DEVDB_INFO> devdb_make_info(const devdb::Description& description, const std::string& source,
                                            bool fake_s4) {
    // The info records `source` as the name it was loaded from.
    auto info = std::make_unique<DEVDB_INFO>(source);
    // The family and device sections are each optional; a description with neither gives an info
    // holding only its source.
    if (description.has_info()) {
        const devdb::FamilyInfo& f = description.info();
        auto family =
            std::make_unique<DEVDB_FAMILY_INFO>(value_of(DEVDB_ENUM_TYPE_FAMILY, f.family()), f.config_width());
        for (const devdb::Block& b : f.block()) family->add_block(make_block(b));
        info->set_family_info(std::move(family));
    }
    if (description.has_device()) info->set_device_info(make_device(description.device(), fake_s4));
    return info;
}
