/*
 * Builds a devdb::Description protobuf message in memory through chained calls. DEVDB_BUILDER
 * fills the family info and device sections. The block, dynamic-value and S4-frame builders each
 * hold a pointer to the element that created them inside the builder's message, so they are usable
 * only while that builder lives. Nothing is checked while filling. problem runs devdb_validate on
 * the whole message. build and register_as refuse any message that validation faults; otherwise
 * build turns it into records, and register_as hands it to the data server under a name that the
 * returned DEVDB_REGISTRATION unregisters when destroyed.
 */
#include "platform/devdb/devdb_builder.h"

#include <google/protobuf/text_format.h>

#include "platform/devdb/devdb_convert.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_error.h"
#include "platform/devdb/devdb_validate.h"

namespace {

void fill_option(devdb::Option* o, const DEVDB_OPTION_SPEC& spec) {
    o->set_type(spec.type);
    o->set_bit_index(spec.bit_index);
    o->set_bit_count(spec.bit_count);
    // default_bits is written when it is nonzero or when no hex default is given. A hex default
    // with zero bits therefore leaves the numeric field absent instead of writing a zero beside
    // it.
    if (spec.default_hex.empty() || spec.default_bits != 0) o->set_default_bits(spec.default_bits);
    if (!spec.default_hex.empty()) o->set_default_hex(spec.default_hex);
    // A zero word and an all-zero link are left out of the message entirely.
    if (spec.word != 0) o->set_word(spec.word);
    if (spec.link_first_block != 0 || spec.link_further_blocks != 0) {
        o->mutable_link()->set_first_block(spec.link_first_block);
        o->mutable_link()->set_further_blocks(spec.link_further_blocks);
    }
}

// All three argument kinds share this header; each caller then adds values, runs or byte rows.
devdb::Argument* new_argument(devdb::Description& d, std::string_view type, std::string_view block, uint32_t width) {
    devdb::Argument* a = d.mutable_device()->add_argument();
    a->set_type(std::string(type));
    a->set_block(std::string(block));
    a->set_width(width);
    return a;
}

}  // namespace

// Each call appends one option to the dynamic value this builder points at, in call order.
DEVDB_DYN_BUILDER& DEVDB_DYN_BUILDER::option(const DEVDB_OPTION_SPEC& spec) {
    fill_option(m_value->add_option(), spec);
    return *this;
}

// The remaining spec members take their defaults, which fill_option then leaves absent when they
// are zero or empty.
DEVDB_DYN_BUILDER& DEVDB_DYN_BUILDER::option(std::string_view type, uint32_t bit_index, uint32_t bit_count,
                                             uint32_t default_bits) {
    return option(DEVDB_OPTION_SPEC{
        .type = std::string(type), .bit_index = bit_index, .bit_count = bit_count, .default_bits = default_bits});
}

// Each block flag setter overwrites the value from any earlier call.
DEVDB_BLOCK_BUILDER& DEVDB_BLOCK_BUILDER::crc(bool on) {
    m_block->set_crc(on);
    return *this;
}

DEVDB_BLOCK_BUILDER& DEVDB_BLOCK_BUILDER::init_one(bool on) {
    m_block->set_init_one(on);
    return *this;
}

DEVDB_BLOCK_BUILDER& DEVDB_BLOCK_BUILDER::constant(uint32_t value, uint32_t offset, std::string_view name) {
    devdb::Constant* c = m_block->add_constant();
    c->set_value(value);
    c->set_offset(offset);
    // An empty name leaves the field absent instead of storing an empty string.
    if (!name.empty()) c->set_name(std::string(name));
    return *this;
}

// The returned builder points at the new dynamic value, so options chained on it land there and
// not on the block.
DEVDB_DYN_BUILDER DEVDB_BLOCK_BUILDER::dyn_value(std::string_view type, uint32_t base_word, uint32_t bit_offset,
                                                 uint32_t bit_count, uint32_t mask, bool column_first) {
    devdb::DynValue* v = m_block->add_dyn_value();
    v->set_type(std::string(type));
    v->set_base_word(base_word);
    v->set_bit_offset(bit_offset);
    v->set_bit_count(bit_count);
    v->set_mask(mask);
    v->set_column_first(column_first);
    return DEVDB_DYN_BUILDER(v);
}

DEVDB_BLOCK_BUILDER& DEVDB_BLOCK_BUILDER::instruction(const DEVDB_INSTRUCTION_SPEC& spec) {
    devdb::Instruction* i = m_block->add_instruction();
    i->set_type(spec.type);
    i->set_code(spec.code);
    i->set_double_header(spec.double_header);
    i->set_core_words(spec.core_words);
    i->set_core_zero(spec.core_zero);
    i->set_padding_words(spec.padding_words);
    i->set_padding_zero(spec.padding_zero);
    return *this;
}

