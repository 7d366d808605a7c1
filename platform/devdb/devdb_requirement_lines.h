// Line numbers of a description file's records, for messages that point into the file.
// A description registered in memory has no lines: every look-up then answers 0.
#pragma once

#include <google/protobuf/text_format.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/devdb/devdb.pb.h"

class DEVDB_REQ_LINES {
public:
    // Reads and parses `file` when it is a readable description file; otherwise (or when
    // it does not parse) every look-up answers 0.
    void read(const std::string& file);

    // 1-based lines of the device section's parameter and argument entries, of the family
    // section's block records and of a block's frame record and instructions.
    uint32_t parameter(uint32_t index) const;
    uint32_t argument(uint32_t index) const;
    uint32_t device_option(uint32_t index) const;
    uint32_t block(uint32_t index) const;
    uint32_t frame(uint32_t block_index) const;
    uint32_t instruction(uint32_t block_index, uint32_t index) const;

private:
    uint32_t entry_line(const char* section, const char* field, int index) const;
    uint32_t nested_line(uint32_t block_index, const char* field, int index) const;

    std::shared_ptr<google::protobuf::TextFormat::ParseInfoTree> m_tree;
};
