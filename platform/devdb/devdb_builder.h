// Descriptions built in memory, for tests: the builder fills the same schema message
// that a description file parses into, so `build()` runs the file's checks and makes
// the file's records.
//
//   DEVDB_BUILDER b;
//   b.family("TALVIK", 32);
//   b.settings_block("OPTION_BITS", 2).crc()
//       .dyn_value("OPTION_BITS", 0, 0, 64, 0xFFFFFFFF)
//       .option("JTAG_ID", 0, 32, 0x0A5B1C0D)
//       .option({.type = "POF_LENGTH", .bit_index = 32, .bit_count = 16, .link_first_block = 3});
//   b.data_block("CNT_FW", {.type = "TK_EXT_FILE"});
//   b.device("TALVIK", "TK_MINICHIP").parameter("ARRAY_COUNT", "SECTOR_ARRAY", {2, 1});
//   std::unique_ptr<DEVDB_INFO> info = b.build();
//
// Sub-builders point into their builder's message: use them while the builder lives.
// `build()` and `register_as()` report a description that breaks a limit as an internal
// error whose text is the loader's reason; `problem()` returns that reason instead.
// Records the loader would reject are made with the record constructors directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devdb/devdb.pb.h"
#include "platform/devdb/devdb_info.h"

struct DEVDB_FRAME_SPEC {
    std::string type;  // DEVDB_FRAME_TYPE name
    uint32_t header_size = 0;
    uint32_t core_size = 0;
    uint32_t check_size = 0;
    uint32_t padding_size = 0;
    uint32_t reserved_size = 0;
    uint32_t subtype = 0;  // 31 bits
    bool padding_fill = false;
    bool crc_with_header = false;
    uint32_t spare_word = 0;
};

struct DEVDB_INSTRUCTION_SPEC {
    std::string type;  // DEVDB_INSTRUCTION_TYPE name
    uint32_t code = 0;
    uint32_t core_words = 0;
    int32_t padding_words = 0;  // negative: computed by the frame manager
    bool double_header = false;
    bool core_zero = false;
    bool padding_zero = false;
};

struct DEVDB_OPTION_SPEC {
    std::string type;  // DEVDB_OB_TYPE name
    uint32_t bit_index = 0;
    uint32_t bit_count = 1;
    uint32_t default_bits = 0;
    std::string default_hex{};  // the default as hexadecimal text; empty: default_bits
    uint32_t word = 0;
    uint32_t link_first_block = 0;  // 0: not linked
    uint32_t link_further_blocks = 0;
};

struct DEVDB_ELEMENT_SPEC {
    uint32_t value = 0;
    uint32_t offset = 0;  // element index
    std::string name;
};

struct DEVDB_RUN_SPEC {
    uint32_t start = 0;
    int64_t step = 1;
    uint32_t count = 0;
};

struct DEVDB_S4_SOURCE_SPEC {
    uint32_t frame = 0;
    uint32_t bit = 0;
    bool flag = false;
    uint32_t code = 0;
};

class DEVDB_DYN_BUILDER {
public:
    explicit DEVDB_DYN_BUILDER(devdb::DynValue* value) : m_value(value) {}
    DEVDB_DYN_BUILDER& option(const DEVDB_OPTION_SPEC& spec);
    DEVDB_DYN_BUILDER& option(std::string_view type, uint32_t bit_index, uint32_t bit_count, uint32_t default_bits = 0);
    devdb::DynValue& message() { return *m_value; }

private:
    devdb::DynValue* m_value;
};

class DEVDB_BLOCK_BUILDER {
public:
    explicit DEVDB_BLOCK_BUILDER(devdb::Block* block) : m_block(block) {}
    DEVDB_BLOCK_BUILDER& crc(bool on = true);
    DEVDB_BLOCK_BUILDER& init_one(bool on = true);
    DEVDB_BLOCK_BUILDER& constant(uint32_t value, uint32_t offset, std::string_view name = {});
    // A new dynamic value of this block; add its options through the returned builder.
    DEVDB_DYN_BUILDER dyn_value(std::string_view type, uint32_t base_word, uint32_t bit_offset, uint32_t bit_count,
                                uint32_t mask, bool column_first = false);
    DEVDB_BLOCK_BUILDER& instruction(const DEVDB_INSTRUCTION_SPEC& spec);
    devdb::Block& message() { return *m_block; }

private:
    devdb::Block* m_block;
};

