// The generator's 2D libraries: the merge of the 2D engines registered with it into
// one library buffer (the two most frequent IP rows of each CRAM IP type and the most
// frequent ERAM row), the predictions against them, and the buffer's read-out.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_info.h"

namespace {

// Four CRAM IP types get libraries, then the ERAM library.
constexpr uint32_t IP_LIBS_COUNT = TK_IP_TYPE_LIB_CNT + 1;
constexpr uint32_t ERAM_LIB_INDEX = TK_IP_TYPE_LIB_CNT;
// Up to two libraries per CRAM IP type.
constexpr uint32_t CRAM_LIBS_PER_TYPE = 2;
// Library offsets are handed out in 8-byte units.
constexpr uint32_t LIB_OFFSET_UNIT = 8;
// Bit 3 of tk_2d_compression switches prediction on (with advanced S4).
constexpr uint32_t PREDICTION_BIT = 0x8;

constexpr int MERGE_DEBUG_LEVEL = 2;

// Each engine once, in registration order: a block loop run again registers its
// engines again.
std::vector<ORBEX_TK_2D_ENGINE*> distinct_engines(const std::vector<ORBEX_TK_2D_ENGINE*>& registered) {
    std::vector<ORBEX_TK_2D_ENGINE*> engines;
    std::set<ORBEX_TK_2D_ENGINE*> seen;
    for (ORBEX_TK_2D_ENGINE* engine : registered) {
        ORBEX_REQUIRE(engine != nullptr, engines.empty() ? "first_eng != nullptr" : "eng != nullptr");
        if (seen.insert(engine).second) engines.push_back(engine);
    }
    return engines;
}

// The library buffer while the merge fills it.
class LIB_BUFFER {
public:
    explicit LIB_BUFFER(uint64_t size) {
        ORBEX_REQUIRE(size <= UINT32_MAX, orbex_sprintf("2D libraries of %u bytes exceed 32 bits", size));
        m_data.resize(static_cast<size_t>(size));
    }
    std::span<uint8_t> at(uint64_t offset, uint64_t bytes) {
        ORBEX_REQUIRE(offset + bytes <= m_data.size(),
                      orbex_sprintf("Library bytes %u to %u lie past the %u-byte 2D library buffer", offset,
                                    offset + bytes, static_cast<uint64_t>(m_data.size())));
        return {m_data.data() + offset, static_cast<size_t>(bytes)};
    }
    std::vector<uint8_t> release() { return std::move(m_data); }

private:
    std::vector<uint8_t> m_data;
};

// How the libraries are predicted against once merged.
struct PREDICTION_SETTINGS {
    bool predict = false;   // prediction is on at all
    bool combined = false;  // CRAM: the combined targeted-row-history flow
    bool qb_4cnoc = false;  // CRAM, separate flow: row prediction follows
};

// The buffer is laid out as the first engine lays out its libraries, whether or not it
// holds IPs of a type; an engine whose IP rows do not fit that layout is refused
// wherever it would read or write a library.
std::array<uint32_t, IP_LIBS_COUNT> library_sizes(const ORBEX_TK_2D_ENGINE& first_engine) {
    std::array<uint32_t, IP_LIBS_COUNT> sizes{};
    for (uint32_t t = 0; t < TK_IP_TYPE_LIB_CNT; ++t) sizes[t] = first_engine.get_lib_size(t);
    sizes[ERAM_LIB_INDEX] = first_engine.get_lib_size(TK_IP_TYPE_ERAM);
    return sizes;
}

// Room for what the last merge laid down, then for the fullest layout of this one.
uint64_t buffer_room(const std::array<uint32_t, IP_LIBS_COUNT>& sizes, uint32_t previous_size) {
    uint64_t total = previous_size;
    for (uint32_t t = 0; t < TK_IP_TYPE_LIB_CNT; ++t) total += uint64_t{CRAM_LIBS_PER_TYPE} * sizes[t];
    return total + sizes[ERAM_LIB_INDEX];
}

// One merge: the engines, the top engine that ranks the candidate rows, and the library
// buffer with its write position. Libraries are laid down one after another.
class LIB_MERGE {
public:
    LIB_MERGE(const std::vector<ORBEX_TK_2D_ENGINE*>& engines, ORBEX_TK_2D_ENGINE& top_engine, uint64_t room)
        : m_engines(engines), m_top_engine(top_engine), m_buffer(room) {}

