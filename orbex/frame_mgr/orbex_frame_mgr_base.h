// What every frame manager that builds frames shares: the owning data block, kept from
// set_parent (borrowed, never deleted), and the checks that open its set-up.
#pragma once

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame_mgr.h"

class ORBEX_FRAME_MGR_BASE : public ORBEX_FRAME_MGR {
public:
    void set_parent(ORBEX_DBLOCK* block) override { m_parent = block; }
    ORBEX_DBLOCK* get_parent() override { return m_parent; }

protected:
    ORBEX_DBLOCK* m_parent = nullptr;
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

// How init_frame_mgr of an ORBEX_FRAME_MGR_BASE opens: the manager must have its block
// (internal error `texts.block`) and the block its configuration (`texts.config`); the
// expression is that configuration. Macros, so that an internal error names the
// manager's own source file.
#define ORBEX_INIT_CONFIG(texts)                                          \
    ([this]() -> ORBEX_BLOCK_CONFIG& {                                    \
        ORBEX_REQUIRE(m_parent != nullptr, (texts).block);                \
        ORBEX_BLOCK_CONFIG* orbex_init_config = m_parent->block_config(); \
        ORBEX_REQUIRE(orbex_init_config != nullptr, (texts).config);      \
        return *orbex_init_config;                                        \
    }())

// The same checks, then the block's generator (`texts.gen`); the expression is the
// generator.
#define ORBEX_INIT_GENERATOR(texts)                            \
    ([this]() -> ORBEX_GEN& {                                  \
        ORBEX_INIT_CONFIG(texts);                              \
        ORBEX_GEN* orbex_init_gen = m_parent->get_parent();    \
        ORBEX_REQUIRE(orbex_init_gen != nullptr, (texts).gen); \
        return *orbex_init_gen;                                \
    }())
