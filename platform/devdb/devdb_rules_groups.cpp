// The sector groups' rules of their own: the spare IP rows and post-action payload of a
// CRAM sector, the S4 frame-size codes' room, the NOP CNOC rows, the descriptor heads and
// the size of a stream record's header, and the ERAM command templates' room.
#include "platform/devdb/devdb_rules_groups.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;

// A group's two DC threads read NOP_CNOC_ADDRESSES rows 1 and 2.
constexpr size_t NOP_CNOC_THREAD_ROWS = DEVDB_TK_DC_THREADS + 1;

// The descriptor action and the DC thread headers that a group writes in the room of its
// SECTOR_GROUP_HALF, SECTOR_GROUP_ACTION and ACTION_HDR copies.
constexpr uint32_t DESCRIPTOR_HEAD_BYTES =
    DEVDB_GROUP_DESCRIPTOR_HEAD_BYTES + DEVDB_TK_DC_THREADS * DEVDB_GROUP_THREAD_HEAD_BYTES;

// The spare rows make whole IP rows: one at least, two for the algorithm that spares two.
class GROUP_SPARE_ROWS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "spare rows totalling at least one IP row (BROW_FRAME_SIZE of SECTOR_ARRAY), exactly two IP rows "
               "for CRAM_ALGO 5";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        if (arg.get_row_count() == 0) return devdb_table_text(arg);
        const DEVDB_REQ_BLOCK* sectors = judge.scene.top != nullptr ? judge.scene.top->first("SECTOR_ARRAY") : nullptr;
        const UINT_TABLE ip_row(sectors != nullptr ? sectors->arg(DEVDB_ARGUMENT_BROW_FRAME_SIZE) : nullptr);
        if (ip_row.rows.empty() || ip_row.width == 0 || ip_row.rows[0][0] == 0) return std::nullopt;
        const uint32_t ip_rows = DEVDB_MANAGER::get_total_spare_rows(&arg) / ip_row.rows[0][0];
        if (ip_rows == 0) return fmt::format("has spare rows making no IP row of {} frames", ip_row.rows[0][0]);
        if (devdb_first_of(judge.block, DEVDB_PARAMETER_CRAM_ALGO) == DEVDB_CRAM_ALGO_TWO_SPARE_ROWS && ip_rows != 2) {
            return fmt::format("has spare rows making {} IP rows", ip_rows);
        }
        return std::nullopt;
    }
};

// The DC parameter record holds the sector's S4 frame-size codes after its fixed fields.
class GROUP_S4_FS_ROOM final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format(
            "its values, two four-bit codes to a byte, within the DC parameter record (the top description's "
            "DC_THREAD_PARAMS bytes) after its first {} bytes",
            DEVDB_DC_S4_FS_OFFSET);
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const DEVDB_REQ_DESCRIPTION* top = judge.scene.top;
        const DEVDB_REQ_BLOCK* params = top != nullptr ? top->first("DC_THREAD_PARAMS") : nullptr;
        if (params == nullptr || !params->record->is_settings()) return std::nullopt;
        const UINT_TABLE table(&arg);
        const uint64_t values = uint64_t{table.rows.size()} * table.width;
        const uint64_t needed = DEVDB_DC_S4_FS_OFFSET + devdb_s4_fs_code_bytes(values);
        const uint32_t record = devdb_settings_bytes(*top, *params->record);
        if (needed <= record) return std::nullopt;
        return fmt::format("has {} values, {} bytes from byte {} of a DC parameter record of {} bytes", values,
                           devdb_s4_fs_code_bytes(values), DEVDB_DC_S4_FS_OFFSET, record);
    }
};

// DRAS element 1 gives the post-action payload in bits: whole 32-bit words of it.
class GROUP_DR1_WHOLE_WORDS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "element 1 / 8 a multiple of 4 (whole words of post-action payload)"; }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE&) const override {
        const std::vector<uint32_t> values = devdb_param_values(param);
        if (values.size() < 2 || (values[1] / 8) % 4 == 0) return std::nullopt;
        return fmt::format("has element 1 = {}", values[1]);
    }
};