    // The libraries of one CRAM IP type at the write position, then the predictions
    // against them; returns the type's offset.
    uint32_t merge_cram_type(uint32_t ip_type, uint32_t size, const PREDICTION_SETTINGS& settings) {
        const uint32_t offset = static_cast<uint32_t>(m_position);
        for (uint32_t j = 0; j < CRAM_LIBS_PER_TYPE; ++j) {
            print_debug(MERGE_DEBUG_LEVEL, "Clear lib %d for IP %d", j, ip_type);
            std::span<uint8_t> library;
            uint32_t crc = 0;
            if (!take_library(ip_type, size, library, crc)) continue;
            for (ORBEX_TK_2D_ENGINE* engine : m_engines) engine->mark_lib_instances(ip_type, crc, j, library);
            m_position += size;
        }
        if (settings.predict) predict_cram_type(ip_type, offset, size, settings);
        return offset;
    }

    // The ERAM library at the write position, each engine marked and predicted against
    // it in turn; returns its offset.
    uint32_t merge_eram(uint32_t size, bool predict) {
        const uint32_t offset = static_cast<uint32_t>(m_position);
        std::span<uint8_t> library;
        uint32_t crc = 0;
        if (!take_library(TK_IP_TYPE_ERAM, size, library, crc)) return offset;
        for (ORBEX_TK_2D_ENGINE* engine : m_engines) {
            engine->mark_lib_instances(TK_IP_TYPE_ERAM, crc, 0, library);
            if (!predict) continue;
            // Row prediction reads the frames before the target residuals replace them.
            engine->run_target_prediction(TK_IP_TYPE_ERAM, library, 0);
            engine->run_row_prediction(TK_IP_TYPE_ERAM, false);
            engine->apply_target_residuals(TK_IP_TYPE_ERAM, library);
        }
        m_position += size;
        return offset;
    }

    uint32_t size() const { return static_cast<uint32_t>(m_position); }
    std::vector<uint8_t> release() { return m_buffer.release(); }

private:
    // Finds the type's next library among the engines' IP rows and copies it in at the
    // write position; false when the type has no candidates left.
    bool take_library(uint32_t ip_type, uint32_t size, std::span<uint8_t>& library, uint32_t& crc) {
        if (!m_top_engine.take_top_lib_candidate(ip_type, crc)) return false;
        library = m_buffer.at(m_position, size);
        const bool found_lib = std::any_of(m_engines.begin(), m_engines.end(), [&](ORBEX_TK_2D_ENGINE* engine) {
            return engine->extract_lib(crc, ip_type, library);
        });
        ORBEX_CHECK(found_lib);
        return true;
    }

    void predict_cram_type(uint32_t ip_type, uint32_t offset, uint32_t size, const PREDICTION_SETTINGS& settings) {
        // Library 1 is addressed after library 0 even when it was not found: predictions
        // then see what the buffer holds there.
        const std::span<const uint8_t> lib0 = m_buffer.at(offset, size);
        const std::span<const uint8_t> lib1 = m_buffer.at(uint64_t{offset} + size, size);
        if (settings.combined) {
            for (ORBEX_TK_2D_ENGINE* engine : m_engines)
                engine->run_targeted_row_history_prediction(ip_type, lib0, lib1);
            return;
        }
        for (uint32_t j = 0; j < CRAM_LIBS_PER_TYPE; ++j) {
            for (ORBEX_TK_2D_ENGINE* engine : m_engines)
                engine->run_target_prediction(ip_type, j == 0 ? lib0 : lib1, j);
        }
        if (settings.qb_4cnoc) {
            for (ORBEX_TK_2D_ENGINE* engine : m_engines) engine->run_row_prediction(ip_type, true);
        }
    }

    const std::vector<ORBEX_TK_2D_ENGINE*>& m_engines;
    ORBEX_TK_2D_ENGINE& m_top_engine;
    LIB_BUFFER m_buffer;
    uint64_t m_position = 0;
};

}  // namespace

