// Packet-header writers: the CNOC, CNT, compressed-frame and ERAM headers of the TK
// families are laid out by the family description, each as a settings block with one
// dynamic value of the header's name whose options are the header's fields. A writer
// puts a header's field values into a caller's buffer laid out like that block.
//
// Field widths: each header kind has one process-wide set of widths, fixed by the first
// write of that kind from the block it was given, so a process works with one layout
// per header kind. An optional field (written only when its value is not 0) that the
// first block lacks is fixed at width 0: a later block's value writes nothing there,
// though the block must still have the field. A required field the first block lacks
// fails that write; its width is then taken from the first later block that has it.
// Values are zero-extended: a field receives its value's low `width` bits, zeros above
// bit 31 when it is wider than the value. A field's bits past the end of its dynamic
// value are cut, as the option writer cuts them. A field to write that the block lacks
// and a block whose field is narrower than the fixed width are internal errors naming
// the failed write.
//
// Two ways to write:
// - the free writers (`write_cnoc_header` with a block, ...) go through the block's
//   option interface on every call and may write into the block's own buffer;
// - a layout (`ORBEX_HEADER_LAYOUT`) resolves the bit positions of a header block's
//   fields once and then copies each field's bits straight into the caller's buffer;
//   frame managers keep one per header block and write it once per frame. A field
//   written narrower than the block has it (its width fixed by a narrower block after
//   the layout was resolved) goes through the block's option writer instead.
// Both put every bit in the same place, whatever the field widths and placements.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

class ORBEX_IBLOCK;

// One field of a header: its option name, and the argument and size names that the
// failure text of its write uses.
struct ORBEX_HEADER_FIELD {
    const char* option;
    const char* argument;
    const char* size_name;
    bool optional;  // written only when its value is not 0
};

// A header kind: its dynamic value (and settings block) name and its fields in write
// order.
struct ORBEX_HEADER_KIND {
    static constexpr size_t MAX_FIELDS = 7;
    const char* dyn_name;
    std::span<const ORBEX_HEADER_FIELD> fields;
};

// CNOC_HEADER: src, len, type, x, y.
extern const ORBEX_HEADER_KIND ORBEX_CNOC_HEADER_KIND;
// CNT_HEADER: op, len, areg, offset, rsvd (optional).
extern const ORBEX_HEADER_KIND ORBEX_CNT_HEADER_KIND;
// COMP_FRAME_HDR: ch, f_type, len, s4, thr, ch_ext (optional), bank (optional).
extern const ORBEX_HEADER_KIND ORBEX_COMP_FRAME_HEADER_KIND;
// ERAM_HEADER: addr, cmd, size, rsrvd.
extern const ORBEX_HEADER_KIND ORBEX_ERAM_HEADER_KIND;

// The field widths of one header kind, fixed by first use (see above). Safe to share
// between threads.
class ORBEX_HEADER_WIDTHS {
public:
    explicit ORBEX_HEADER_WIDTHS(const ORBEX_HEADER_KIND& kind) : m_kind(kind) {}
    ORBEX_HEADER_WIDTHS(const ORBEX_HEADER_WIDTHS&) = delete;
    ORBEX_HEADER_WIDTHS& operator=(const ORBEX_HEADER_WIDTHS&) = delete;

    const ORBEX_HEADER_KIND& kind() const { return m_kind; }
    // The fixed width of a field; 0 while it is not fixed.
    uint32_t width(size_t field) const { return m_widths.at(field).load(std::memory_order_acquire); }

    // The width each field is written with on a call whose block has the field widths
    // `block_sizes` (0: the block lacks it) and whose values are `values`; 0 for an
    // optional field the call leaves alone or that is fixed at width 0. Fixes widths on
    // first use and a required field's on its first block that has it. A field to write
    // that the block lacks or that is narrower in the block than its width is its
    // write's internal error (checked in field order).
    void widths_for_call(std::span<const uint32_t> block_sizes, std::span<const uint32_t> values,
                         std::span<uint32_t> widths);

private:
    const ORBEX_HEADER_KIND& m_kind;
    std::once_flag m_first_use;
    std::array<std::atomic<uint32_t>, ORBEX_HEADER_KIND::MAX_FIELDS> m_widths{};
};

// The process-wide widths of each header kind.
ORBEX_HEADER_WIDTHS& orbex_cnoc_header_widths();
ORBEX_HEADER_WIDTHS& orbex_cnt_header_widths();
ORBEX_HEADER_WIDTHS& orbex_comp_frame_header_widths();
ORBEX_HEADER_WIDTHS& orbex_eram_header_widths();

// The bit positions of one header block's fields, resolved once with a few whole-field
// writes (one per bit of a field bit's index, and one more), so that even a field as
// wide as a large block resolves quickly. A layout of a null block writes nothing. The
// block must outlive the layout and keep its fields.
class ORBEX_HEADER_LAYOUT {
public:
    ORBEX_HEADER_LAYOUT(ORBEX_HEADER_WIDTHS& widths, ORBEX_IBLOCK* block);