// A linear search by index keeps one entry per DRA index, so dra and bit calls with the same index
// share that entry. A new index is appended in call order.
devdb::S4Dra* DEVDB_S4_FRAME_BUILDER::find_or_add(uint32_t dra) {
    for (devdb::S4Dra& existing : *m_frame->mutable_dra()) {
        if (existing.index() == dra) return &existing;
    }
    devdb::S4Dra* added = m_frame->add_dra();
    added->set_index(dra);
    return added;
}

DEVDB_S4_FRAME_BUILDER& DEVDB_S4_FRAME_BUILDER::dra(uint32_t dra) {
    find_or_add(dra);
    return *this;
}

DEVDB_S4_FRAME_BUILDER& DEVDB_S4_FRAME_BUILDER::bit(uint32_t dra, uint32_t bit,
                                                    const std::vector<DEVDB_S4_SOURCE_SPEC>& sources) {
    // Each call appends a new bit entry, even for a bit index added before. The sources are copied
    // in the order given.
    devdb::S4Bit* b = find_or_add(dra)->add_bit();
    b->set_index(bit);
    for (const DEVDB_S4_SOURCE_SPEC& spec : sources) {
        devdb::S4Source* s = b->add_source();
        s->set_frame(spec.frame);
        s->set_bit(spec.bit);
        s->set_flag(spec.flag);
        s->set_code(spec.code);
    }
    return *this;
}

DEVDB_REGISTRATION::~DEVDB_REGISTRATION() {
    // An empty name skips the unregister call.
    if (!m_name.empty()) DEVDB_DATA_SERVER::unregister(m_name);
}

// Sets the family name and configuration width; a second call overwrites both.
DEVDB_BUILDER& DEVDB_BUILDER::family(std::string_view family, uint32_t config_width) {
    m_description.mutable_info()->set_family(std::string(family));
    m_description.mutable_info()->set_config_width(config_width);
    return *this;
}

// A settings block sets only the settings flag and length. data_block adds a frame instead, and
// element_block sets neither, which is what tells the three kinds apart in the message.
DEVDB_BLOCK_BUILDER DEVDB_BUILDER::settings_block(std::string_view type, uint32_t length) {
    devdb::Block* b = m_description.mutable_info()->add_block();
    b->set_type(std::string(type));
    b->set_settings(true);
    b->set_length(length);
    return DEVDB_BLOCK_BUILDER(b);
}

DEVDB_BLOCK_BUILDER DEVDB_BUILDER::data_block(std::string_view type, const DEVDB_FRAME_SPEC& frame) {
    devdb::Block* b = m_description.mutable_info()->add_block();
    b->set_type(std::string(type));
    devdb::Frame* f = b->mutable_frame();
    f->set_type(frame.type);
    f->set_spare_word(frame.spare_word);
    f->set_header_size(frame.header_size);
    f->set_core_size(frame.core_size);
    f->set_check_size(frame.check_size);
    f->set_padding_size(frame.padding_size);
    f->set_reserved_size(frame.reserved_size);
    f->set_subtype(frame.subtype);
    f->set_padding_fill(frame.padding_fill);
    f->set_crc_with_header(frame.crc_with_header);
    return DEVDB_BLOCK_BUILDER(b);
}

DEVDB_BLOCK_BUILDER DEVDB_BUILDER::element_block(std::string_view type) {
    devdb::Block* b = m_description.mutable_info()->add_block();
    b->set_type(std::string(type));
    return DEVDB_BLOCK_BUILDER(b);
}

// Repeated calls overwrite the family and device names, whereas the parameter, argument and option
// calls append.
DEVDB_BUILDER& DEVDB_BUILDER::device(std::string_view family, std::string_view device) {
    m_description.mutable_device()->set_family(std::string(family));
    m_description.mutable_device()->set_device(std::string(device));
    return *this;
}

DEVDB_BUILDER& DEVDB_BUILDER::top_device_type(std::string_view device) {
    m_description.mutable_device()->set_top_device_type(std::string(device));
    return *this;
}

// This form stores plain values. The overload below stores a length and named elements instead.
DEVDB_BUILDER& DEVDB_BUILDER::parameter(std::string_view type, std::string_view block,
                                        const std::vector<uint32_t>& values) {
    devdb::Parameter* p = m_description.mutable_device()->add_parameter();
    p->set_type(std::string(type));
    p->set_block(std::string(block));
    for (const uint32_t value : values) p->add_values(value);
    return *this;
}

