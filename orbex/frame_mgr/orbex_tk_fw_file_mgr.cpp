/*
 * Reads each firmware file a block names into address-tagged records, lays them out in a
 * zero-filled image and hands that image to partial_process for framing. process walks the file
 * list, resetting the per-file state with begin_file and picking a reader by extension. The
 * readers feed add_fw_block, which collects every record's bytes in one buffer and remembers the
 * last record read. build_fw_image sizes the image by that last record, checks it against the
 * payload size from fw_layout before allocating, and then copies the records in address order;
 * frames read the image through copy_from_image.
 */
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/orbex_mgr_param.h"
#include "platform/base/fio.h"

namespace {

constexpr uint32_t TWO_WINDOWS_FRAME_SIZE = 2048;
// Payload offset 0 of the upper window's frames lies at this image address less the
// lower window's 256 frames.
constexpr uint64_t TWO_WINDOWS_DATA_BIAS = 0x4F80000;
constexpr uint32_t DEFAULT_FRAME_SIZE = 2052;

// Lengths are compared first, so "HEX" matches "hex" but "hexx" does not.
bool same_text_any_case(const std::string& a, const char* b) {
    const size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

ORBEX_TK_FW_FILE_MGR::~ORBEX_TK_FW_FILE_MGR() = default;

bool ORBEX_TK_FW_FILE_MGR::init_frame_mgr() {
    ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULL);
    const FRAME_INFO* info = m_parent->frame_info();
    ORBEX_CHECK(info != nullptr);
    m_mode = info->frame_subtype;
    // Twelve bytes hold the three prefix words P0, 0, P2 that framed modes write at offset 0;
    // subtype 0 frames carry no prefix.
    m_prefix_size = info->frame_subtype != 0 ? 12 : 0;
    return true;
}

bool ORBEX_TK_FW_FILE_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // Kept as a member so that m_file_index indexes the same list that fw_layout uses to pick this
    // file's fw_sizes entry.
    m_files = block->get_user_datafile();
    if (m_files.empty()) return true;

    // Both marks describe this list, so a block built again frames its files alike.
    m_multi_file = m_files.size() > 1;
    m_last_file = false;
    block->clear_frames();

    // A malformed file builds no frames; the others are still framed, but the block
    // is not reported as built.
    bool all_read = true;
    for (size_t index = 0; index < m_files.size(); ++index) {
        m_file_index = static_cast<uint32_t>(index);
        // Set before the file is framed, so append_alt_channel_close adds the between-files wait
        // after every file but the final one.
        if (index + 1 == m_files.size()) m_last_file = true;
        begin_file(m_files[index]);
        if (read_current_file()) {
            build_fw_image();
            // partial_process ignores the range; each call appends all of this file's frames after
            // those of the earlier files.
            partial_process(block, config, 0, 1);
        } else {
            all_read = false;
        }
    }
    return all_read;
}

// Clears everything one file's framing depends on, so a file without data records leaves no image,
// and the frame count covers only this file.
void ORBEX_TK_FW_FILE_MGR::begin_file(const std::string& name) {
    m_fw_blocks.clear();
    m_fw_bytes.clear();
    m_image.reset();
    m_image_size = 0;
    m_frame_count = 0;
    m_last_blk_address = 0;
    m_last_blk_len = 0;
    m_file_name = name;
}

bool ORBEX_TK_FW_FILE_MGR::read_current_file() {
    // The extension is the text after the last dot, so "fw.IHex" reads as hex records, while a
    // name without a dot gives an empty extension and reaches the unknown-format report.
    const size_t dot = m_file_name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : m_file_name.substr(dot + 1);
    if (same_text_any_case(extension, "hex") || same_text_any_case(extension, "ihex")) return parse_hex_records();
    if (same_text_any_case(extension, "rom")) return parse_rom_file();
    ORBEX_REPORT("Unknown firmware format");
}

ORBEX_TK_FW_FILE_MGR::FW_FILE ORBEX_TK_FW_FILE_MGR::open_current_file() const {
    FW_FILE file(FIO_FILE_SYSTEM::fopen(m_file_name, "r"));
    ORBEX_REQUIRE(file, orbex_sprintf("Unable to open firmware file (%s)", m_file_name));
    return file;
}

void ORBEX_TK_FW_FILE_MGR::check_read_complete(std::FILE* file) const {
    ORBEX_REQUIRE(!std::ferror(file), orbex_sprintf("Unable to read firmware file (%s)", m_file_name));
}

