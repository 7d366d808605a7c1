// The deflate of a DC thread's laid-out record stream and the compressed stream it
// leaves: the literal remap, the zlib run and the output buffer the host later reads.
//
// `start` and `finish` run on the caller's thread; `run`, between them, touches only
// this object and the stream it is given, so the deflates of different threads may run
// at once.
#pragma once

#include <cstdint>
#include <memory>

class DC_STREAM_BUFFER;

class DC_DEFLATE {
public:
    // One literal-table entry per byte value.
    static constexpr uint32_t LITERAL_TABLE_SIZE = 256;

    // The table the remap set-up fills; `use_literal_table` says whether the next
    // deflate sends the stream through it.
    uint8_t* literal_table() { return m_LiteralTable; }
    void use_literal_table(bool on) { m_Remap = on ? m_LiteralTable : nullptr; }
    // The table the stream bytes go through, or null.
    const uint8_t* remap() const { return m_Remap; }

    // Drops the compressed stream of an earlier run.
    void release();
    // Sizes a new output buffer for `stream_bytes` and sets the run up: the bytes go
    // through `remap` when it is not null, at the stored level when `stored` holds.
    void start(uint64_t stream_bytes, const uint8_t* remap, bool stored);
    // Remaps and raw-deflates the laid-out bytes of `stream` into the output buffer,
    // followed by eight zero bytes; a failed zlib step is kept for `finish`.
    void run(DC_STREAM_BUFFER& stream);
    // Shows a failed step's console error and returns false; else hands the output to
    // its readers.
    bool finish();

    // The compressed stream, or null before one was made.
    const uint8_t* data() const { return m_CompBuffer.get(); }
    // Bytes of the stream, its eight closing zero bytes included.
    uint32_t size() const { return m_CompSize; }
    // Bytes a reader may take from `data`: 0 until a deflate has finished.
    uint64_t readable() const { return m_CompCapacity; }

private:
    friend class ORBEX_BLOCK_GROUP_TEST_ACCESS;

    std::unique_ptr<uint8_t[]> m_CompBuffer;
    uint32_t m_CompSize = 0;
    // Bytes allocated for m_CompBuffer once they are handed to readers.
    uint64_t m_CompCapacity = 0;
    // Room in m_CompBuffer while the deflate runs.
    uint64_t m_Room = 0;
    uint8_t m_LiteralTable[LITERAL_TABLE_SIZE] = {};
    const uint8_t* m_Remap = nullptr;
    int m_Level = 0;
    // Console error of the zlib call that failed, with m_Error.
    const char* m_Failure = nullptr;
    int m_Error = 0;
};
