// A TALVIK sector holding one register-bus block (HNOC KMM, UIB MMR, IO VAMM or IO AHB),
// described in memory and loaded through a sector generator inside an element block
// whose generator holds the CNOC and CNT header blocks, where these managers find them;
// and the check of frames cut from an image at fixed offsets. Shared by the tests of
// those four managers, and by tests of any TK block whose manager starts without more
// of its description (hard-IP KMM, transceiver memory, register scan).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/frame_segments.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/le_words.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_header_blocks.h"

namespace tk_kmm_test {

struct TK_KMM_SECTOR_SPEC {
    std::string block;       // the block type, such as "HNOC_KMM"
    std::string frame_type;  // its frame type, such as "TK_HNOC_KMM"
    uint32_t core_words = 16;
    std::vector<uint32_t> sof;  // SOF_OFFSETS values; none: no argument
    uint32_t sof_width = 6;
    uint32_t cnoc_x = 3;  // the sector's CNOC address
    uint32_t cnoc_y = 4;
    bool header_blocks = true;  // the element block's generator has CNOC_HEADER and CNT_HEADER
    bool in_sector = true;      // false: a lone generator outside any element block
    // The sector's own generator has them too, where the register-scan manager looks.
    bool sector_header_blocks = false;

    std::string family_text() const {
        const std::string headers = sector_header_blocks ? TK_HEADER_BLOCKS_TEXT : "";
        return tk_sector_family_text(headers + tk_sector_block_text(block, frame_type, core_words));
    }
    std::string device_text() const {
        // A description needs a parameter; this one no manager reads.
        std::string entries = parameter_text("CRAM_ALGO", block, values_text({0}));
        if (!sof.empty()) entries += argument_text("SOF_OFFSETS", block, table_text(sof_width, sof));
        return tk_sector_device_text(entries);
    }
};

class TK_KMM_SECTOR {
public:
    explicit TK_KMM_SECTOR(const TK_KMM_SECTOR_SPEC& spec) {
        const std::string stem = unique_memory_path("tk_kmm");
        load(m_top, stem + "_top", tk_header_chip_family_text(spec.header_blocks), tk_header_chip_device_text());
        if (spec.in_sector) {
            m_sector = std::make_unique<ORBEX_MBLOCK>(0, 0, &m_eblock);
        } else {
            m_lone = std::make_unique<ORBEX_GEN>();
        }
        load(gen(), stem + "_sector", spec.family_text(), spec.device_text());
        if (m_sector) m_sector->set_cnoc(spec.cnoc_x, spec.cnoc_y, false);
        block = dynamic_cast<ORBEX_DBLOCK*>(gen().get_block(spec.block, false));
    }

    ORBEX_GEN& gen() { return m_sector ? *m_sector->sector_gen() : *m_lone; }
    template <typename MGR>
    MGR* mgr() const {
        return block != nullptr ? dynamic_cast<MGR*>(block->frame_mgr()) : nullptr;
    }
    // Hands the image to the block's slot (size in bits).
    void set_image(ORBEX_BLOCK_DATA_TYPE slot, const std::vector<uint8_t>& image, uint32_t bits) {
        block->set_data(slot, image.data(), bits, nullptr);
    }
    void set_image(ORBEX_BLOCK_DATA_TYPE slot, const std::vector<uint8_t>& image) {
        set_image(slot, image, static_cast<uint32_t>(image.size() * 8));
    }

    ORBEX_DBLOCK* block = nullptr;

private:
    static void load(ORBEX_GEN& gen, const std::string& name, const std::string& family, const std::string& device) {
        load_description_texts(gen, name, family, device, DEVDB_DEVICE_TK_MINICHIP);
    }

    ORBEX_GEN m_top;
    ORBEX_EBLOCK m_eblock{DEVDB_BLOCK_SECTOR_ARRAY, &m_top};
    std::unique_ptr<ORBEX_MBLOCK> m_sector;
    std::unique_ptr<ORBEX_GEN> m_lone;
};

using BYTES = std::vector<uint8_t>;

// A frame cut from an image: `length` bytes from `offset` in its core segment, behind a
// 4-byte header segment holding the bus address when there is one.
struct CUT {
    uint64_t offset;
    uint32_t length;
    std::optional<uint32_t> address;
};

inline void expect_cut(const ORBEX_FRAME& frame, const BYTES& image, const CUT& cut) {
    ASSERT_LE(cut.offset + cut.length, image.size());
    ASSERT_EQ(frame.m_segments.size(), cut.address ? 2u : 1u);
    EXPECT_FALSE(frame.m_alt_channel || frame.m_nop_after);
    if (cut.address) {
        EXPECT_EQ(frame.m_segments[0]->m_kind, ORBEX_SEG_HEADER);
        const BYTES header = segment_bytes(frame, ORBEX_SEG_HEADER);
        ASSERT_EQ(header.size(), 4u);
        EXPECT_EQ(u32_at(header.data()), *cut.address);
    }
    EXPECT_EQ(frame.m_segments.back()->m_kind, ORBEX_SEG_CORE);
    EXPECT_EQ(segment_bytes(frame, ORBEX_SEG_CORE),
              BYTES(image.begin() + static_cast<std::ptrdiff_t>(cut.offset),
                    image.begin() + static_cast<std::ptrdiff_t>(cut.offset + cut.length)));
}

// Every frame of the block against its expected cut.
inline void expect_cuts(ORBEX_DBLOCK& block, const BYTES& image, const std::vector<CUT>& cuts) {
    ASSERT_EQ(block.get_number_of_frames(), cuts.size());
    for (uint32_t i = 0; i < cuts.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        expect_cut(*block.get_frame_at(i), image, cuts[i]);
    }
}

}  // namespace tk_kmm_test
