/*
 * Checks how ORBEX_DBLOCK drives its frame manager and 2D engine. ORBEX_DBLOCK_TEST_ACCESS puts a
 * FAKE_FRAME_MGR straight into the block. The fake rebuilds the block as one empty frame per
 * process call and records each call in a MGR_LOG owned by the fixture, so the record survives
 * when the block deletes the fake. The tests cover the kept, unkept, skipped and reset paths of
 * process and partial_process, forwarding of the manager's other calls, a manager made from the
 * frame description, and the processed mark. Dblock2dSegments checks how get_frame_2d_segments
 * picks core bytes from the engine's marker/range list and a BROW_FRAME_SIZE argument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_frame_mgr.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/fixtures/internal_error_text.h"

// Installs a manager of the test's choosing, which the block's factory cannot make.
class ORBEX_DBLOCK_TEST_ACCESS {
public:
    // Replaces any manager the block holds; from here on the block owns the new one.
    static void set_frame_mgr(ORBEX_DBLOCK& block, std::unique_ptr<ORBEX_FRAME_MGR> mgr) {
        block.m_frame_mgr = std::move(mgr);
    }
};

namespace {

// What the fake manager was asked, kept outside it so the test still sees it after the
// block has deleted the manager.
struct MGR_LOG {
    int processed = 0;
    int registered = 0;
    bool destroyed = false;
    // One entry per partial_process call, holding first and last as passed.
    std::vector<std::pair<uint32_t, uint32_t>> partial_ranges;
    uint32_t filler = 0;
    uint32_t overwrite_count = 0;
    std::string dump_path;
    ORBEX_DBLOCK* lfsr_block = nullptr;
    ORBEX_BLOCK_CONFIG* config = nullptr;
    // What the fake's process returns; set it before the block is processed.
    bool process_result = true;
};

// Rebuilds the block as one frame per process call; answers with what the log asks.
class FAKE_FRAME_MGR : public ORBEX_FRAME_MGR {
public:
    explicit FAKE_FRAME_MGR(MGR_LOG& log) : m_log(log) {}
    ~FAKE_FRAME_MGR() override { m_log.destroyed = true; }
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override {
        ++m_log.processed;
        m_log.config = config;
        // Clearing before adding means a second run leaves one frame, not two, which
        // KeptBlockIsBuiltOnceUntilReset checks.
        block->clear_frames();
        block->add_frame(new ORBEX_FRAME());
        return m_log.process_result;
    }
    bool partial_process(ORBEX_DBLOCK*, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override {
        m_log.config = config;
        m_log.partial_ranges.emplace_back(first, last);
        return true;
    }
    void set_parent(ORBEX_DBLOCK*) override {}
    ORBEX_DBLOCK* get_parent() override { return nullptr; }
    uint32_t get_number_of_potential_frames() override { return 42; }
    bool init_frame_mgr() override { return true; }
    void set_random_filler(uint16_t filler) override { m_log.filler = filler; }
    void overwrite_frame_count(uint32_t count) override { m_log.overwrite_count = count; }
    void dump_expected_data(std::string& path) override { m_log.dump_path = path; }
    void register_2d_engine(ORBEX_DBLOCK*) override { ++m_log.registered; }
    uint32_t get_user_data_lfsr(ORBEX_DBLOCK* block, uint32_t a, uint32_t b, uint64_t c, uint32_t d) override {
        m_log.lfsr_block = block;
        // Returns the sum of its arguments so a test can see they were passed through unchanged: 1
        // + 2 + 3 + 4 = 10.
        return a + b + static_cast<uint32_t>(c) + d;
    }

private:
    MGR_LOG& m_log;
};

// Counts the hashing requests and carries a segment list of the test's choosing.
class FAKE_2D_ENGINE : public ORBEX_TK_2D_ENGINE {
public:
    explicit FAKE_2D_ENGINE(int& hashed) : m_hashed(hashed) {}
    void hash_sector() override { ++m_hashed; }

private:
    int& m_hashed;
};

// log is declared before block, so the block, destroyed first, deletes the fake while the log it
// writes to still exists.
class DblockProcess : public ::testing::Test {
protected:
    void install_fake(ORBEX_DBLOCK& target) {
        ORBEX_DBLOCK_TEST_ACCESS::set_frame_mgr(target, std::make_unique<FAKE_FRAME_MGR>(log));
    }
    // The block takes the engine pointer; the engine counts each hash request into the fixture's
    // hashed.
    void give_engine() { block.set_2d_engine(new FAKE_2D_ENGINE(hashed)); }

    MGR_LOG log;
    int hashed = 0;
    ORBEX_GEN gen;
    ORBEX_DBLOCK block{DEVDB_BLOCK_CRAM, &gen};
};

TEST_F(DblockProcess, KeptBlockIsBuiltOnceUntilReset) {
    install_fake(block);
    // With keep true, the second call does not reach the manager; reset_process lets the next call
    // reach it again.
    EXPECT_TRUE(block.process(true));
    EXPECT_TRUE(block.process(true));
    EXPECT_EQ(log.processed, 1);
    EXPECT_EQ(log.config, block.block_config());
    block.reset_process();
    EXPECT_TRUE(block.process(true));
    EXPECT_EQ(log.processed, 2);
    EXPECT_EQ(block.get_number_of_frames(), 1u);  // rebuilt, not appended
    EXPECT_EQ(log.registered, 0);                 // kept blocks register separately
}

TEST_F(DblockProcess, UnkeptBlockRegistersItsEngineAndStaysUnprocessed) {
    install_fake(block);
    log.process_result = false;
    EXPECT_FALSE(block.process(false));
    EXPECT_EQ(log.registered, 1);  // whatever the manager's result
    // After the refused build, even a kept call runs the manager again, so the count reaches 2.
    EXPECT_FALSE(block.process(true));
    EXPECT_EQ(log.processed, 2);
}

TEST_F(DblockProcess, EngineHashesOnlyAfterASuccessfulBuild) {
    install_fake(block);
    give_engine();
    log.process_result = false;
    block.process(false);
    // A refused build leaves the engine unhashed; only the successful build triggers hash_sector.
    EXPECT_EQ(hashed, 0);
    log.process_result = true;
    block.process(false);
    EXPECT_EQ(hashed, 1);
}

TEST_F(DblockProcess, SkippedBlockIsNotBuiltButPartialProcessStillIs) {
    install_fake(block);
    // A skipped block's process returns true without running the manager or registering, but
    // partial_process ignores the skip mark.
    block.set_skip(true);
    EXPECT_TRUE(block.process(false));
    EXPECT_EQ(log.processed, 0);
    EXPECT_EQ(log.registered, 0);
    EXPECT_TRUE(block.partial_process(3, 7));
    EXPECT_EQ(log.partial_ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 7}}));
    EXPECT_EQ(log.config, block.block_config());
}

TEST_F(DblockProcess, RegisteringTheEngineNeedsAKeptBlock) {
    install_fake(block);
    block.register_2d_engine();  // no engine: nothing to register
    EXPECT_EQ(log.registered, 0);

    give_engine();
    block.process(false);
    EXPECT_EQ(log.registered, 1);
    // After an unkept process the block is not in the processed state that register_2d_engine
    // requires; a kept process puts it there.
    EXPECT_EQ(internal_error_text([&] { block.register_2d_engine(); }), "m_processed");
    block.process(true);
    block.register_2d_engine();
    EXPECT_EQ(log.registered, 2);
}

TEST_F(DblockProcess, ForwardingToTheManager) {
    // Without a manager: neutral answers, and the expected-data dump has nowhere to go.
    EXPECT_EQ(block.get_number_of_potential_frames(), 0u);
    EXPECT_EQ(block.get_user_data_lfsr(1, 2, 3, 4), 0u);
    // Without a manager, overwrite_frame_count does nothing instead of failing.
    block.overwrite_frame_count(9);
    EXPECT_EQ(internal_error_text([&] { block.dump_expected_data("out"); }), "m_frame_mgr != nullptr");

    install_fake(block);
    EXPECT_EQ(block.get_number_of_potential_frames(), 42u);
    EXPECT_EQ(block.get_user_data_lfsr(1, 2, 3, 4), 10u);
    EXPECT_EQ(log.lfsr_block, &block);
    block.overwrite_frame_count(9);
    EXPECT_EQ(log.overwrite_count, 9u);
    block.set_random_filler(0xBEEF);
    EXPECT_EQ(log.filler, 0xBEEFu);
    block.dump_expected_data("images/cram");
    EXPECT_EQ(log.dump_path, "images/cram");
}

TEST_F(DblockProcess, BlockWithoutConfigurationCannotBeBuilt) {
    ORBEX_DBLOCK bare;
    install_fake(bare);
    // The configuration is checked before the installed manager is used, so the fake never runs.
    EXPECT_EQ(internal_error_text([&] { bare.process(false); }), "m_block_config != nullptr");
    EXPECT_EQ(internal_error_text([&] { bare.partial_process(0, 0); }), "m_block_config != nullptr");
    EXPECT_EQ(internal_error_text([&] { bare.set_random_filler(1); }), "m_block_config != nullptr");
    EXPECT_EQ(log.processed, 0);
}

TEST_F(DblockProcess, ManagerMadeOnDemandIsInitialised) {
    // The external-file manager's set-up insists on a configuration: reaching its
    // check shows that the manager made inside process was initialised before use.
    ORBEX_DBLOCK bare;
    bare.set_frame_info(new FRAME_INFO{DEVDB_FRAME_TK_EXT_FILE});
    EXPECT_EQ(internal_error_text([&] { bare.process(false); }), "config != NULL");
    EXPECT_EQ(bare.frame_mgr(), nullptr);  // a manager that is not ready is not kept
    EXPECT_EQ(internal_error_text([&] { bare.partial_process(0, 0); }), "config != NULL");
    EXPECT_EQ(internal_error_text([&] { bare.set_random_filler(1); }), "config != NULL");

    // With a configuration, the external-file manager is set up and kept, and the frame added
    // beforehand is gone after processing.
    block.set_frame_info(new FRAME_INFO{DEVDB_FRAME_TK_EXT_FILE});
    block.add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(block.process(false));
    ASSERT_NE(block.frame_mgr(), nullptr);
    EXPECT_EQ(block.get_number_of_frames(), 0u);
}

TEST_F(DblockProcess, InitialisingAgainReplacesTheManager) {
    install_fake(block);
    // init_frame_mgr deletes the installed fake and makes a manager from the new description; the
    // new manager reports 0 potential frames.
    block.set_frame_info(new FRAME_INFO{DEVDB_FRAME_QB_ESRAM_BBUS});
    EXPECT_TRUE(block.init_frame_mgr());
    EXPECT_TRUE(log.destroyed);
    ASSERT_NE(block.frame_mgr(), nullptr);
    EXPECT_EQ(block.get_number_of_potential_frames(), 0u);

    // Without a frame description there is no frame type to choose a manager by.
    ORBEX_DBLOCK untyped(DEVDB_BLOCK_CRAM, &gen);
    EXPECT_EQ(internal_error_text([&] { untyped.init_frame_mgr(); }), "Unsupported Dynamic Block");
    // process meets the same refusal when it needs a manager.
    EXPECT_EQ(internal_error_text([&] { untyped.process(false); }), "Unsupported Dynamic Block");
}

// Whether a block went through processing, which an empty frame list cannot tell: a
// block processed to no frames and one never processed both hold none.
TEST_F(DblockProcess, ProcessedMarkFollowsEveryWayOfProcessing) {
    struct CASE {
        const char* name;
        bool skip;
        bool manager_result;
        std::function<void(ORBEX_DBLOCK&)> run;
        bool processed;
        uint32_t manager_runs;
    };
    // The mark is set by any process call, even one the manager refused or the skip mark cut
    // short, and by partial_process. reset_process does not clear it, and a skip mark alone does
    // not set it.
    const CASE cases[] = {
        {"never processed", false, true, [](ORBEX_DBLOCK&) {}, false, 0},
        {"reset without processing", false, true, [](ORBEX_DBLOCK& b) { b.reset_process(); }, false, 0},
        {"processed by the block loop", false, true, [](ORBEX_DBLOCK& b) { b.process(false); }, true, 1},
        {"kept, then reset for another run", false, true,
         [](ORBEX_DBLOCK& b) {
             b.process(true);
             b.reset_process();
         },
         true, 1},
        {"the manager refused the data", false, false, [](ORBEX_DBLOCK& b) { b.process(false); }, true, 1},
        {"built in part", false, true, [](ORBEX_DBLOCK& b) { b.partial_process(0, 3); }, true, 0},
        {"marked to skip, then processed", true, true, [](ORBEX_DBLOCK& b) { b.process(false); }, true, 0},
        {"marked to skip only", true, true, [](ORBEX_DBLOCK&) {}, false, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        MGR_LOG case_log;
        case_log.process_result = c.manager_result;
        ORBEX_DBLOCK target(DEVDB_BLOCK_CRAM, &gen);
        // A fresh log and target for each case, so the run counts of different cases never mix.
        ORBEX_DBLOCK_TEST_ACCESS::set_frame_mgr(target, std::make_unique<FAKE_FRAME_MGR>(case_log));
        target.set_skip(c.skip);
        c.run(target);
        EXPECT_EQ(target.has_been_processed(), c.processed);
        EXPECT_EQ(case_log.processed, static_cast<int>(c.manager_runs));
    }
}

// A TK CRAM block of four frames, two per IP row; frame i's core is 10i, 10i+1, ... 10i+5.
class Dblock2dSegments : public ::testing::Test {
protected:
    // Each frame's 6-byte core holds 10i+b, so every byte read names its frame and position.
    // BROW_FRAME_SIZE 2 puts frames 0 and 1 in row 0 and frames 2 and 3 in row 1.
    Dblock2dSegments() {
        block.block_config()->add_arg(&brow_frame_size);
        for (uint8_t i = 0; i < 4; ++i) {
            auto frame = std::make_unique<ORBEX_FRAME>();
            auto core = std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, 6, true);
            for (uint8_t b = 0; b < 6; ++b) core->m_data[b] = static_cast<uint8_t>(10 * i + b);
            frame->add_segment(std::move(core));
            block.add_frame(frame.release());
        }
    }

    FAKE_2D_ENGINE* give_engine(std::vector<uint32_t> segs) {
        auto* engine = new FAKE_2D_ENGINE(hashed);
        engine->two_d_segs() = std::move(segs);
        block.set_2d_engine(engine);
        return engine;
    }

    std::vector<uint8_t> segments_of(uint32_t index) {
        // dest is pre-filled with 0xEE and cut to the count returned, so only the bytes written
        // are compared.
        std::vector<uint8_t> dest(16, 0xEE);
        const uint32_t n = block.get_frame_2d_segments(index, dest.data());
        dest.resize(n);
        return dest;
    }

    // A marker has the row in its high half and 0xFFFF in its low half. A range packs its start
    // above its end, and the end is exclusive: range(0, 2) reads core bytes 0 and 1.
    static constexpr uint32_t marker(uint32_t row) { return row << 16 | 0xFFFF; }
    static constexpr uint32_t range(uint32_t start, uint32_t end) { return start << 16 | end; }

    int hashed = 0;
    ORBEX_GEN gen;
    ORBEX_DBLOCK block{DEVDB_BLOCK_CRAM, &gen};
    DEVDB_ARG brow_frame_size{DEVDB_ARGUMENT_BROW_FRAME_SIZE, DEVDB_BLOCK_CRAM, 1, std::vector<uint32_t>{2}};
};

TEST_F(Dblock2dSegments, WithoutEngineNothingIsRead) {
    std::vector<uint8_t> dest(4, 0xEE);
    EXPECT_EQ(block.get_frame_2d_segments(0, dest.data()), 0u);
    EXPECT_EQ(dest, std::vector<uint8_t>(4, 0xEE));
}

TEST_F(Dblock2dSegments, EachFrameReadsItsRowsRanges) {
    // Rows listed out of order: the ranges of a row run up to the next row's marker.
    give_engine({marker(1), range(1, 3), marker(2), range(0, 6), marker(0), range(0, 2), range(4, 5), marker(1)});
    // Row 0's ranges run from marker(0) up to the trailing marker(1), and frames 2 and 3 use the
    // ranges after the first marker(1). Row 2's range names no existing frame.
    EXPECT_EQ(segments_of(0), (std::vector<uint8_t>{0, 1, 4}));
    EXPECT_EQ(segments_of(1), (std::vector<uint8_t>{10, 11, 14}));
    EXPECT_EQ(segments_of(2), (std::vector<uint8_t>{21, 22}));
    EXPECT_EQ(segments_of(3), (std::vector<uint8_t>{31, 32}));
    EXPECT_EQ(segments_of(4), (std::vector<uint8_t>{}));  // row 2 exists, frame 4 does not
}

TEST_F(Dblock2dSegments, RangesArePlacedAtTheirOffsets) {
    // An empty range reads nothing and moves nothing; ranges land back to back.
    give_engine({marker(0), range(2, 2), range(5, 6), range(0, 1)});
    std::vector<uint8_t> dest(4, 0xEE);
    EXPECT_EQ(block.get_frame_2d_segments(1, dest.data()), 2u);
    EXPECT_EQ(dest, (std::vector<uint8_t>{15, 10, 0xEE, 0xEE}));
}

TEST_F(Dblock2dSegments, ANewEngineOrListIsFollowed) {
    FAKE_2D_ENGINE* engine = give_engine({marker(0), range(0, 1)});
    EXPECT_EQ(segments_of(0), (std::vector<uint8_t>{0}));
    // The list is read again on each call; the entry before the first marker belongs to no row.
    engine->two_d_segs() = {range(0, 1), marker(0), range(3, 4), marker(1), range(2, 3)};
    EXPECT_EQ(segments_of(0), (std::vector<uint8_t>{3}));
    EXPECT_EQ(segments_of(2), (std::vector<uint8_t>{22}));
    // A replacing engine's list is the one read from then on.
    give_engine({marker(1), range(5, 6)});
    EXPECT_EQ(segments_of(2), (std::vector<uint8_t>{25}));
}

TEST_F(Dblock2dSegments, Faults) {
    struct CASE {
        const char* what;
        std::vector<uint32_t> brow_frame_size;
        std::vector<uint32_t> segs;
        uint32_t index;
        const char* text;
    };
    // Frame 2 at two frames per row is row 1, which has no marker. Frame 0x10000 at one per row is
    // row 0x10000, past the 16 bits a marker gives its row, and it is reported as not found.
    const CASE cases[] = {
        {"row without marker", {2}, {marker(0), range(0, 1)}, 2, "it != two_d_segs.end()"},
        {"row past the markers' reach", {1}, {marker(0), range(0, 1)}, 0x10000, "it != two_d_segs.end()"},
        {"end before start", {2}, {marker(0), range(3, 1)}, 0, "range_end >= range_start"},
        {"frames per row 0", {0}, {marker(0)}, 0, "frames_per_row > 0"},
        {"empty row table", {}, {marker(0)}, 0, "arg_size > 0"},
    };
    for (const CASE& c : cases) {
        ORBEX_DBLOCK target(DEVDB_BLOCK_CRAM, &gen);
        // Width 1 for a one-value table, and width 0 when the table is empty.
        DEVDB_ARG arg(DEVDB_ARGUMENT_BROW_FRAME_SIZE, DEVDB_BLOCK_CRAM, c.brow_frame_size.empty() ? 0 : 1,
                      c.brow_frame_size);
        target.block_config()->add_arg(&arg);
        target.add_frame(new ORBEX_FRAME());
        auto* engine = new FAKE_2D_ENGINE(hashed);
        engine->two_d_segs() = c.segs;
        target.set_2d_engine(engine);
        uint8_t dest[8] = {};
        EXPECT_EQ(internal_error_text([&] { target.get_frame_2d_segments(c.index, dest); }), c.text) << c.what;
    }
    // A block with no BROW_FRAME_SIZE argument at all fails the same size check as an empty table.
    ORBEX_DBLOCK no_arg(DEVDB_BLOCK_CRAM, &gen);
    no_arg.set_2d_engine(new FAKE_2D_ENGINE(hashed));
    uint8_t dest[1] = {};
    EXPECT_EQ(internal_error_text([&] { no_arg.get_frame_2d_segments(0, dest); }), "arg_size > 0");
}

}  // namespace
