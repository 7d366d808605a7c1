/*
 * Finds the 1-based line of each record in a description text file so that findings can point into
 * it. The file is parsed a second time as a text-format Description, with the protobuf parser
 * writing a location tree. read must run before any look-up. It keeps the tree only when the file
 * is a regular file within DEVDB_MAX_FILE_BYTES and parses. entry_line looks up a field one level
 * down in a top-level section, and nested_line looks one level further, through info and block[i].
 * The public accessors only fix the section, the field and the index for these two.
 */
#include "platform/devdb/devdb_requirement_lines.h"

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/devdb/devdb_limits.h"

namespace {

using TREE = google::protobuf::TextFormat::ParseInfoTree;

const google::protobuf::FieldDescriptor* field_of(const google::protobuf::Descriptor* message, const char* name) {
    return message->FindFieldByName(name);
}

// The parser's lines are 0-based and -1 when the field was not seen.
uint32_t one_based(int line) {
    return line >= 0 ? static_cast<uint32_t>(line) + 1 : 0;
}

}  // namespace

void DEVDB_REQ_LINES::read(const std::string& file) {
    // Resetting first means a later read that fails leaves no lines from the file read before it.
    m_tree.reset();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return;
    const uintmax_t size = std::filesystem::file_size(file, error);
    // A size that cannot be read, or one over the limit, returns with no tree, so every look-up
    // answers 0.
    if (error || size > DEVDB_MAX_FILE_BYTES) return;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto tree = std::make_shared<TREE>();
    devdb::Description message;
    google::protobuf::TextFormat::Parser parser;
    parser.WriteLocationsTo(tree.get());
    google::protobuf::io::ArrayInputStream input(text.data(), static_cast<int>(text.size()));
    // A file the loader took parses; one changed since gives no lines rather than wrong ones.
    if (parser.Parse(&input, &message)) m_tree = std::move(tree);
}

uint32_t DEVDB_REQ_LINES::entry_line(const char* section, const char* field, int index) const {
    if (!m_tree) return 0;
    const google::protobuf::Descriptor* top = devdb::Description::descriptor();
    const google::protobuf::FieldDescriptor* section_field = field_of(top, section);
    // The index -1 asks for the single, non-repeated section message; the result is null when the
    // file never opened that section.
    const TREE* nested = m_tree->GetTreeForNested(section_field, -1);
    if (nested == nullptr) return 0;
    return one_based(nested->GetLocation(field_of(section_field->message_type(), field), index).line);
}

uint32_t DEVDB_REQ_LINES::nested_line(uint32_t block_index, const char* field, int index) const {
    if (!m_tree) return 0;
    const google::protobuf::FieldDescriptor* info = field_of(devdb::Description::descriptor(), "info");
    const TREE* family = m_tree->GetTreeForNested(info, -1);
    if (family == nullptr) return 0;
    const google::protobuf::FieldDescriptor* block = field_of(info->message_type(), "block");
    // block is repeated, so block_index selects the record. An index past the records in the file
    // gives null and then 0.
    const TREE* record = family->GetTreeForNested(block, static_cast<int>(block_index));
    if (record == nullptr) return 0;
    return one_based(record->GetLocation(field_of(block->message_type(), field), index).line);
}

uint32_t DEVDB_REQ_LINES::parameter(uint32_t index) const {
    return entry_line("device", "parameter", static_cast<int>(index));
}

uint32_t DEVDB_REQ_LINES::argument(uint32_t index) const {
    return entry_line("device", "argument", static_cast<int>(index));
}

uint32_t DEVDB_REQ_LINES::device_option(uint32_t index) const {
    return entry_line("device", "option", static_cast<int>(index));
}

uint32_t DEVDB_REQ_LINES::block(uint32_t index) const {
    return entry_line("info", "block", static_cast<int>(index));
}

uint32_t DEVDB_REQ_LINES::frame(uint32_t block_index) const {
    // frame is a single record in the block, so the location is asked for with index -1 rather
    // than a position.
    return nested_line(block_index, "frame", -1);
}

uint32_t DEVDB_REQ_LINES::instruction(uint32_t block_index, uint32_t index) const {
    return nested_line(block_index, "instruction", static_cast<int>(index));
}
