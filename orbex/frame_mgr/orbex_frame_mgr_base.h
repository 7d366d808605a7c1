// What every frame manager that builds frames shares: the owning data block, kept from
// set_parent (borrowed, never deleted), the stored filler and overwrite count, and the
// checks that open its set-up.
#pragma once

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame_mgr.h"

class ORBEX_FRAME_MGR_BASE : public ORBEX_FRAME_MGR {
public:
    void set_parent(ORBEX_DBLOCK* block) override { m_parent = block; }
    ORBEX_DBLOCK* get_parent() override { return m_parent; }
    // Stored for the managers whose frames close with a check word (filler, then CRC-16);
    // the others never read it.
    void set_random_filler(uint16_t filler) override { m_random_filler = filler; }
    // Stored for the managers with a frame range, where process then builds frames
    // 0..count-1 when 0 < count < the frame count; the others never read it.
    void overwrite_frame_count(uint32_t count) override { m_overwrite_count = count; }
    // Only the TK managers with an expected-data image write one.
    void dump_expected_data(std::string& /*path*/) override {}

protected:
    ORBEX_DBLOCK* m_parent = nullptr;
    uint16_t m_random_filler = 0;
    uint32_t m_overwrite_count = 0;
};

// The texts of the set-up checks in a manager's own family of internal errors: the
// configuration-RAM managers and most TK managers spell a missing pointer "NULL", the
// transceiver-memory and register-bus managers "nullptr".
struct ORBEX_FRAME_MGR_INIT_TEXTS {
    const char* block;
    const char* config;
    const char* gen;
};
inline constexpr ORBEX_FRAME_MGR_INIT_TEXTS ORBEX_INIT_TEXTS_NULL{"block != NULL", "config != NULL", "gen != NULL"};
inline constexpr ORBEX_FRAME_MGR_INIT_TEXTS ORBEX_INIT_TEXTS_NULLPTR{"block != nullptr", "config != nullptr",
                                                                     "gen != nullptr"};

// How init_frame_mgr of a manager opens: the manager must have its block `parent`
// (internal error `texts.block`) and the block its configuration (`texts.config`);
// returns that configuration. The checks report as `reporting_file` at `line`.
inline ORBEX_BLOCK_CONFIG& orbex_init_config(const ORBEX_DBLOCK* parent, const ORBEX_FRAME_MGR_INIT_TEXTS& texts,
                                             const char* reporting_file, int line) {
    ORBEX_REQUIRE_AS(reporting_file, line, parent != nullptr, texts.block);
    ORBEX_BLOCK_CONFIG* config = parent->block_config();
    ORBEX_REQUIRE_AS(reporting_file, line, config != nullptr, texts.config);
    return *config;
}

// The same checks, then the block's generator (`texts.gen`); returns the generator.
inline ORBEX_GEN& orbex_init_generator(const ORBEX_DBLOCK* parent, const ORBEX_FRAME_MGR_INIT_TEXTS& texts,
                                       const char* reporting_file, int line) {
    orbex_init_config(parent, texts, reporting_file, line);
    ORBEX_GEN* gen = parent->get_parent();
    ORBEX_REQUIRE_AS(reporting_file, line, gen != nullptr, texts.gen);
    return *gen;
}

// The same, in a manager's member function: macros, so that an internal error names the
// manager's own source file and the line of the check.
#define ORBEX_INIT_CONFIG(texts) orbex_init_config(m_parent, (texts), ORBEX_REPORTING_FILE, __LINE__)
#define ORBEX_INIT_GENERATOR(texts) orbex_init_generator(m_parent, (texts), ORBEX_REPORTING_FILE, __LINE__)