// In 4-CNOC mode every NOP goes to row 0, and the group takes no more rows; otherwise DC
// thread t reads row t + 1 (the IO firmware groups row 0).
class GROUP_NOP_CNOC_ROWS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "exactly one row when qb_4cnoc is 1 (every NOP goes to row 0), otherwise at least 3 rows (DC thread "
               "t reads row t + 1)";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const size_t rows = UINT_TABLE(&arg).rows.size();
        const bool holds = judge.scene.options->qb_4cnoc == 1 ? rows == 1 : rows >= NOP_CNOC_THREAD_ROWS;
        if (holds) return std::nullopt;
        return devdb_table_text(arg);
    }
};

// The group sizes its descriptor by SECTOR_GROUP_HALF (twice), SECTOR_GROUP_ACTION and
// ACTION_HDR, and writes the descriptor action and the DC thread headers in that room.
class GROUP_DESCRIPTOR_HEADS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format(
            "2 x its bytes + SECTOR_GROUP_ACTION's + ACTION_HDR's at least {} bytes (the descriptor action "
            "and the two DC thread headers the group writes in that room)",
            DESCRIPTOR_HEAD_BYTES);
    }
    PROBLEM settings(uint32_t bytes, const DEVDB_REQ_DESCRIPTION& description) const override {
        uint64_t others[2] = {};
        const char* const names[2] = {"SECTOR_GROUP_ACTION", "ACTION_HDR"};
        for (size_t i = 0; i < 2; ++i) {
            const DEVDB_REQ_BLOCK* other = description.first(names[i]);
            if (other == nullptr || !other->record->is_settings()) return std::nullopt;
            others[i] = devdb_settings_bytes(description, *other->record);
        }
        const uint64_t room = devdb_group_head_room(bytes, others[0], others[1]);
        if (room >= DESCRIPTOR_HEAD_BYTES) return std::nullopt;
        return fmt::format("has {} bytes, so the descriptor heads get {} bytes", bytes, room);
    }
};

// A compressed stream sizes its room by its record header, the whole COMP_FRAME_HDR block.
class GROUP_RECORD_HEADER_BYTES final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format("at most {} bytes (a DC thread's stream keeps room for five record headers per frame)",
                           DEVDB_PACKET_HEADER_MAX_BYTES);
    }
    PROBLEM settings(uint32_t bytes, const DEVDB_REQ_DESCRIPTION&) const override {
        if (bytes <= DEVDB_PACKET_HEADER_MAX_BYTES) return std::nullopt;
        return fmt::format("has {} bytes", bytes);
    }
};

// An ERAM command template carries the ERAM_HEADER block's whole image after its CNT
// header.
class GROUP_ERAM_TEMPLATE_ROOM final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format("at most {} bytes (an ERAM command template carries its bytes after the CNT header)",
                           DEVDB_ERAM_TEMPLATE_HEADER_BYTES);
    }
    PROBLEM settings(uint32_t bytes, const DEVDB_REQ_DESCRIPTION&) const override {
        if (bytes <= DEVDB_ERAM_TEMPLATE_HEADER_BYTES) return std::nullopt;
        return fmt::format("has {} bytes", bytes);
    }
};

const GROUP_SPARE_ROWS group_spare_rows{};
const GROUP_S4_FS_ROOM group_s4_fs_room{};
const GROUP_DR1_WHOLE_WORDS group_dr1_whole_words{};
const GROUP_NOP_CNOC_ROWS group_nop_cnoc_rows{};
const GROUP_DESCRIPTOR_HEADS group_descriptor_heads{};
const GROUP_RECORD_HEADER_BYTES group_record_header_bytes{};
const GROUP_ERAM_TEMPLATE_ROOM group_eram_template_room{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_SPARE_ROWS = group_spare_rows;
const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_S4_FS_ROOM = group_s4_fs_room;
const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_DR1_WHOLE_WORDS = group_dr1_whole_words;
const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_NOP_CNOC_ROWS = group_nop_cnoc_rows;
const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_DESCRIPTOR_HEADS = group_descriptor_heads;
const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_RECORD_HEADER_BYTES = group_record_header_bytes;
const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_ERAM_TEMPLATE_ROOM = group_eram_template_room;
