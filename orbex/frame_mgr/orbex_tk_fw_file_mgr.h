// The manager of firmware-file blocks. The block's data comes from firmware files that
// the host names (hexadecimal records or ROM text); each file is laid out in a flat
// image by address and cut into firmware frames between fixed command frames. The
// frame form follows the block's frame subtype and the generator's firmware type.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"

class ORBEX_FRAME;
struct ORBEX_MGR_PARAM;

class ORBEX_TK_FW_FILE_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_TK_FW_FILE_MGR() override;
    // Rebuilds the block's frames from its firmware files, file by file. Every file is
    // read even when an earlier one is malformed; false when any file was malformed.
    // Without files the block's frames stay as they are.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends all frames of the current file (the range is not read); true.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    // Frames appended since the current file was begun.
    uint32_t get_number_of_potential_frames() override { return m_frame_count; }
    // Takes the frame form from the block's frame subtype.
    bool init_frame_mgr() override;

    // Read the current file into firmware blocks: false for a malformed file (the
    // record faults that the hex reader reports are printed on standard output).
    bool parse_hex_records();
    bool parse_rom_file();
    // Lays the current file's firmware blocks out in a zero-filled image that ends
    // with the last data record read.
    void build_fw_image();

private:
    // Firmware type whose image holds a 1 KiB lead block and two address windows.
    static constexpr int32_t FW_TYPE_TWO_WINDOWS = 12;
    static constexpr uint32_t TWO_WINDOWS_LEAD_BYTES = 1024;

    // One data record of the current file; its bytes are in m_fw_bytes from offset.
    struct FW_BLOCK {
        uint32_t address = 0;
        uint32_t length = 0;
        size_t offset = 0;
    };
    // How the current file is cut: payload bytes per frame, payload bytes of the file,
    // and the payload offset where its data ends (cores past it stay zero).
    struct FW_LAYOUT {
        uint32_t frame_size = 0;
        uint32_t fw_size = 0;
        uint64_t data_end = 0;
    };
    struct FREE_DELETER {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    struct FILE_CLOSER {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using FW_FILE = std::unique_ptr<std::FILE, FILE_CLOSER>;

    void begin_file(const std::string& name);
    // Reads the current file with the reader its extension names.
    bool read_current_file();
    // The current file opened for reading; internal error when it cannot be opened.
    FW_FILE open_current_file() const;
    // Internal error when the lines ran out through a read fault rather than the file's end.
    void check_read_complete(std::FILE* file) const;
    void add_fw_block(uint32_t address, const uint8_t* bytes, uint32_t length);
    // with_data false: the file placed no data, so nothing of it is copied into frames.
    FW_LAYOUT fw_layout(const ORBEX_MGR_PARAM& param, bool with_data) const;
    // Copies image bytes [image_offset, image_offset + count) into dst; without an
    // image (a file without data records) nothing is copied and dst stays zero.
    void copy_from_image(uint8_t* dst, uint64_t image_offset, uint64_t count) const;
    void append_frame(ORBEX_DBLOCK* block, std::unique_ptr<ORBEX_FRAME> frame);

    // The steps of partial_process, in the order the frames go out.
    void take_mode_from_fw_type(int32_t fw_type);
    uint32_t data_header_size() const;
    void append_lead_in(ORBEX_DBLOCK* block, bool qb_4cnoc);
    void append_two_windows_lead(ORBEX_DBLOCK* block);
    // Returns the number of data frames, the last sequence number they used.
    uint32_t append_data_frames(ORBEX_DBLOCK* block, int32_t fw_type, const FW_LAYOUT& layout);
    void write_data_header(ORBEX_FRAME& frame, int32_t fw_type, uint32_t sequence, uint32_t payload_bytes,
                           uint32_t address) const;
    void append_closing_frames(ORBEX_DBLOCK* block, int32_t fw_type, uint32_t count);
    void append_alt_channel_close(ORBEX_DBLOCK* block);

    bool m_multi_file = false;
    bool m_last_file = false;
    uint32_t m_frame_count = 0;
    std::string m_file_name;
    std::vector<std::string> m_files;
    uint32_t m_file_index = 0;
    std::vector<FW_BLOCK> m_fw_blocks;
    std::vector<uint8_t> m_fw_bytes;
    // The last data record read: the current file's data ends with it.
    uint32_t m_last_blk_address = 0;
    uint32_t m_last_blk_len = 0;
    uint32_t m_mode = 0;
    uint32_t m_prefix_size = 0;
    std::unique_ptr<uint8_t, FREE_DELETER> m_image;
    uint64_t m_image_size = 0;
};