void ORBEX_GEN::merge_and_create_2d_libs() {
    if (m_2d_engines.empty()) return;
    const std::vector<ORBEX_TK_2D_ENGINE*> engines = distinct_engines(m_2d_engines);
    // The top engine lives until clear_2d_data: counts left unspent by an earlier merge
    // add to this merge's.
    if (!m_top_eng) {
        const DEVDB_DEVICE_INFO* device_pcf =
            m_device_pcf_info != nullptr ? m_device_pcf_info->get_device_info() : nullptr;
        ORBEX_CHECK(device_pcf != nullptr);
        m_top_eng = std::make_unique<ORBEX_TK_2D_ENGINE>(nullptr, true);
    }
    for (const ORBEX_TK_2D_ENGINE* engine : engines) m_top_eng->merge_lib_candidates(*engine);

    const std::array<uint32_t, IP_LIBS_COUNT> sizes = library_sizes(*engines.front());
    LIB_MERGE merge(engines, *m_top_eng, buffer_room(sizes, m_2d_libs_size));
    PREDICTION_SETTINGS settings;
    settings.predict = m_mgr_param.advanced_s4 != 0 && (m_mgr_param.tk_2d_compression & PREDICTION_BIT) != 0;
    std::array<uint32_t, IP_LIBS_COUNT> offsets{};

    print_debug(MERGE_DEBUG_LEVEL, "Running cram lib extraction...");
    settings.combined = cfg_is_on("orbex_use_combined_2dpred_flow", true) != 0;
    settings.qb_4cnoc = m_mgr_param.qb_4cnoc == 1;
    for (uint32_t t = 0; t < TK_IP_TYPE_LIB_CNT; ++t) offsets[t] = merge.merge_cram_type(t, sizes[t], settings);

    print_debug(MERGE_DEBUG_LEVEL, "Running eram lib extraction...");
    offsets[ERAM_LIB_INDEX] = merge.merge_eram(sizes[ERAM_LIB_INDEX], settings.predict);

    m_2d_libs_size = merge.size();
    m_2d_libs = merge.release();
    std::copy(offsets.begin(), offsets.end(), m_ip_offsets);
    for (ORBEX_TK_2D_ENGINE* engine : engines) engine->build_block_bitmap();
}

uint32_t ORBEX_GEN::get_2d_libs_size() {
    return m_2d_libs_size;
}

void ORBEX_GEN::copy_2d_libs(uint8_t* buffer, uint32_t bytes) {
    ORBEX_CHECK(bytes <= m_2d_libs_size);
    if (bytes == 0) return;
    ORBEX_CHECK(buffer != nullptr);
    std::memcpy(buffer, m_2d_libs.data(), bytes);
}

uint32_t ORBEX_GEN::get_2d_ip_libs_count() {
    return IP_LIBS_COUNT;
}

uint32_t ORBEX_GEN::get_ip_offset(uint32_t library) {
    // Every index past the CRAM types names the ERAM library.
    return m_ip_offsets[std::min(library, ERAM_LIB_INDEX)] / LIB_OFFSET_UNIT;
}

void ORBEX_GEN::clear_2d_data() {
    m_2d_libs_size = 0;
    std::fill(std::begin(m_ip_offsets), std::end(m_ip_offsets), 0);
    m_2d_libs = std::vector<uint8_t>();
    // Each listed engine belongs to its data block, which gives it up here to be deleted,
    // last registered first. The blocks are found while every listed engine still lives:
    // an engine registered twice names its block twice and is deleted once.
    std::vector<ORBEX_DBLOCK*> owners;
    for (ORBEX_TK_2D_ENGINE* engine : m_2d_engines) {
        ORBEX_DBLOCK* block = engine != nullptr ? engine->block() : nullptr;
        if (block != nullptr && block->get_2d_engine() == engine) owners.push_back(block);
    }
    m_2d_engines.clear();
    for (auto owner = owners.rbegin(); owner != owners.rend(); ++owner) (*owner)->unregister_2d_engine().reset();
    m_top_eng.reset();
}
