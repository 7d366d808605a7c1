// The record stream of a DC thread while it is laid out: a zero-filled buffer, its size
// and the bytes laid out so far. Every position it hands out lies inside the buffer. Its
// methods are defined beside the deflate that reads the stream.
#pragma once

#include <cstdint>
#include <memory>

class DC_STREAM_BUFFER {
public:
    // A zero-filled buffer of `size` bytes with nothing laid out; null when it cannot be
    // had.
    uint8_t* allocate(uint64_t size);
    void release();

    uint8_t* data() const { return m_data.get(); }
    uint64_t size() const { return m_size; }
    // Bytes laid out so far.
    uint64_t offset() const { return m_offset; }
    // The offset that record writers advance.
    uint64_t& cursor() { return m_offset; }

    // The next `bytes` bytes, after checking they lie inside the buffer; advances the
    // offset.
    uint8_t* reserve(uint64_t bytes);
    // Internal error ("Memory Corruption: data_to_compress_size (%d) < offset (%d)")
    // unless `offset` lies inside the buffer.
    void check_offset(uint64_t offset) const;
    // Whether `at` points into the buffer, its end included.
    bool contains(const uint8_t* at) const;

private:
    std::unique_ptr<uint8_t[]> m_data;
    uint64_t m_size = 0;
    uint64_t m_offset = 0;
};