class DEVDB_S4_FRAME_BUILDER {
public:
    explicit DEVDB_S4_FRAME_BUILDER(devdb::S4Frame* frame) : m_frame(frame) {}
    // DRA `dra` gets a list (empty until bits are added). DRAs are added in ascending order.
    DEVDB_S4_FRAME_BUILDER& dra(uint32_t dra);
    // Appends a bit with its sources to DRA `dra`'s list, opening the list when needed.
    DEVDB_S4_FRAME_BUILDER& bit(uint32_t dra, uint32_t bit, const std::vector<DEVDB_S4_SOURCE_SPEC>& sources);
    devdb::S4Frame& message() { return *m_frame; }

private:
    devdb::S4Dra* find_or_add(uint32_t dra);
    devdb::S4Frame* m_frame;
};

// Keeps a built description loadable by name; unregisters it when destroyed.
class DEVDB_REGISTRATION {
public:
    explicit DEVDB_REGISTRATION(std::string name) : m_name(std::move(name)) {}
    DEVDB_REGISTRATION(DEVDB_REGISTRATION&& other) noexcept : m_name(std::move(other.m_name)) { other.m_name.clear(); }
    DEVDB_REGISTRATION& operator=(DEVDB_REGISTRATION&&) = delete;
    DEVDB_REGISTRATION(const DEVDB_REGISTRATION&) = delete;
    DEVDB_REGISTRATION& operator=(const DEVDB_REGISTRATION&) = delete;
    ~DEVDB_REGISTRATION();
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

class DEVDB_BUILDER {
public:
    // Family section.
    DEVDB_BUILDER& family(std::string_view family, uint32_t config_width = 32);
    DEVDB_BLOCK_BUILDER settings_block(std::string_view type, uint32_t length);
    DEVDB_BLOCK_BUILDER data_block(std::string_view type, const DEVDB_FRAME_SPEC& frame);
    DEVDB_BLOCK_BUILDER element_block(std::string_view type);

    // Device section.
    DEVDB_BUILDER& device(std::string_view family, std::string_view device);
    DEVDB_BUILDER& top_device_type(std::string_view device);
    // Elements 0, 1, ... with these values and no names.
    DEVDB_BUILDER& parameter(std::string_view type, std::string_view block, const std::vector<uint32_t>& values);
    DEVDB_BUILDER& parameter(std::string_view type, std::string_view block, uint32_t length,
                             const std::vector<DEVDB_ELEMENT_SPEC>& elements);
    DEVDB_BUILDER& argument(std::string_view type, std::string_view block, uint32_t width,
                            const std::vector<uint32_t>& values);
    DEVDB_BUILDER& run_argument(std::string_view type, std::string_view block, uint32_t width,
                                const std::vector<DEVDB_RUN_SPEC>& runs);
    DEVDB_BUILDER& byte_argument(std::string_view type, std::string_view block, uint32_t width,
                                 const std::vector<std::vector<uint8_t>>& rows);
    DEVDB_BUILDER& device_option(const DEVDB_OPTION_SPEC& spec);
    DEVDB_BUILDER& s4(uint32_t frame_count);
    // The S4 entry of SOF frame `frame`; frames are added in ascending order.
    DEVDB_S4_FRAME_BUILDER s4_frame(uint32_t frame, uint32_t dra_count);
    DEVDB_BUILDER& simplified_lutram(const std::vector<uint32_t>& columns, const std::vector<uint32_t>& rows);

    // The message itself, for anything the calls above do not reach.
    devdb::Description& message() { return m_description; }
    const devdb::Description& message() const { return m_description; }
    // The description in file form.
    std::string text() const;
    // The loader's reason for rejecting the description, or nothing when it is valid.
    std::optional<std::string> problem() const;
    // Fresh records of the description (see the loaders for `fake_s4`).
    std::unique_ptr<DEVDB_INFO> build(bool fake_s4 = false) const;
    // Makes the description loadable under `name` while the handle lives.
    DEVDB_REGISTRATION register_as(std::string name) const;

private:
    devdb::Description m_description;
};
