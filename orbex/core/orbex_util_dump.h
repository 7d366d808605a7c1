// Text dumps of byte buffers, the form in which blocks and frames are written out.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string_view>

// A dump hands its text to the stream in pieces of at most this many characters, so
// it holds one piece of text however large the buffer it writes.
inline constexpr uint32_t DUMP_CHUNK_BYTES = 64 * 1024;

// Writes size bytes as lines of bytes_per_line bytes, each line showing its bytes from
// the last to the first in upper-case hexadecimal (a little-endian word reads as its
// value); a non-empty comment follows the first line as "\t// comment". size 0 writes
// nothing. bytes_per_line 0, or data null with size above 0, is the internal error
// "data != NULL && data_size > 0 && bytes_per_line > 0".
void dump_hex_words(std::ostream& stream, const uint8_t* data, uint32_t size, uint32_t bytes_per_line,
                    std::string_view comment);

// Format 1 (hexadecimal text): dump_hex_words with 2 bytes a line. Format 3 (bit text):
// one line of '0'/'1' characters, each byte's bit 0 first, without the comment. Any other
// format writes nothing.
void dump_data(std::ostream& stream, uint32_t format, const uint8_t* data, uint32_t size, std::string_view comment);

// Gathers the text of many short dumps (the rows of an expected-data image) and hands it
// to the target stream DUMP_CHUNK_BYTES at a time: a file stream writes any piece of a
// kilobyte or more straight to its file, so row by row every row would be a system
// call. What is gathered goes to the target at flush() and at the latest when the batch
// ends; whether it was written is the target stream's state.
class ORBEX_DUMP_BATCH {
public:
    explicit ORBEX_DUMP_BATCH(std::ostream& target);
    ~ORBEX_DUMP_BATCH();
    ORBEX_DUMP_BATCH(const ORBEX_DUMP_BATCH&) = delete;
    ORBEX_DUMP_BATCH& operator=(const ORBEX_DUMP_BATCH&) = delete;

    // The stream to dump into.
    std::ostream& stream() { return m_stream; }
    void flush() { m_stream.flush(); }

private:
    class BUFFER : public std::streambuf {
    public:
        explicit BUFFER(std::ostream& target);

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool hand_over();

        std::ostream& m_target;
        const std::unique_ptr<char[]> m_chunk;
    };

    BUFFER m_buffer;
    std::ostream m_stream;
};