    const ORBEX_HEADER_KIND& kind() const { return m_widths->kind(); }
    ORBEX_IBLOCK* block() const { return m_block; }
    // Bytes of a destination that every field bit lies in (0 without fields).
    uint64_t extent_bytes() const { return m_extent_bytes; }

    // Writes one value per field, in the kind's field order, into dest (which must not
    // be null unless the layout has no block).
    void write(std::span<const uint32_t> values, uint8_t* dest) const;

private:
    // A run of consecutive field bits that land on consecutive buffer bits.
    struct RUN {
        uint32_t field_bit;
        uint32_t length;
        uint64_t dest_bit;
    };
    struct FIELD {
        uint32_t block_size = 0;
        // The field bits that can land: its width cut at the dynamic value's and the
        // block's bits. Each probe writes all of them.
        uint32_t probed_bits = 0;
        std::vector<RUN> runs;
    };

    // Writes a field's probed bits from source into the cleared scratch.
    void probe(size_t field, std::span<const uint8_t> source, std::span<uint8_t> scratch) const;
    // Finds the field's runs: where its probed bits land, each buffer bit taking the
    // last field bit written there.
    void resolve_field(size_t field, std::span<uint8_t> scratch);

    ORBEX_HEADER_WIDTHS* m_widths;
    ORBEX_IBLOCK* m_block;
    std::array<FIELD, ORBEX_HEADER_KIND::MAX_FIELDS> m_fields{};
    uint64_t m_extent_bytes = 0;
};

// The bits that a fixed set of header writes puts into a buffer of one size, taken once
// and stamped onto many buffers: every frame of a block carries the same headers, so
// their field bits are found once per block instead of once per frame. Taking runs the
// writes themselves (onto a cleared and onto a filled buffer), so widths are fixed and
// failures are raised exactly as by writing directly; stamping then sets the bits those
// writes set and leaves every other bit alone.
class ORBEX_HEADER_STAMP {
public:
    static ORBEX_HEADER_STAMP take(size_t size, const std::function<void(std::span<uint8_t>)>& write);

    // dest must be of the size taken.
    void apply(std::span<uint8_t> dest) const;

private:
    // Consecutive bytes the writes touch; whole when they set every bit of each.
    struct STAMPED_RUN {
        size_t offset;
        size_t length;
        bool whole;
    };

    size_t m_size = 0;
    std::vector<STAMPED_RUN> m_runs;
    std::vector<uint8_t> m_masks;   // per byte of the runs, in order: the bits the writes set
    std::vector<uint8_t> m_values;  // and what they set them to
};

// Writes one value per field through the block's option interface (dest null: into the
// block's own buffer). A null block writes nothing.
void write_packet_header(ORBEX_HEADER_WIDTHS& widths, ORBEX_IBLOCK* block, std::span<const uint32_t> values,
                         uint8_t* dest);

// Writes one field of a header kind, the option named `option`, through the block's
// option interface at the block's own width of it (not the process-wide one): the value
// zero-extended, its bits past the header's dynamic value cut (dest null: into the
// block's own buffer). A field the block lacks is the internal error of its write.
void write_header_field(ORBEX_IBLOCK& block, const ORBEX_HEADER_KIND& kind, const char* option, uint32_t value,
                        uint8_t* dest);

// The four writers with the process-wide widths.
void write_cnoc_header(ORBEX_IBLOCK* block, uint32_t src, uint32_t len, uint32_t type, uint32_t x, uint32_t y,
                       uint8_t* dest);
void write_cnt_header(ORBEX_IBLOCK* block, uint32_t op, uint32_t len, uint32_t areg, uint32_t offset, uint32_t rsvd,
                      uint8_t* dest);
void write_comp_frame_header(ORBEX_IBLOCK* block, uint32_t ch, uint32_t f_type, uint32_t s4, uint32_t thr, uint32_t len,
                             uint32_t ch_ext, uint32_t bank, uint8_t* dest);
void write_eram_header(ORBEX_IBLOCK* block, uint32_t addr, uint32_t cmd, uint32_t size, uint32_t rsrvd, uint8_t* dest);

// The same writers through a resolved layout of the matching kind (another kind is an
// internal error).
void write_cnoc_header(const ORBEX_HEADER_LAYOUT& layout, uint32_t src, uint32_t len, uint32_t type, uint32_t x,
                       uint32_t y, uint8_t* dest);
void write_cnt_header(const ORBEX_HEADER_LAYOUT& layout, uint32_t op, uint32_t len, uint32_t areg, uint32_t offset,
                      uint32_t rsvd, uint8_t* dest);
void write_comp_frame_header(const ORBEX_HEADER_LAYOUT& layout, uint32_t ch, uint32_t f_type, uint32_t s4, uint32_t thr,
                             uint32_t len, uint32_t ch_ext, uint32_t bank, uint8_t* dest);
void write_eram_header(const ORBEX_HEADER_LAYOUT& layout, uint32_t addr, uint32_t cmd, uint32_t size, uint32_t rsrvd,
                       uint8_t* dest);
