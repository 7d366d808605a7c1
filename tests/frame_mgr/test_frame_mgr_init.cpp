/*
 * Checks that every frame manager's init_frame_mgr reports a missing parent block and then a
 * missing configuration as internal errors, in the expected wording and from its own source file.
 * One table row per manager holds a factory, the spelling of null used in its texts, and flags
 * that say whether process and partial_process check the block first. Each row builds a fresh
 * manager with no parent and calls init_frame_mgr to hit the block check. It then attaches a bare
 * data block and calls init_frame_mgr again, which reaches the configuration check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/frame_mgr/orbex_bram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_dyn_pad_frame_mgr.h"
#include "orbex/frame_mgr/orbex_eram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_iocsr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_bbus_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_cram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_csr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_eram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ext_file_mgr.h"
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_hnockmm_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ioahb_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_iovamm_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_regscan_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ssm_params_mgr.h"
#include "orbex/frame_mgr/orbex_tk_uib_csr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_uibmmr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_wx_cram_frame_mgr.h"
#include "platform/base/msg_internal_error.h"
#include "tests/frame_mgr/test_raised_error.h"

namespace {

// Returns a factory rather than a manager, so one table can hold every manager type behind the
// common base pointer. Each call of the factory builds a new default-constructed MGR.
template <typename MGR>
std::function<std::unique_ptr<ORBEX_FRAME_MGR>()> make() {
    return [] { return std::make_unique<MGR>(); };
}

// Every manager that builds frames opens its set-up with the same two checks, in the
// words of its own family of internal errors, and reports them from its own source file.
// The builds of the managers marked refuse a missing block in the same words.
TEST(FrameMgrInit, EveryManagerChecksItsBlockAndConfigurationFirst) {
    // One row per manager type; the row's make is called once per loop pass, so no state carries
    // over between rows.
    struct CASE {
        const char* source;  // the manager's source file, as its internal errors name it
        std::function<std::unique_ptr<ORBEX_FRAME_MGR>()> make;
        const char* null_word;  // how the manager's texts spell a missing pointer
        bool process;           // building the frames checks the block first
        bool partial_process;   // and so does rebuilding them from a new image
    };
    // The expected texts are built by joining a prefix and null_word, so "block != " + "nullptr"
    // must match the manager's text exactly; a row with the wrong spelling fails both checks.
    const CASE cases[] = {
        {"orbex_cram_frame_mgr", make<ORBEX_CRAM_FRAME_MGR>(), "NULL", false, false},
        {"orbex_wx_cram_frame_mgr", make<ORBEX_WX_CRAM_FRAME_MGR>(), "NULL", false, false},
        {"orbex_legacy_cram_frame_mgr", make<ORBEX_LEGACY_CRAM_FRAME_MGR>(), "NULL", false, false},
        {"orbex_eram_frame_mgr", make<ORBEX_ERAM_FRAME_MGR>(), "NULL", true, false},
        {"orbex_iocsr_frame_mgr", make<ORBEX_IOCSR_FRAME_MGR>(), "NULL", true, false},
        {"orbex_dyn_pad_frame_mgr", make<ORBEX_DYN_OB_PAD_FRAME_MGR>(), "NULL", true, false},
        {"orbex_tk_cram_frame_mgr", make<ORBEX_TK_CRAM_FRAME_MGR>(), "NULL", true, false},
        {"orbex_tk_eram_frame_mgr", make<ORBEX_TK_ERAM_FRAME_MGR>(), "NULL", true, true},
        {"orbex_tk_bbus_frame_mgr", make<ORBEX_TK_BBUS_FRAME_MGR>(), "NULL", true, true},
        {"orbex_tk_regscan_frame_mgr", make<ORBEX_TK_REGSCAN_FRAME_MGR>(), "NULL", true, true},
        {"orbex_tk_csr_frame_mgr", make<ORBEX_TK_CSR_FRAME_MGR>(), "NULL", true, true},
        {"orbex_tk_uib_csr_frame_mgr", make<ORBEX_TK_UIB_CSR_FRAME_MGR>(), "NULL", true, false},
        {"orbex_bram_frame_mgr", make<ORBEX_BRAM_FRAME_MGR>(), "nullptr", true, true},
        {"orbex_tk_fw_file_mgr", make<ORBEX_TK_FW_FILE_MGR>(), "NULL", true, false},
        {"orbex_tk_ext_file_mgr", make<ORBEX_TK_EXT_FILE_MGR>(), "NULL", true, false},
        {"orbex_tk_hipkmm_frame_mgr", make<ORBEX_TK_HIPKMM_FRAME_MGR>(), "nullptr", true, false},
        {"orbex_tk_hnockmm_frame_mgr", make<ORBEX_TK_HNOCKMM_FRAME_MGR>(), "nullptr", true, true},
        {"orbex_tk_uibmmr_frame_mgr", make<ORBEX_TK_UIBMMR_FRAME_MGR>(), "nullptr", false, false},
        {"orbex_tk_iovamm_frame_mgr", make<ORBEX_TK_IOVAMM_FRAME_MGR>(), "nullptr", false, false},
        {"orbex_tk_ioahb_frame_mgr", make<ORBEX_TK_IOAHB_FRAME_MGR>(), "nullptr", false, false},
        {"orbex_tk_ssm_params_mgr", make<ORBEX_TK_SSM_PARAMS_MGR>(), "NULL", true, true},
    };
    for (const CASE& c : cases) {
        // Tags every failure inside this pass with the manager's source name, since the checks
        // themselves do not say which row failed.
        SCOPED_TRACE(c.source);
        const std::unique_ptr<ORBEX_FRAME_MGR> mgr = c.make();
        // The first init_frame_mgr call below relies on the manager starting without a parent.
        EXPECT_EQ(mgr->get_parent(), nullptr);

        // raised runs the call and gives back the text and file of the internal error it reports.
        const RAISED no_block = raised([&] { mgr->init_frame_mgr(); });
        EXPECT_EQ(no_block.text, std::string("block != ") + c.null_word);
        // rfind with position 0 matches only at the start, so this is a prefix test: a file such
        // as "orbex_cram_frame_mgr.cpp" passes for source "orbex_cram_frame_mgr", while a name
        // that merely contains it does not.
        EXPECT_EQ(no_block.file.rfind(c.source, 0), 0u) << no_block.file;
        if (c.process) {
            // Null arguments are enough because the block check is expected to fire before either
            // argument is used.
            EXPECT_EQ(raised([&] { mgr->process(nullptr, nullptr); }).text, no_block.text);
        }
        if (c.partial_process) {
            EXPECT_EQ(raised([&] { mgr->partial_process(nullptr, nullptr, 0, 0); }).text, no_block.text);
        }

        ORBEX_DBLOCK bare;  // without a configuration
        // Setting a parent gets past the block check, so the second init_frame_mgr call stops at
        // the configuration check instead.
        mgr->set_parent(&bare);
        EXPECT_EQ(mgr->get_parent(), &bare);
        const RAISED no_config = raised([&] { mgr->init_frame_mgr(); });
        // Both checks use the same null spelling as the block check above.
        EXPECT_EQ(no_config.text, std::string("config != ") + c.null_word);
        EXPECT_EQ(no_config.file.rfind(c.source, 0), 0u) << no_config.file;
    }
}

}  // namespace
