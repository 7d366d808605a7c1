// Where the command templates of a DC thread go: laid out as 24-byte templates with the
// group's header blocks. The descriptor counts the templates so laid out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "orbex/core/orbex_packet_headers.h"
#include "orbex/group/orbex_block_group.h"

class ORBEX_IBLOCK;

// The CNOC word of a command sent to every sector at once.
inline constexpr uint32_t ORBEX_CNOC_MULTICAST_WORD = 0x20000;

// One template: six little-endian words, all 0 unless written.
struct ORBEX_TEMPLATE {
    std::array<uint8_t, ORBEX_TEMPLATE_TABLE::MAX_ENTRY_SIZE> bytes{};
    void set(uint32_t word, uint32_t value);
    void add(uint32_t word, uint32_t value);
};

class ORBEX_TEMPLATE_SINK {
public:
    // With the CNOC and CNT header layouts resolved once, the ERAM one at the first ERAM
    // command: a header reaching past the bytes a template keeps for it is an internal
    // error.
    ORBEX_TEMPLATE_SINK(ORBEX_IBLOCK* cnoc, ORBEX_IBLOCK* cnt, ORBEX_IBLOCK* eram, uint32_t nop_cnoc,
                        uint32_t head_code);

    // Templates laid out so far.
    uint32_t count() const { return static_cast<uint32_t>(m_templates.size()); }
    // The templates laid out.
    const std::vector<ORBEX_TEMPLATE>& templates() const { return m_templates; }
    // A template laid out earlier, to fill in a word learnt later.
    ORBEX_TEMPLATE& at(uint32_t index) { return m_templates.at(index); }

    // The sector that the next command templates address.
    void target(uint32_t x, uint32_t y);

    // Each of these appends one template and returns it.
    // H(code, param): a control word with the NOP CNOC word and the head code.
    ORBEX_TEMPLATE& head(uint32_t code, uint32_t param = 0);
    // K(code, op, areg, offset): CNOC and CNT command headers for the current sector, or
    // the multicast CNOC word in place of the CNOC header.
    ORBEX_TEMPLATE& command(uint32_t code, uint32_t op, uint32_t areg, uint32_t offset, uint32_t cnoc_len = 0,
                            bool multicast = false);
    // K with an ERAM write header after the CNT header: the ERAM_HEADER block's image
    // with the address, command 1, size 512 and reserved 0 written over it.
    ORBEX_TEMPLATE& eram_command(uint32_t code, uint32_t op, uint32_t eram_addr);
    // A command to every CNT of the thread: a given CNOC word and a CNT header.
    ORBEX_TEMPLATE& broadcast(uint32_t code, uint32_t cnoc_word, uint32_t op, uint32_t areg, uint32_t offset);
    // Three plain words.
    ORBEX_TEMPLATE& words(uint32_t w0, uint32_t w1, uint32_t w2);

private:
    struct LAYOUTS {
        ORBEX_HEADER_LAYOUT cnoc;
        ORBEX_HEADER_LAYOUT cnt;
    };
    // The ERAM_HEADER block's field layout and its image: a block image longer than the
    // bytes a template keeps for it is an internal error.
    struct ERAM_HEADER {
        ORBEX_HEADER_LAYOUT layout;
        std::vector<uint8_t> image;
    };

    ORBEX_TEMPLATE& append();
    const ERAM_HEADER& eram_header();

    LAYOUTS m_layouts;
    ORBEX_IBLOCK* m_eram_block = nullptr;
    std::optional<ERAM_HEADER> m_eram_header;
    uint32_t m_nop_cnoc = 0;
    uint32_t m_head_code = 0;
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    std::vector<ORBEX_TEMPLATE> m_templates;
};

// A header layout whose fields must land inside the `room` template bytes reserved for
// it: "<kind> header spans <n> bytes, a command template holds <room>" otherwise.
ORBEX_HEADER_LAYOUT orbex_fitted_layout(ORBEX_HEADER_WIDTHS& widths, ORBEX_IBLOCK* block, uint32_t room);