DEVDB_BUILDER& DEVDB_BUILDER::parameter(std::string_view type, std::string_view block, uint32_t length,
                                        const std::vector<DEVDB_ELEMENT_SPEC>& elements) {
    devdb::Parameter* p = m_description.mutable_device()->add_parameter();
    p->set_type(std::string(type));
    p->set_block(std::string(block));
    p->set_length(length);
    for (const DEVDB_ELEMENT_SPEC& spec : elements) {
        devdb::Constant* e = p->add_element();
        e->set_value(spec.value);
        e->set_offset(spec.offset);
        // As with constants, an empty name leaves the element's name field absent.
        if (!spec.name.empty()) e->set_name(spec.name);
    }
    return *this;
}

DEVDB_BUILDER& DEVDB_BUILDER::argument(std::string_view type, std::string_view block, uint32_t width,
                                       const std::vector<uint32_t>& values) {
    devdb::Argument* a = new_argument(m_description, type, block, width);
    for (const uint32_t value : values) a->add_values(value);
    return *this;
}

// Runs are stored as start, step and count, not expanded into values.
DEVDB_BUILDER& DEVDB_BUILDER::run_argument(std::string_view type, std::string_view block, uint32_t width,
                                           const std::vector<DEVDB_RUN_SPEC>& runs) {
    devdb::Argument* a = new_argument(m_description, type, block, width);
    for (const DEVDB_RUN_SPEC& spec : runs) {
        devdb::Run* r = a->add_run();
        r->set_start(spec.start);
        r->set_step(spec.step);
        r->set_count(spec.count);
    }
    return *this;
}

DEVDB_BUILDER& DEVDB_BUILDER::byte_argument(std::string_view type, std::string_view block, uint32_t width,
                                            const std::vector<std::vector<uint8_t>>& rows) {
    devdb::Argument* a = new_argument(m_description, type, block, width);
    // Each row becomes a byte string of the same length, copied byte for byte.
    for (const std::vector<uint8_t>& row : rows) a->add_byte_row(std::string(row.begin(), row.end()));
    return *this;
}

DEVDB_BUILDER& DEVDB_BUILDER::device_option(const DEVDB_OPTION_SPEC& spec) {
    fill_option(m_description.mutable_device()->add_option(), spec);
    return *this;
}

// mutable_s4 creates the S4 section on first use, so s4 and s4_frame can come in either order.
DEVDB_BUILDER& DEVDB_BUILDER::s4(uint32_t frame_count) {
    m_description.mutable_device()->mutable_s4()->set_frame_count(frame_count);
    return *this;
}

// Frames are appended with the index given; nothing here stops two frames from sharing an index.
DEVDB_S4_FRAME_BUILDER DEVDB_BUILDER::s4_frame(uint32_t frame, uint32_t dra_count) {
    devdb::S4Frame* f = m_description.mutable_device()->mutable_s4()->add_frame();
    f->set_index(frame);
    f->set_dra_count(dra_count);
    return DEVDB_S4_FRAME_BUILDER(f);
}

// Columns and rows are appended, so repeated calls extend both lists.
DEVDB_BUILDER& DEVDB_BUILDER::simplified_lutram(const std::vector<uint32_t>& columns,
                                                const std::vector<uint32_t>& rows) {
    devdb::SimplifiedLutram* lutram = m_description.mutable_device()->mutable_simplified_lutram();
    for (const uint32_t column : columns) lutram->add_column(column);
    for (const uint32_t row : rows) lutram->add_row(row);
    return *this;
}

std::string DEVDB_BUILDER::text() const {
    std::string out;
    // Renders the message as it stands now in protobuf text format.
    google::protobuf::TextFormat::PrintToString(m_description, &out);
    return out;
}

std::optional<std::string> DEVDB_BUILDER::problem() const {
    // A null second argument runs the checks on the message alone; only the reason of the reported
    // problem is returned.
    if (const auto found = devdb_validate(m_description, nullptr)) return found->reason;
    return std::nullopt;
}

std::unique_ptr<DEVDB_INFO> DEVDB_BUILDER::build(bool fake_s4) const {
    const auto reason = problem();
    // *reason is evaluated only when the check fails, because the wrapped require macro builds its
    // text only then; an empty optional is never dereferenced.
    DEVDB_REQUIRE(!reason, *reason);
    return devdb_make_info(m_description, {}, fake_s4);
}

DEVDB_REGISTRATION DEVDB_BUILDER::register_as(std::string name) const {
    const auto reason = problem();
    DEVDB_REQUIRE(!reason, *reason);
    // Registration happens only after validation passes. Keep the returned object alive for as
    // long as the description must stay registered, since its destructor unregisters the name.
    DEVDB_DATA_SERVER::register_description(name, m_description);
    return DEVDB_REGISTRATION(std::move(name));
}