void ORBEX_TK_FW_FILE_MGR::add_fw_block(uint32_t address, const uint8_t* bytes, uint32_t length) {
    // The offset is taken before the insert, so it marks this record's first byte in m_fw_bytes.
    m_fw_blocks.push_back(FW_BLOCK{address, length, m_fw_bytes.size()});
    m_fw_bytes.insert(m_fw_bytes.end(), bytes, bytes + length);
    // Overwritten by every record, so the image end follows the last record in file order, not the
    // highest address.
    m_last_blk_address = address;
    m_last_blk_len = length;
}

ORBEX_TK_FW_FILE_MGR::FW_LAYOUT ORBEX_TK_FW_FILE_MGR::fw_layout(const ORBEX_MGR_PARAM& param, bool with_data) const {
    ORBEX_REQUIRE(m_file_index < param.fw_sizes.size(), "m_file_index < fw_sizes.size()");
    FW_LAYOUT layout;
    layout.frame_size = param.fw_frame_size != 0 ? param.fw_frame_size : DEFAULT_FRAME_SIZE;
    layout.fw_size = param.fw_sizes[m_file_index];
    // Signed so the two-window bias can drive it below zero and fail the check: a last record at
    // 0x100 with 0x20 bytes gives 0x120 before the bias.
    int64_t data_end = with_data ? static_cast<int64_t>(m_last_blk_address) + m_last_blk_len : 0;
    if (param.fw_type == FW_TYPE_TWO_WINDOWS) {
        layout.frame_size = TWO_WINDOWS_FRAME_SIZE;
        ORBEX_REQUIRE(layout.fw_size >= TWO_WINDOWS_LEAD_BYTES, "fw_size >= 1024");
        // The lead block gets a frame of its own, so it is not payload: an fw_size of 5120 leaves
        // 4096 bytes, two 2048-byte frames.
        layout.fw_size -= TWO_WINDOWS_LEAD_BYTES;
        if (with_data) data_end -= static_cast<int64_t>(TWO_WINDOWS_DATA_BIAS);
    }
    // Data that ends before the upper window or past the payload cannot be framed.
    ORBEX_REQUIRE(data_end >= 0 && data_end <= static_cast<int64_t>(layout.fw_size),
                  "fw_size >= (m_last_blk_address + m_last_blk_len)");
    layout.data_end = static_cast<uint64_t>(data_end);
    return layout;
}

void ORBEX_TK_FW_FILE_MGR::build_fw_image() {
    if (m_fw_blocks.empty()) return;
    ORBEX_REQUIRE(m_parent != nullptr, "block != NULL");
    ORBEX_GEN* gen = m_parent->get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");

    // The image ends with the last record read: every other record must end within it,
    // and the payload size bounds it before anything is allocated.
    const uint64_t image_size = static_cast<uint64_t>(m_last_blk_address) + m_last_blk_len;
    for (const FW_BLOCK& blk : m_fw_blocks) {
        ORBEX_REQUIRE(
            static_cast<uint64_t>(blk.address) + blk.length <= image_size,
            orbex_sprintf("Firmware record at address 0x%X ends past the last data record of firmware file (%s)",
                          blk.address, m_file_name));
    }
    (void)fw_layout(*gen->get_mgr_param(), true);

    // calloc zero-fills, so gaps between records read as zero; at least one byte is asked for, so
    // an image of size 0 still allocates.
    m_image.reset(static_cast<uint8_t*>(std::calloc(std::max<uint64_t>(image_size, 1), 1)));
    ORBEX_REQUIRE(m_image, "m_image != NULL");
    m_image_size = image_size;

    // Stable, so that of two records at one address the later in the file wins.
    std::stable_sort(m_fw_blocks.begin(), m_fw_blocks.end(),
                     [](const FW_BLOCK& a, const FW_BLOCK& b) { return a.address < b.address; });
    for (const FW_BLOCK& blk : m_fw_blocks) {
        // Zero-length records place nothing; every other record was checked above to end within
        // the image.
        if (blk.length == 0) continue;
        std::memcpy(m_image.get() + blk.address, m_fw_bytes.data() + blk.offset, blk.length);
    }
}

void ORBEX_TK_FW_FILE_MGR::copy_from_image(uint8_t* dst, uint64_t image_offset, uint64_t count) const {
    if (!m_image || count == 0) return;
    // Written as a subtraction so that image_offset + count cannot wrap: count is checked against
    // the size first, then the offset against what remains.
    ORBEX_REQUIRE(count <= m_image_size && image_offset <= m_image_size - count,
                  "image_offset + count <= m_image_size");
    std::memcpy(dst, m_image.get() + image_offset, count);
}

void ORBEX_TK_FW_FILE_MGR::append_frame(ORBEX_DBLOCK* block, std::unique_ptr<ORBEX_FRAME> frame) {
    // Counts from begin_file, so get_number_of_potential_frames reports only the current file's
    // frames.
    block->add_frame(std::move(frame));
    ++m_frame_count;
}
