#include "orbex/core/orbex_util_dump.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "orbex/core/orbex_error.h"

namespace {

constexpr uint32_t FORMAT_HEX_TEXT = 1;
constexpr uint32_t FORMAT_BIT_TEXT = 3;
constexpr std::string_view COMMENT_LEAD = "\t// ";

// Two upper-case hexadecimal digits for every byte value.
constexpr std::array<std::array<char, 2>, 256> make_hex_digits() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> table{};
    for (unsigned i = 0; i < 256; ++i) table[i] = {digits[i >> 4], digits[i & 0xF]};
    return table;
}

constexpr auto HEX_DIGITS = make_hex_digits();

// Eight '0'/'1' characters for every byte value, bit 0 first.
constexpr std::array<std::array<char, 8>, 256> make_bit_chars() {
    std::array<std::array<char, 8>, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned bit = 0; bit < 8; ++bit) table[i][bit] = ((i >> bit) & 1) != 0 ? '1' : '0';
    return table;
}

constexpr auto BIT_CHARS = make_bit_chars();

// Text this short is gathered on the stack: most dumps are one frame segment or one
// image row, written by the million.
constexpr size_t LOCAL_TEXT_BYTES = 512;

// The text of one dump, handed to the stream a chunk at a time: an expected-data image
// or a sector's frames can run to hundreds of megabytes of text, and only one chunk of
// it is ever held.
class DUMP_TEXT {
public:
    DUMP_TEXT(std::ostream& stream, uint64_t text_size)
        : m_stream(stream),
          m_capacity(static_cast<size_t>(std::clamp<uint64_t>(text_size, LOCAL_TEXT_BYTES, DUMP_CHUNK_BYTES))),
          m_heap(m_capacity > LOCAL_TEXT_BYTES ? new char[m_capacity] : nullptr),
          m_chunk(m_heap ? m_heap.get() : m_local) {}

    template <size_t N>
    void put(const std::array<char, N>& chars) {
        if (m_capacity - m_used >= N) {
            std::memcpy(m_chunk + m_used, chars.data(), N);
            m_used += N;
        } else {
            put(std::string_view(chars.data(), N));
        }
    }

    // `size` characters to be written in place, or null when they would not fit one
    // chunk; a chunk too full to take them is handed over first.
    char* claim(size_t size) {
        if (size > m_capacity) return nullptr;
        if (m_capacity - m_used < size) flush();
        char* at = m_chunk + m_used;
        m_used += size;
        return at;
    }

    void put(char c) {
        if (m_used == m_capacity) flush();
        m_chunk[m_used++] = c;
    }

    void put(std::string_view text) {
        while (!text.empty()) {
            if (m_used == m_capacity) flush();
            const size_t count = std::min(text.size(), m_capacity - m_used);
            std::memcpy(m_chunk + m_used, text.data(), count);
            m_used += count;
            text.remove_prefix(count);
        }
    }

    void flush() {
        m_stream.write(m_chunk, static_cast<std::streamsize>(m_used));
        m_used = 0;
    }

private:
    std::ostream& m_stream;
    const size_t m_capacity;
    char m_local[LOCAL_TEXT_BYTES];
    const std::unique_ptr<char[]> m_heap;
    char* const m_chunk;
    size_t m_used = 0;
};

}  // namespace

void dump_hex_words(std::ostream& stream, const uint8_t* data, uint32_t size, uint32_t bytes_per_line,
                    std::string_view comment) {
    ORBEX_REQUIRE(bytes_per_line != 0 && (data != nullptr || size == 0),
                  "data != NULL && data_size > 0 && bytes_per_line > 0");
    if (size == 0) return;
    const uint64_t lines = (uint64_t{size} + bytes_per_line - 1) / bytes_per_line;
    const uint64_t comment_size = comment.empty() ? 0 : COMMENT_LEAD.size() + comment.size();
    DUMP_TEXT text(stream, 2 * uint64_t{size} + lines + comment_size);
    for (uint64_t line_start = 0; line_start < size; line_start += bytes_per_line) {
        const uint64_t line_end = std::min<uint64_t>(line_start + bytes_per_line, size);
        const bool commented = line_start == 0 && !comment.empty();
        if (char* at = commented ? nullptr : text.claim(2 * (line_end - line_start) + 1)) {
            for (uint64_t i = line_end; i-- > line_start; at += 2) std::memcpy(at, HEX_DIGITS[data[i]].data(), 2);
            *at = '\n';
            continue;
        }
        // A commented first line, or a line longer than a chunk, goes piece by piece.
        for (uint64_t i = line_end; i-- > line_start;) text.put(HEX_DIGITS[data[i]]);
        if (commented) {
            text.put(COMMENT_LEAD);
            text.put(comment);
        }
        text.put('\n');
    }
    text.flush();
}

void dump_data(std::ostream& stream, uint32_t format, const uint8_t* data, uint32_t size, std::string_view comment) {
    if (format == FORMAT_HEX_TEXT) {
        dump_hex_words(stream, data, size, 2, comment);
    } else if (format == FORMAT_BIT_TEXT) {
        ORBEX_REQUIRE(data != nullptr || size == 0, "data != NULL");
        DUMP_TEXT text(stream, 8 * uint64_t{size} + 1);
        for (uint32_t i = 0; i < size; ++i) text.put(BIT_CHARS[data[i]]);
        text.put('\n');
        text.flush();
    }
}

ORBEX_DUMP_BATCH::BUFFER::BUFFER(std::ostream& target) : m_target(target), m_chunk(new char[DUMP_CHUNK_BYTES]) {
    setp(m_chunk.get(), m_chunk.get() + DUMP_CHUNK_BYTES);
}

bool ORBEX_DUMP_BATCH::BUFFER::hand_over() {
    const std::streamsize gathered = pptr() - pbase();
    if (gathered != 0) m_target.write(pbase(), gathered);
    setp(m_chunk.get(), m_chunk.get() + DUMP_CHUNK_BYTES);
    return m_target.good();
}

ORBEX_DUMP_BATCH::BUFFER::int_type ORBEX_DUMP_BATCH::BUFFER::overflow(int_type c) {
    if (!hand_over()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int ORBEX_DUMP_BATCH::BUFFER::sync() {
    return hand_over() ? 0 : -1;
}

ORBEX_DUMP_BATCH::ORBEX_DUMP_BATCH(std::ostream& target) : m_buffer(target), m_stream(&m_buffer) {}

ORBEX_DUMP_BATCH::~ORBEX_DUMP_BATCH() {
    flush();
}
