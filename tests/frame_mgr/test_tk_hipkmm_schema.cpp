// The programming-sequence schema as the Protocol Buffers runtime registers it: hosts
// build their messages with these classes (installed with the library, from the same
// schema), so names, numbers, labels and types must match field for field.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "orbex/frame_mgr/programming_sequence.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;

// The test compares the registered descriptors against a table written out by hand, so any change
// to the schema's names, numbers, labels or types must be made in both places.
TEST(ProgrammingSequence, RegisteredSchema) {
    // Registered under the schema's bare file name, the name of the installed copy.
    const google::protobuf::FileDescriptor* schema =
        DescriptorPool::generated_pool()->FindFileByName("programming_sequence.proto");
    // ASSERT stops the test here when the file is not registered, because every later check reads
    // from descriptors taken from it.
    ASSERT_NE(schema, nullptr);
    const Descriptor* top = PB::BLOCKS_PROGRAMMING_SEQUENCE::descriptor();
    ASSERT_NE(top, nullptr);
    // This ties the generated top-level class to the file found by name, so a class built from
    // some other file with the same message fails here.
    EXPECT_EQ(top->file(), schema);
    EXPECT_EQ(schema->name(), "programming_sequence.proto");
    EXPECT_EQ(schema->package(), "PB");
    EXPECT_EQ(top->full_name(), "PB.BLOCKS_PROGRAMMING_SEQUENCE");
    EXPECT_EQ(DescriptorPool::generated_pool()->FindMessageTypeByName("PB.BLOCKS_PROGRAMMING_SEQUENCE"), top);
    EXPECT_EQ(top->file()->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2);
    // Counting top-level messages, enums and imports catches any type added at file level that the
    // field table below would not cover.
    EXPECT_EQ(top->file()->message_type_count(), 1);
    EXPECT_EQ(top->file()->enum_type_count(), 0);
    EXPECT_EQ(top->file()->dependency_count(), 0);

    // The nested messages in declaration order, and the generated class of each.
    const std::vector<std::pair<std::string, const Descriptor*>> nested = {
        {"PB.BLOCKS_PROGRAMMING_SEQUENCE.BLOCK_ADDRESS_SECTION",
         PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK_ADDRESS_SECTION::descriptor()},
        {"PB.BLOCKS_PROGRAMMING_SEQUENCE.BLOCK_SECTIONS", PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK_SECTIONS::descriptor()},
        {"PB.BLOCKS_PROGRAMMING_SEQUENCE.BLOCK", PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK::descriptor()},
    };
    // ASSERT is needed because the loop reads nested_type(i) for i up to 2, which would go past
    // the list if fewer than three were declared.
    ASSERT_EQ(top->nested_type_count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(top->nested_type(i)->full_name(), nested[i].first);
        EXPECT_EQ(top->nested_type(i), nested[i].second);
        // A host looking the messages up by name finds the same classes.
        EXPECT_EQ(DescriptorPool::generated_pool()->FindMessageTypeByName(nested[i].first), nested[i].second);
    }

    // One expected field: the message that owns it, its number, label and type, the message type
    // for message fields (null for scalars) and its name.
    struct FIELD {
        const Descriptor* message;
        int number;
        FieldDescriptor::Label label;
        FieldDescriptor::Type type;
        const Descriptor* message_type;
        std::string name;
    };
    const Descriptor* address = nested[0].second;
    const Descriptor* sections = nested[1].second;
    const Descriptor* block = nested[2].second;
    const FIELD fields[] = {
        {top, 1, FieldDescriptor::LABEL_REPEATED, FieldDescriptor::TYPE_MESSAGE, block, "block"},
        {address, 1, FieldDescriptor::LABEL_REQUIRED, FieldDescriptor::TYPE_INT32, nullptr, "start_address"},
        {address, 2, FieldDescriptor::LABEL_REQUIRED, FieldDescriptor::TYPE_INT32, nullptr, "data_length"},
        {address, 3, FieldDescriptor::LABEL_REQUIRED, FieldDescriptor::TYPE_INT32, nullptr, "programming_sequence"},
        {sections, 1, FieldDescriptor::LABEL_REQUIRED, FieldDescriptor::TYPE_STRING, nullptr, "section_type"},
        {sections, 2, FieldDescriptor::LABEL_REPEATED, FieldDescriptor::TYPE_MESSAGE, address, "block_address_section"},
        {block, 1, FieldDescriptor::LABEL_REQUIRED, FieldDescriptor::TYPE_STRING, nullptr, "block_name"},
        {block, 2, FieldDescriptor::LABEL_REPEATED, FieldDescriptor::TYPE_MESSAGE, sections, "block_sections"},
    };
    // Counting the table's rows for each message catches extra fields in the schema, which the
    // lookup loop alone would miss; for example, address has three rows, so its field_count must
    // be 3.
    for (const Descriptor* message : {top, address, sections, block}) {
        int count = 0;
        for (const FIELD& f : fields) count += f.message == message;
        EXPECT_EQ(message->field_count(), count) << message->full_name();
    }
    for (const FIELD& f : fields) {
        SCOPED_TRACE(f.message->full_name() + "." + f.name);
        // Fields are found by number, the key on the wire, and then the name is compared, so a
        // renumbered or renamed field fails one of the two checks.
        const FieldDescriptor* field = f.message->FindFieldByNumber(f.number);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->name(), f.name);
        EXPECT_EQ(field->label(), f.label);
        EXPECT_EQ(field->type(), f.type);
        EXPECT_EQ(field->message_type(), f.message_type);
        // An explicit default in the schema would show up here, and the table expects no field to
        // have one.
        EXPECT_FALSE(field->has_default_value());
    }
}

}  // namespace
