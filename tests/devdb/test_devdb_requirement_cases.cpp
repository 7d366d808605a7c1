// One case for every name the requirement rows give: a sample description broken as a
// row describes, the finding the description check gives for it, and what the library
// does with the same description and settings. An error finding must mean the library
// fails; a warning that it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orbex/orbex_imblock_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_builder.h"
#include "platform/devdb/devdb_requirement_rows.h"
#include "platform/devdb/devdb_requirements.h"
#include "tests/devdb/devdb_requirement_support.h"
#include "tests/devdb/devdb_test_support.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_bbus_sector.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_eram_sector.h"
#include "tests/fixtures/tk_header_blocks.h"
#include "tests/fixtures/yw/yw_cram_device.h"

using devdb_test::REGISTERED_PAIR;

namespace {

// What the library and the check made of one broken description.
struct OUTCOME {
    // True when the library raised an internal error or one of its calls returned false. It stays
    // false when check_only skipped the run.
    bool library_fails = false;
    std::string library;  // the internal error, or why the run stopped
    // Everything DEVDB_REQUIREMENTS::check reported for the same texts and settings. A case looks
    // up its one finding by name among them.
    std::vector<DEVDB_FINDING> findings;
};

// Set while a case whose library side ran in a process of its own is checked: the
// library is not run again here, where its header widths would stay fixed for the
// later tests.
bool check_only = false;

// Runs `fn` (true when the library got through) and tells how it ended.
template <typename FN>
void run_library(OUTCOME& outcome, FN&& fn) {
    // With check_only set, the outcome is left as constructed: library_fails false and library
    // empty. The caller then supplies the library's verdict itself, which is what the
    // fresh-process cases and the coverage test do.
    if (check_only) return;
    bool ran = false;
    // internal_error_text runs the callable and returns the internal error's text, or
    // NO_INTERNAL_ERROR when none was raised. An error that stops fn before it returns leaves ran
    // false.
    outcome.library = internal_error_text([&] { ran = fn(); });
    // A run fails in either of two ways: an internal error, or a return of false without one.
    outcome.library_fails = outcome.library != NO_INTERNAL_ERROR || !ran;
    // When the run stopped on a false return rather than an error, this gives the assertion
    // message a reason.
    if (outcome.library == NO_INTERNAL_ERROR && !ran) outcome.library = "a call returned false";
}

using OPTIONS = std::function<void(ORBEX_MGR_PARAM&)>;
// Leaves every option as ORBEX_MGR_PARAM constructs it.
void defaults(ORBEX_MGR_PARAM&) {}

// The YW fixture device, changed; loaded and its CRAM block processed.
std::function<OUTCOME()> yw(std::function<void(yw_fixture::YW_DEVICE_SPEC&)> change, OPTIONS options = defaults) {
    // The case is a callable built when the list is made and run only by the test, so no spec,
    // bench or registration exists until the case runs. change and options are captured by copy,
    // because the lambda outlives the arguments.
    return [change, options] {
        yw_fixture::YW_DEVICE_SPEC spec;
        change(spec);
        OUTCOME outcome;
        run_library(outcome, [&] {
            // The bench is built inside run_library, so an internal error raised while
            // constructing or loading it is caught and counted as a failure.
            yw_fixture::YW_CRAM_BENCH bench(spec);
            options(bench.param());
            // The && stops after a failed load, so the CRAM block is processed only when loading
            // succeeded.
            return bench.load() == ORBEX_NO_ERROR && bench.block()->process(false);
        });
        // The check reads a registered description, not the bench. The same spec is registered
        // under a path from unique_memory_path, and the registration is held until the lambda
        // returns, past the check.
        const std::string name = unique_memory_path("reqcases_yw");
        const DEVDB_REGISTRATION registration = yw_fixture::yw_description(spec).register_as(name);
        DEVDB_CHECK_SETTINGS settings;
        // One options callable edits both the library's parameters and the check's, so the two
        // judge the same configuration.
        options(settings.options);
        // The YW fixture is a single description, so the same name is passed as both family and
        // device.
        outcome.findings = DEVDB_REQUIREMENTS::check(name, name, settings);
        return outcome;
    };
}

// A parameter added to the YW fixture's CRAM block.
std::function<void(yw_fixture::YW_DEVICE_SPEC&)> yw_with(const char* type, std::vector<uint32_t> values) {
    // Sets spec.extra, the builder hook that adds entries to the fixture. It replaces any extra an
    // earlier change set, so a spec carries at most one added entry this way.
    return [type, values](yw_fixture::YW_DEVICE_SPEC& s) {
        s.extra = [type, values](DEVDB_BUILDER& b) { b.parameter(type, "CRAM", values); };
    };
}
std::function<void(yw_fixture::YW_DEVICE_SPEC&)> yw_without(std::set<std::string> names) {
    // Entries named in omit are left out of the fixture description.
    return [names](yw_fixture::YW_DEVICE_SPEC& s) { s.omit = names; };
}
std::function<void(yw_fixture::YW_DEVICE_SPEC&)> yw_without_option(const char* type) {
    return [type](yw_fixture::YW_DEVICE_SPEC& s) {
        // Removes every option whose type equals the given name.
        std::erase_if(s.options, [&](const yw_fixture::OPTION_VALUE& o) { return std::string(o.type) == type; });
    };
}

// The TK CRAM fixture sector, changed; loaded inside a sector and processed with an image.
std::function<OUTCOME()> tk_cram(std::function<void(TK_CRAM_SPEC&)> change, OPTIONS options = defaults) {
    return [change, options] {
        TK_CRAM_SPEC spec;
        change(spec);
        OUTCOME outcome;
        run_library(outcome, [&] {
            TK_CRAM_SECTOR sector(spec, true, 0, 0);
            options(sector.param());
            // A sector that built no CRAM block counts as a failed run, not an error.
            if (sector.block == nullptr) return false;
            // The image is rounded up to whole bytes, while set_data gets the exact bit count: 20
            // bits, for example, would take 3 bytes.
            const std::vector<uint8_t> image((spec.rows() * spec.cols() + 7) / 8, 0x5A);
            sector.block->set_data(ORBEX_DATA_CRAM, image.data(), spec.rows() * spec.cols(), nullptr);
            return sector.block->process(false);
        });
        // The check gets the same family and device texts, with sector set and the spec's top
        // device, matching how the sector load above used them.
        const REGISTERED_PAIR pair(spec.family_text(), spec.device_text());
        DEVDB_CHECK_SETTINGS settings;
        settings.sector = true;
        settings.top_device_type = spec.top_device;
        options(settings.options);
        outcome.findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings);
        return outcome;
    };
}

// Sample description texts by file name, edited by a case.
using TEXTS = std::map<std::string, std::string>;
using EDIT = std::function<void(TEXTS&)>;

// Reads each named sample file into the map under its file name. Edits then change these texts
// before anything is registered.
TEXTS sample_texts(const std::vector<std::string>& names) {
    TEXTS texts;
    for (const std::string& name : names) texts[name] = devdb_test::read_text(devdb_test::sample(name));
    return texts;
}

EDIT replace_in(std::string file, std::string from, std::string to) {
    return [=](TEXTS& texts) {
        // When the text lacks from, the assertion fails the test and returns from the edit. A
        // pattern that no longer matches the sample is therefore reported, rather than giving a
        // case that changes nothing.
        ASSERT_NE(texts.at(file).find(from), std::string::npos) << file << ": " << from;
        texts[file] = devdb_test::replaced(texts.at(file), from, to);
    };
}
EDIT drop_entry(std::string file, std::string type) {
    return [=](TEXTS& texts) {
        // The same guard as in replace_in: an entry of that type must be present before it is
        // dropped.
        ASSERT_NE(texts.at(file).find("type: \"" + type + "\""), std::string::npos) << file << ": " << type;
        texts[file] = devdb_test::without_entry(texts.at(file), type);
    };
}
// Text added before the description's closing brace.
EDIT append_to(std::string file, std::string text) {
    // Inserts before the text's last closing brace. The file must already be in the map and its
    // text must hold a '}'; otherwise rfind gives npos and insert throws std::out_of_range.
    return [=](TEXTS& texts) { texts[file].insert(texts[file].rfind('}'), text); };
}
EDIT edits(std::vector<EDIT> all) {
    return [all](TEXTS& texts) {
        // Edits run in list order, each on the text the earlier ones left. A later replace_in can
        // therefore match text that an earlier append_to added.
        for (const EDIT& edit : all) edit(texts);
    };
}
EDIT no_edit() {
    // An edit that changes nothing, for scenes run as the samples stand.
    return [](TEXTS&) {};
}

// A data block of a sample device and the image the case hands it.
struct IMAGE {
    const char* block;
    ORBEX_BLOCK_DATA_TYPE slot;
    // The bit count handed to set_data. The buffer made for it is (bits + 7) / 8 bytes.
    uint32_t bits;
};

// A sample pair of one flow: the edited texts loaded with the options, the images handed
// over and every block processed.
std::function<OUTCOME()> sample_pair(std::string family, std::string device, std::vector<IMAGE> images, EDIT edit,
                                     OPTIONS options = defaults) {
    // Captures family, device, images, edit and options by copy, so the returned callable owns
    // everything it needs when a test runs it.
    return [=] {
        TEXTS texts = sample_texts({family, device});
        edit(texts);
        // Registers the edited texts. pair.family and pair.device are what both the generator and
        // the check load.
        const REGISTERED_PAIR pair(texts[family], texts[device]);
        ORBEX_MGR_PARAM param;
        options(param);
        OUTCOME outcome;
        // Declared outside run_library's callable, so the image buffers outlive every set_data
        // call and the processing that follows.
        std::vector<std::vector<uint8_t>> data;
        run_library(outcome, [&] {
            ORBEX_GEN gen;
            gen.set_family_pcf(pair.family);
            gen.set_device_pcf(pair.device);
            *gen.get_mgr_param() = param;
            // Any result other than ORBEX_NO_ERROR ends the run as a failure before any image is
            // given.
            if (gen.process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) return false;
            for (const IMAGE& image : images) {
                // One buffer per image, filled with 0x5A, of (bits + 7) / 8 bytes. The 92 IOCSR
                // bits take 12 bytes.
                data.emplace_back((image.bits + 7) / 8, 0x5A);
                ORBEX_IBLOCK* block = gen.get_block(image.block, false);
                // A named block the generator lacks fails the run.
                if (block == nullptr) return false;
                block->set_data(image.slot, data.back().data(), image.bits, nullptr);
            }
            // Blocks are processed only after every image has been handed over.
            return gen.do_all_blocks();
        });
        DEVDB_CHECK_SETTINGS settings;
        // The check gets exactly the options the run used.
        settings.options = param;
        outcome.findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings);
        return outcome;
    };
}

// The samples of the legacy and YW flows, with images of the samples' sizes (the legacy
// sample's IOCSR segments hold 92 bits).
std::function<OUTCOME()> pembra(EDIT edit, OPTIONS options = defaults) {
    // Image sizes from the legacy sample: 6 * 96 = 576 CRAM bits and 92 IOCSR bits.
    return sample_pair("pembra_family_devdb.ddb", "pembra_d1.ddb",
                       {{"CRAM", ORBEX_DATA_CRAM, 6 * 96}, {"IOCSR", ORBEX_DATA_CSR, 92}}, edit, options);
}
std::function<OUTCOME()> yarrowin(EDIT edit, OPTIONS options = defaults) {
    // Sizes from the YW sample: 52 * 96 = 4992 CRAM bits and 5 * 80 = 400 ERAM bits.
    return sample_pair("yarrowin_family_devdb.ddb", "yarrowin1.ddb",
                       {{"CRAM", ORBEX_DATA_CRAM, 52 * 96}, {"ERAM", ORBEX_DATA_ERAM, 5 * 80}}, edit, options);
}

std::function<OUTCOME()> wexmore(EDIT edit, OPTIONS options = defaults) {
    // The WX sample gets one CRAM image of 4 * 48 = 192 bits.
    return sample_pair("wexmore_family_devdb.ddb", "wx_d1_non_vr_cpld.ddb", {{"CRAM", ORBEX_DATA_CRAM, 4 * 48}}, edit,
                       options);
}

// Sample file names. They are the keys of TEXTS and the files the edits name.
const char* const TALVIK_FAMILY = "talvik_family_devdb.ddb";
const char* const TALVIK_DEVICE = "tk_minichip.ddb";
const char* const SECTOR_FAMILY = "talvik_sector_family_devdb.ddb";
const char* const SECTOR_DEVICE = "tk_sector_f1.ddb";

// The sample sector with the advanced-S4 tables a larger top device than TK_MINICHIP reads.
EDIT advanced_s4_sector() {
    // Replaces the sector device text with the version that tk_sample_sector_with_advanced_s4
    // makes of it.
    return [](TEXTS& texts) { texts[SECTOR_DEVICE] = tk_sample_sector_with_advanced_s4(texts.at(SECTOR_DEVICE)); };
}

// A data block of each sample sector and its image.
struct SECTOR_IMAGE {
    const char* block;
    ORBEX_BLOCK_DATA_TYPE slot;
    // Bytes held by the image itself, unlike IMAGE, whose buffer is made while the case runs.
    std::vector<uint8_t> bytes;
    uint32_t bits;
};

// What a TALVIK case builds on the sample device of two "f1" sectors: the groups of the
// host, whether they compress, and further images for the sectors' blocks.
struct TALVIK_RUN {
    // One CRAM group by default; an empty list builds no group.
    std::vector<std::string> groups = {"CRAM"};
    // Copied into param.group_compress after the options callable has run, so this value wins over
    // any option that sets it.
    bool compress = true;
    std::vector<SECTOR_IMAGE> images = {};
    std::vector<SECTOR_IMAGE> top_images = {};  // images of the top's blocks
    uint32_t top_device = 0;                    // passed to process_pcfs
    const char* fw_block = "CNT_FW";            // the top's data block a FW group holds in each thread
    // Frame sizes the host gives a block of each sector (block, sizes); none when empty.
    std::pair<const char*, std::vector<uint32_t>> custom_frame_sizes = {};
    // INI keys set for the run and the check.
    std::vector<std::pair<std::string, std::string>> ini = {};
    // The check names sector files as the library's set-up does, not by the sample's names.
    bool library_names = false;
};

// INI values set in process while the object lives.
class INI_VALUES {
public:
    // Sets each pair as an override as soon as the object is made.
    explicit INI_VALUES(const std::vector<std::pair<std::string, std::string>>& values) {
        for (const auto& [key, value] : values) cfg_set_override(key, value);
    }
    // When the object goes out of scope, it clears every override, not only the ones it set.
    ~INI_VALUES() { cfg_clear_overrides(); }
    // Not copyable, so the overrides are cleared exactly once.
    INI_VALUES(const INI_VALUES&) = delete;
    INI_VALUES& operator=(const INI_VALUES&) = delete;
};

// The TALVIK sample, edited: loaded with the options, each sector's CRAM given an image of
// its 12 frames of 192 bits, every block processed and the host's groups collected.
std::function<OUTCOME()> talvik(EDIT edit, OPTIONS options = defaults, TALVIK_RUN run = {}) {
    // Captures edit, options and run by copy. Every file text, registration and INI value is made
    // only when the case runs.
    return [=] {
        TEXTS texts = sample_texts({TALVIK_FAMILY, TALVIK_DEVICE, SECTOR_FAMILY, SECTOR_DEVICE});
        edit(texts);
        const std::string folder = unique_memory_path("reqcases_tk");
        // The sample files under the names the sector set-up looks for; a text an edit adds
        // under a name of its own keeps it.
        const std::map<std::string, std::string> names = {{TALVIK_FAMILY, "family"},
                                                          {TALVIK_DEVICE, "device"},
                                                          {SECTOR_FAMILY, "talvik_sector_family_devdb"},
                                                          {SECTOR_DEVICE, "tk_sector_f1"}};
        std::map<std::string, std::string> registered;
        // A sample file is registered under the name its map entry gives. A text that an edit
        // added under its own key, such as aib_1 or tk_sector_dummy, keeps that key.
        for (const auto& [file, text] : texts) registered[names.count(file) != 0 ? names.at(file) : file] = text;
        // Registers every text under the folder. files.path then gives each one's path by its
        // registered name.
        const REGISTERED_DESCRIPTIONS files(folder, registered);
        // Declared before the run, so the INI overrides hold for both the library and the check
        // below and are cleared when the lambda returns.
        const INI_VALUES ini(run.ini);
        ORBEX_MGR_PARAM param;
        options(param);
        // Set after the options, so run.compress decides group compression whatever the options
        // did.
        param.group_compress = run.compress;
        OUTCOME outcome;
        run_library(outcome, [&] {
            ORBEX_GEN gen;
            gen.set_family_pcf(files.path("family"));
            gen.set_device_pcf(files.path("device"));
            *gen.get_mgr_param() = param;
            // run.top_device is passed as the last argument here, and the same value goes to the
            // check's settings.
            if (gen.process_pcfs(true, false, false, nullptr, run.top_device) != ORBEX_NO_ERROR) return false;
            // Top images are set before any sector is reached. A named top block that is missing
            // fails the run.
            for (const SECTOR_IMAGE& top_image : run.top_images) {
                ORBEX_IBLOCK* block = gen.get_block(top_image.block, false);
                if (block == nullptr) return false;
                block->set_data(top_image.slot, top_image.bytes.data(), top_image.bits, nullptr);
            }
            // Twelve frames of 192 bits: 2304 bits, or 288 bytes, each byte 0x35.
            constexpr uint32_t IMAGE_BITS = 12 * 192;
            const std::vector<uint8_t> image(IMAGE_BITS / 8, 0x35);
            std::vector<ORBEX_IMBLOCK*> sectors;
            // The sample device has two sectors, at index 0 and 1 of SECTOR_ARRAY. A missing one
            // fails the run.
            for (uint32_t i = 0; i < 2; ++i) {
                ORBEX_IMBLOCK* sector = gen.get_meta_block("SECTOR_ARRAY", i, 0);
                if (sector == nullptr) return false;
                sectors.push_back(sector);
                ORBEX_IGEN* sector_gen = sector->generator();
                // A sector without a CRAM block simply gets no image. Only the blocks that the run
                // names must exist.
                if (ORBEX_IBLOCK* cram = sector_gen->get_block("CRAM", false))
                    cram->set_data(ORBEX_DATA_CRAM, image.data(), IMAGE_BITS, nullptr);
                // The host's frame sizes go to the named block of every sector. A sector without
                // that block fails the run.
                if (run.custom_frame_sizes.first != nullptr) {
                    ORBEX_IBLOCK* block = sector_gen->get_block(run.custom_frame_sizes.first, false);
                    if (block == nullptr) return false;
                    const std::vector<uint32_t>& sizes = run.custom_frame_sizes.second;
                    block->set_custom_frame_sizes(sizes.data(), static_cast<uint32_t>(sizes.size()));
                }
                // Extra images go to the named block of each sector, and both sectors read the
                // same bytes.
                for (const SECTOR_IMAGE& extra : run.images) {
                    ORBEX_IBLOCK* block = sector_gen->get_block(extra.block, false);
                    if (block == nullptr) return false;
                    block->set_data(extra.slot, extra.bytes.data(), extra.bits, nullptr);
                }
            }
            // Groups are made only after every block has been processed. A false return ends the
            // run before any group exists.
            if (!gen.do_all_blocks()) return false;
            // Each group gets one member per thread, t = 0 and 1. A FW group gets the same top
            // data block in both threads; any other type gets sector t.
            for (const std::string& type : run.groups) {
                std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
                // Only a FW group gets the second type argument, IO.
                group->set_group_type(type.c_str(), type == "FW" ? "IO" : "");
                for (uint32_t t = 0; t < 2; ++t) {
                    if (type == "FW") {
                        group->add_dblock(gen.get_block(run.fw_block, false), t);
                    } else {
                        group->add_mblock(sectors[t], t);
                    }
                }
                // The unique_ptr frees the group at the end of each pass, after its data has been
                // collected.
                group->collect_data(false);
            }
            // Reaching this point means every call succeeded.
            return true;
        });
        DEVDB_CHECK_SETTINGS settings;
        settings.options = param;
        // The check is told the same groups and top device the run used, so it judges the rows
        // those groups read.
        settings.group_types = run.groups;
        settings.top_device_type = run.top_device;
        settings.sector_files =
            run.library_names ? devdb_test::library_sector_files() : devdb_test::talvik_sector_files();
        // Only the block's name reaches the check, not the sizes.
        if (run.custom_frame_sizes.first != nullptr) settings.custom_frame_sizes = {run.custom_frame_sizes.first};
        // The check loads the registered family and device, with the sector files named in
        // settings.
        outcome.findings = DEVDB_REQUIREMENTS::check(files.path("family"), files.path("device"), settings);
        return outcome;
    };
}

// The verdict a case expects from the library. FAILS pairs with an error finding and RUNS with a
// warning.
enum class LIBRARY { FAILS, RUNS };

struct ROW_CASE {
    std::string finding;  // the name the check reports, as its rows give it
    std::string edit;     // how the sample is broken
    // Builds the broken scene, runs the library unless check_only is set, runs the check, and
    // returns what both made of it.
    std::function<OUTCOME()> run;
    LIBRARY library;
    // The library's result is that of a process of its own: the header writers fix each
    // field's width for the whole process on first use, so a layout other than the
    // earlier tests' is only seen as a host would see it in a fresh process.
    bool fresh_process = false;
    // The change breaks nothing under these settings, and the check rightly says nothing.
    bool no_finding = false;
};

// The TK ERAM fixture sector, changed; processed with an image of its rows.
std::function<OUTCOME()> tk_eram(std::function<void(TK_ERAM_SPEC&)> change) {
    // Like tk_cram but with no options. The sector gets an image of 512 rows of 256 bits, which is
    // 16384 bytes.
    return [change] {
        TK_ERAM_SPEC spec;
        change(spec);
        OUTCOME outcome;
        run_library(outcome, [&] {
            TK_ERAM_SECTOR sector(spec, true, 0, 0);
            if (sector.block == nullptr) return false;
            const BYTES image(512 * 256 / 8, 0x5A);
            sector.set_image(image, 512 * 256);
            return sector.block->process(false);
        });
        const REGISTERED_PAIR pair(spec.family_text(), spec.device_text());
        DEVDB_CHECK_SETTINGS settings;
        settings.sector = true;
        // The ERAM check is told only that the pair is a sector; no top device is set.
        outcome.findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings);
        return outcome;
    };
}

// The sample sector given a further block, with its device entries.
EDIT sector_block(const std::string& family_blocks, const std::string& device_entries) {
    // Appends the block text to the sector family and the entries to the sector device, in that
    // order.
    return edits({append_to(SECTOR_FAMILY, family_blocks), append_to(SECTOR_DEVICE, device_entries)});
}

// A pvn hard IP in each sample sector with KMM2 frames of 8 words and one SOF_OFFSETS row
// of four registers at word `offset`; the image reaches past every built-in window.
std::function<OUTCOME()> pvn_sectors(uint32_t offset) {
    // 0x3100000 bytes of 0x3C. The SOF_OFFSETS row is {0, 3, offset, 6}, with offset in the third
    // place.
    constexpr uint32_t IMAGE_BYTES = 0x3100000;
    return talvik(
        sector_block(data_block_text("HIP_KMM", "TK_HIP_KMM", {.core_size = 8}),
                     argument_text("SOF_OFFSETS", "HIP_KMM", table_text(4, {0, 3, offset, 6}))),
        defaults,
        {.images = {{"HIP_KMM", ORBEX_DATA_HIP_KMM, std::vector<uint8_t>(IMAGE_BYTES, 0x3C), IMAGE_BYTES * 8}}});
}

// The sample's CNOC header field `field` one bit wide in the top and the sectors, and the
// second sector's CNOC address `second_address` (x, y, flag).
std::function<OUTCOME()> one_bit_cnoc_field(const std::string& field, const std::string& second_address) {
    // The replaced text is the option's head up to bit_index. Both the top family and the sector
    // family must therefore give the field at that bit with bit_count 8.
    const std::string wide = "option { type: \"" + field + "\" bit_index: ";
    // CNOC_HDR_X sits at bit 0. Any other field passed here is taken to sit at bit 8, as
    // CNOC_HDR_Y does in the samples.
    const std::string at = field == "CNOC_HDR_X" ? "0" : "8";
    // The device edit rewrites the text "1, 0, 0 ]", which ends the second CNOC_ADDRESSES row, to
    // second_address. No group is built.
    return talvik(edits({replace_in(TALVIK_DEVICE, "1, 0, 0 ]", second_address + " ]"),
                         replace_in(SECTOR_FAMILY, wide + at + " bit_count: 8", wide + at + " bit_count: 1"),
                         replace_in(TALVIK_FAMILY, wide + at + " bit_count: 8", wide + at + " bit_count: 1")}),
                  defaults, {.groups = {}});
}

// A block-bus block and the BBUS_HEADER block its frames start with; its device entries:
// a clock network of 101 bits in two segments and a chain of 37 bits.
const std::string BBUS_BLOCKS =
    settings_block_text("BBUS_HEADER", 1,
                        "init_one: true\n" + dyn_value_text("BBUS_HEADER", 32, TK_BBUS_HEADER_OPTIONS)) +
    data_block_text("BBUS", "TK_BBUS");
// BBUS_BIT_COUNT 2, CLK_NTW_VARIANTS 101, and a CLK_NTW_SEGMENTS table of width 3 with the rows
// {64, 0, 1} and {37, 0, 2}.
const std::string BBUS_ENTRIES = parameter_text("BBUS_BIT_COUNT", "BBUS", values_text({2})) +
                                 parameter_text("CLK_NTW_VARIANTS", "BBUS", values_text({101})) +
                                 argument_text("CLK_NTW_SEGMENTS", "BBUS", table_text(3, {64, 0, 1, 37, 0, 2}));

// The block-bus block in each sample sector; the chain data is taken in whole bytes (144
// bits).
EDIT bbus_sectors() {
    // Adds a BBUS_CHAIN_SIZES table of width 2 on the sector array, one row per sector: {101, 37}
    // twice.
    return edits({
        sector_block(BBUS_BLOCKS, BBUS_ENTRIES),
        append_to(TALVIK_DEVICE, argument_text("BBUS_CHAIN_SIZES", "SECTOR_ARRAY", table_text(2, {101, 37, 101, 37}))),
    });
}

// The block-bus sectors with BBUS_BIT_COUNT `chains` and these BBUS_CHAIN_SIZES values.
EDIT bbus_chain_table(uint32_t chains, const std::vector<uint32_t>& values) {
    // BBUS_BIT_COUNT and the table's width are both set to chains, so each sector's row holds
    // chains values.
    return edits({bbus_sectors(),
                  replace_in(SECTOR_DEVICE, parameter_text("BBUS_BIT_COUNT", "BBUS", values_text({2})),
                             parameter_text("BBUS_BIT_COUNT", "BBUS", values_text({chains}))),
                  replace_in(TALVIK_DEVICE, table_text(2, {101, 37, 101, 37}), table_text(chains, values))});
}

// Two sectors' rows of the clock network and 256 chains of 2^24 bits: whole bytes of
// 2^32 + 104 bits each.
std::vector<uint32_t> bbus_rows_past_32_bits() {
    // 2 * 257 values of 2^24, with the first of each sector's row, positions 0 and 257, set to
    // 101. In whole bytes a row is 104 + 256 * 2^24 = 2^32 + 104 bits.
    std::vector<uint32_t> rows(2 * 257, 16777216);
    rows[0] = rows[257] = 101;
    return rows;
}

// A 2 x 1 AIB array of the top beside the sample sectors: at x 0 an AIB sector with the
// block-bus block, at x 1 the array type that names no sector; BBUS_CHAIN_SIZES has the
// one row the AIB sector reads.
EDIT aib_bbus_sector() {
    // Adds a 2 by 1 grid and its own one-row chain table to the top, plus two texts under names of
    // their own for the AIB position to load.
    return edits({
        append_to(TALVIK_FAMILY, "  block { type: \"AIB_ARRAY\" }\n"),
        append_to(TALVIK_DEVICE, grid_entries_text("AIB_ARRAY", {2, 1}, {0, 9}, 3, {2, 0, 0, 3, 0, 0}) +
                                     argument_text("BBUS_CHAIN_SIZES", "AIB_ARRAY", table_text(2, {101, 37}))),
        [](TEXTS& texts) {
            // Added under their own keys, which talvik registers as given.
            texts["talvik_aib_family_devdb"] =
                family_description_text("TALVIK_AIB", std::string(TK_HEADER_BLOCKS_TEXT) + BBUS_BLOCKS);
            texts["aib_1"] = device_description_text("TALVIK_AIB", "TK_AIB_1", BBUS_ENTRIES);
        },
    });
}
TALVIK_RUN bbus_run() {
    // 101 bits round up to 13 bytes and 37 to 5, so the chain data is 18 bytes, or 144 bits.
    return {.images = {{"BBUS", ORBEX_DATA_BBUS, std::vector<uint8_t>(18, 0x5A), 144}}};
}

// A TK ERAM block of 16 rows of 128 bits in each sample sector, and the top's ERAM_HEADER
// of `top_words` words with the fields of an ERAM group's headers, but `leave`.
EDIT eram_sectors(const std::string& leave = "", uint32_t top_words = 2) {
    // Only the top's ERAM_HEADER loses the field. The sectors' header, built from
    // ERAM_FIELDS_TEXT, keeps every field.
    std::string fields = ERAM_FIELDS_TEXT;
    if (!leave.empty()) {
        const size_t at = fields.find("option { type: \"" + leave + "\"");
        // Erases from the option's head through its closing brace. leave must name an option in
        // the text, because otherwise find gives npos and erase throws.
        fields.erase(at, fields.find('}', at) + 1 - at);
    }
    const std::string eram_header =
        settings_block_text("ERAM_HEADER", 2, dyn_value_text("ERAM_HEADER", 32, ERAM_FIELDS_TEXT));
    return edits({
        sector_block(eram_header + data_block_text("ERAM", "TK_ERAM"),
                     block_entries_text("ERAM", TK_ERAM_SPEC{}.params, {})),
        replace_in(SECTOR_DEVICE, "values: [512]", "values: [16]"),
        replace_in(SECTOR_DEVICE, "values: [256]", "values: [128]"),
        replace_in(TALVIK_FAMILY, "block { type: \"ERAM_HEADER\" settings: true length: 2 }\n",
                   settings_block_text("ERAM_HEADER", top_words, dyn_value_text("ERAM_HEADER", 32, fields))),
    });
}
// One ERAM group. Each sector's image is 256 bytes, or 2048 bits, which is 16 rows of 128.
const TALVIK_RUN ERAM_GROUP = {.groups = {"ERAM"},
                               .images = {{"ERAM", ORBEX_DATA_ERAM, std::vector<uint8_t>(256, 0x5A), 2048}}};

// A register-scan block in each sample sector, its data cut into 4096-byte frames, and
// the host's REGSCAN group of scan data.
EDIT regscan_sectors() {
    // Only the sector family changes; the REGSCAN block needs no device entry here.
    return append_to(SECTOR_FAMILY, data_block_text("REGSCAN", "TK_REGSCAN", {.core_size = 4096}));
}
// One REGSCAN group, with 100 bytes (800 bits) of scan data per sector.
const TALVIK_RUN REGSCAN_GROUP = {.groups = {"REGSCAN"},
                                  .images = {{"REGSCAN", ORBEX_DATA_REGSCAN, std::vector<uint8_t>(100, 0x5A), 800}}};
// A register-scan block of the top ahead of its sector array, with scan data: its frames
// carry the top's CNOC and CNT headers, written before any sector's.
EDIT top_regscan() {
    // The REGSCAN block goes in ahead of SECTOR_ARRAY. The link's first_block goes from 4 to 5,
    // since one more block now stands ahead of it.
    return edits({replace_in(TALVIK_FAMILY, "  block { type: \"SECTOR_ARRAY\" }",
                             "  " + data_block_text("REGSCAN", "TK_REGSCAN", {.core_size = 4096}) +
                                 "  block { type: \"SECTOR_ARRAY\" }"),
                  replace_in(TALVIK_FAMILY, "link { first_block: 4", "link { first_block: 5")});
}
TALVIK_RUN top_regscan_run(std::vector<std::string> groups) {
    // The top's REGSCAN image of 800 bits, with whichever groups the case asks for.
    return {.groups = std::move(groups),
            .top_images = {{"REGSCAN", ORBEX_DATA_REGSCAN, std::vector<uint8_t>(100, 0x5A), 800}}};
}

// The host's FW group of the CNT_FW block, twice.
const TALVIK_RUN FW_GROUP = {.groups = {"FW"}};

// The sample device as one whose FW_PARAMS block builds an LSM record for each sector
// (fw_type 0 on TK1, basic S4): each sector has the REGSCAN, ERAM and BBUS blocks and the
// entries the records read; `leave` is left out of them.
EDIT lsm_sectors(const std::string& leave = "") {
    // Gives no text for the entry named by leave, so any one entry can be dropped by name.
    const auto entry = [&](const std::string& type, const std::string& text) { return type == leave ? "" : text; };
    return edits({
        leave == "TK1" ? no_edit() : replace_in(TALVIK_DEVICE, "device: \"TK_MINICHIP\"", "device: \"TK1\""),
        advanced_s4_sector(),
        replace_in(TALVIK_DEVICE, "width: 3\n    rows: 2\n    values: [ 0, 0, 1,\n              1, 0, 0 ]",
                   "width: 4 values: [0, 0, 1, 100, 1, 0, 0, 200]"),
        append_to(TALVIK_FAMILY, data_block_text("FW_PARAMS", "TK_FW_PARAMS", {.header_size = 0})),
        append_to(TALVIK_DEVICE, entry("BBUS_CHAIN_SIZES", argument_text("BBUS_CHAIN_SIZES", "SECTOR_ARRAY",
                                                                         table_text(3, {101, 5, 6, 101, 7, 8})))),
        append_to(SECTOR_FAMILY, entry("REGSCAN", data_block_text("REGSCAN", "TK_EXT_FILE")) +
                                     entry("ERAM", data_block_text("ERAM", "TK_EXT_FILE")) +
                                     entry("BBUS", data_block_text("BBUS", "TK_EXT_FILE"))),
        append_to(SECTOR_DEVICE,
                  entry("RET_PATH_SEL", parameter_text("RET_PATH_SEL", "REGSCAN", values_text({7}))) +
                      entry("CNTR_SEL", parameter_text("CNTR_SEL", "REGSCAN", values_text({0x11, 0x22}))) +
                      entry("IP_INFO", argument_text("IP_INFO", "CRAM", table_text(2, {1, 9, 0, 9, 2, 9, 0, 9}))) +
                      argument_text("IP_SIZES", "CRAM", table_text(3, {10, 20, 30})) +
                      entry("DRAS_ERAM", parameter_text("DRAS_ERAM", "ERAM", values_text({400, 200}))) +
                      entry("ERAM_COLS_PER_BLOCK", parameter_text("ERAM_COLS_PER_BLOCK", "ERAM", values_text({40}))) +
                      entry("CLK_NTW_SEGMENTS",
                            argument_text("CLK_NTW_SEGMENTS", "BBUS", table_text(3, {64, 0, 1, 37, 0, 2}))) +
                      entry("CLK_NTW_VARIANTS", parameter_text("CLK_NTW_VARIANTS", "BBUS", values_text({101})))),
    });
}
// The records need no group.
const TALVIK_RUN LSM_RUN = {.groups = {}};
// LSM firmware with S4 mode 2.
void lsm_options(ORBEX_MGR_PARAM& p) {
    p.fw_type = ORBEX_TK_LSM_FW;
    p.s4_mode = 2;
}
// The advanced-S4 frame sizes a CRAM group reads of each sector of the LSM scene.
EDIT lsm_group_s4_sizes() {
    // S4_FS_SIZE of 4 and one SECTOR_S4_FS row {1, 2, 3, 4}.
    return append_to(SECTOR_DEVICE, argument_text("S4_FS_SIZE", "CRAM", table_text(1, {4})) +
                                        argument_text("SECTOR_S4_FS", "CRAM", table_text(4, {1, 2, 3, 4})));
}
std::function<OUTCOME()> lsm_without(const std::string& leave) {
    // The LSM scene less one entry, with the LSM options and no group.
    return talvik(lsm_sectors(leave), lsm_options, LSM_RUN);
}

// The sample family's settings block `block` given another type, so that it is gone.
EDIT without_block(const char* file, const std::string& block) {
    // Matches the multi-line form: type, a newline, then settings: true. The block then carries
    // the type PAD9 in its place.
    return replace_in(file, "type: \"" + block + "\"\n    settings: true", "type: \"PAD9\"\n    settings: true");
}
EDIT without_option(const char* file, const std::string& option) {
    return [=](TEXTS& texts) {
        // Works on the text in place. The option must be present, and it is cut from its head
        // through the next '}'.
        std::string& text = texts.at(file);
        const size_t at = text.find("option { type: \"" + option + "\"");
        ASSERT_NE(at, std::string::npos) << option;
        text.erase(at, text.find('}', at) + 1 - at);
    };
}

// The YW sample's bitstream-to-SOF frame map, and the same with frames 50 and 51 swapped.
const char* const YW_BS_TO_SOF_RUN =
    "argument { type: \"CRAM_BS_FRAME_TO_SOF_FRAME_MAP\" block: \"CRAM\" width: 52 run { start: 0 count: 52 } }";
// The 52-frame run split into frames 0 to 49, then 51, then 50.
const char* const YW_BS_TO_SOF_50_51 =
    "argument { type: \"CRAM_BS_FRAME_TO_SOF_FRAME_MAP\" block: \"CRAM\" width: 52 run { start: 0 count: 50 } "
    "run { start: 51 count: 1 } run { start: 50 count: 1 } }";

// Declared ahead so that row_cases, defined before it, can call it.
std::vector<ROW_CASE> listed_cases();

// The top's header fields, each left out for a FW group and for a REGSCAN group of scan
// data. The FW group holds the CNT_FW block, an external-file block that builds no
// frames, the top's only data block: its streams carry no record, and no header field
// is written; a sector's block given to the group would write them.
std::vector<ROW_CASE> group_header_cases() {
    // Fourteen fields, each giving two cases.
    const struct {
        const char* block;
        const char* option;
    } fields[] = {
        {"CNOC_HEADER", "CNOC_HDR_SRC"},   {"CNOC_HEADER", "CNOC_HDR_LEN"},       {"CNOC_HEADER", "CNOC_HDR_MSG_TYPE"},
        {"CNOC_HEADER", "CNOC_HDR_X"},     {"CNOC_HEADER", "CNOC_HDR_Y"},         {"CNT_HEADER", "CNT_HDR_WRITE_OP"},
        {"CNT_HEADER", "CNT_HDR_LEN"},     {"CNT_HEADER", "CNT_HDR_AREG"},        {"CNT_HEADER", "CNT_HDR_OFFSET"},
        {"COMP_FRAME_HDR", "COMP_HDR_CH"}, {"COMP_FRAME_HDR", "COMP_HDR_FRTYPE"}, {"COMP_FRAME_HDR", "COMP_HDR_ULEN"},
        {"COMP_FRAME_HDR", "COMP_HDR_S4"}, {"COMP_FRAME_HDR", "COMP_HDR_THR"},
    };
    std::vector<ROW_CASE> cases;
    for (const auto& field : fields) {
        // A finding names a field as "option X of settings block Y".
        const std::string finding = std::string("option ") + field.option + " of settings block " + field.block;
        // With only CNT_FW in the FW group no header is written, so the missing field is a warning
        // and the run goes on.
        cases.push_back({finding, std::string("a FW group, the top without ") + field.option,
                         talvik(without_option(TALVIK_FAMILY, field.option), defaults, FW_GROUP), LIBRARY::RUNS});
        // A REGSCAN group of scan data writes the top's headers, so the same missing field is an
        // error.
        cases.push_back(
            {finding, std::string("a REGSCAN group of scan data, the top without ") + field.option,
             talvik(edits({regscan_sectors(), without_option(TALVIK_FAMILY, field.option)}), defaults, REGSCAN_GROUP),
             LIBRARY::FAILS});
    }
    return cases;
}

// A sector's header field one bit narrower than the top's, without a group: the sectors
// write their layout first, and the run goes on.
std::vector<ROW_CASE> narrower_sector_field_cases() {
    const struct {
        const char* block;
        const char* option;
        const char* place;  // bit_index and bit_count in the sample sector family
        const char* narrower;
    } fields[] = {
        {"CNOC_HEADER", "CNOC_HDR_X", "bit_index: 0 bit_count: 8", "bit_index: 0 bit_count: 7"},
        {"CNOC_HEADER", "CNOC_HDR_MSG_TYPE", "bit_index: 16 bit_count: 4", "bit_index: 16 bit_count: 3"},
        {"CNT_HEADER", "CNT_HDR_WRITE_OP", "bit_index: 0 bit_count: 4", "bit_index: 0 bit_count: 3"},
        {"CNT_HEADER", "CNT_HDR_AREG", "bit_index: 4 bit_count: 4", "bit_index: 4 bit_count: 3"},
        {"CNT_HEADER", "CNT_HDR_LEN", "bit_index: 8 bit_count: 12", "bit_index: 8 bit_count: 11"},
        {"CNT_HEADER", "CNT_HDR_OFFSET", "bit_index: 32 bit_count: 32", "bit_index: 32 bit_count: 31"},
    };
    std::vector<ROW_CASE> cases;
    for (const auto& field : fields) {
        // The option's head in the sector family, followed by place or by narrower, is the exact
        // text that is replaced.
        const std::string option = std::string("option { type: \"") + field.option + "\" ";
        // Each case runs in a process of its own, because its widths differ from those of the
        // earlier tests.
        cases.push_back(
            {std::string("option ") + field.option + " of settings block " + field.block,
             std::string("the sectors' ") + field.option + " one bit narrower than the top's, no group",
             talvik(replace_in(SECTOR_FAMILY, option + field.place, option + field.narrower), defaults, {.groups = {}}),
             LIBRARY::RUNS, true});
    }
    return cases;
}

// The sample sectors' CRAM block as an external-file block, which builds no frames.
EDIT external_file_cram() {
    // Replaces the TK_CRAM frame of subtype 1 with a TK_EXT_FILE frame in the sector family.
    return replace_in(SECTOR_FAMILY, "frame { type: \"TK_CRAM\" subtype: 1 }", "frame { type: \"TK_EXT_FILE\" }");
}

// The rows of the CRAM flows' tables, frames and sector groups that the cases above
// leave: each broken on the sample or fixture that reads it.
std::vector<ROW_CASE> table_and_frame_cases() {
    using L = LIBRARY;
    // File names used only by these cases.
    const char* const PEMBRA = "pembra_d1.ddb";
    const char* const PEMBRA_FAMILY = "pembra_family_devdb.ddb";
    const char* const WX = "wx_d1_non_vr_cpld.ddb";
    // Changes the IOCSR frame's header_size from 2 to words.
    const auto iocsr_header = [=](const std::string& words) {
        return replace_in(PEMBRA_FAMILY, "frame { type: \"IOCSR\" header_size: 2",
                          "frame { type: \"IOCSR\" header_size: " + words);
    };
    // Appends entries to the WX device and runs the WX scene.
    const auto wx_add = [=](const std::string& entries) { return wexmore(append_to(WX, entries)); };
    // Sets the frame subtype (1 by default) and the body of each argument, replacing any body the
    // spec had for that type.
    const auto tk_with = [](ENTRY_BODIES args, uint32_t subtype = 1) {
        return [=](TK_CRAM_SPEC& s) {
            s.subtype = subtype;
            for (const auto& [type, body] : args) s.args[type] = body;
        };
    };
    // Advanced S4 on the fixture's small top device; two-bit codes without packet headers.
    const OPTIONS advanced = [](ORBEX_MGR_PARAM& p) { p.s4_mode = 3; };
    const OPTIONS codes_basic = [](ORBEX_MGR_PARAM& p) { p.tk_bypass_lsm = 1; };
    // Both at once: advanced S4 and codes without packet headers.
    const OPTIONS codes_advanced = [](ORBEX_MGR_PARAM& p) {
        p.s4_mode = 3;
        p.tk_bypass_lsm = 1;
    };
    // One row of width 64, given by a single run of 64 values from 0.
    const std::string s4_sof = "width: 64 run { start: 0 count: 64 }";
    // The advanced-S4 sample sectors of a TK4 top in a CRAM group, with S4 frame sizes.
    const auto tk4_group = [](EDIT edit) {
        // The sample top as TK4 with the advanced-S4 sector, then the case's own edit, in that
        // order.
        return talvik(edits(
            {replace_in(TALVIK_DEVICE, "device: \"TK_MINICHIP\"", "device: \"TK4\""), advanced_s4_sector(), edit}));
    };
    // S4_FS_SIZE of one value, size, and one SECTOR_S4_FS row of width values.
    const auto s4_sizes = [](uint32_t size, uint32_t width, std::vector<uint32_t> values) {
        return append_to(SECTOR_DEVICE, argument_text("S4_FS_SIZE", "CRAM", table_text(1, {size})) +
                                            argument_text("SECTOR_S4_FS", "CRAM", table_text(width, values)));
    };
    // Each case names the finding, describes the break, builds the scene and says whether the
    // library fails.
    std::vector<ROW_CASE> cases = {
        // The legacy flow: its EDCRC reads the LUTRAM layout, its S4 coding the S4 maps and lists.
        {"parameter CRAM_PARALLEL_FRAME_SIZE", "legacy: CRAM_PARALLEL_FRAME_SIZE 2^24 + 1",
         pembra(replace_in(PEMBRA, "\"CRAM_PARALLEL_FRAME_SIZE\" block: \"CRAM\" values: [3]",
                           "\"CRAM_PARALLEL_FRAME_SIZE\" block: \"CRAM\" values: [16777217]")),
         L::FAILS},
        {"argument RBF_TO_SOF_MAP", "legacy: an RBF_TO_SOF_MAP of 120 bits",
         pembra(replace_in(PEMBRA,
                           "width: 128\n    run { start: 0xFFFFFFFF step: 0 count: 2 }\n    run { start: 95 step: -1 "
                           "count: 94 }\n    run { start: 0xFFFFFFFF step: 0 count: 32 }",
                           "width: 120\n    run { start: 0xFFFFFFFF step: 0 count: 2 }\n    run { start: 95 step: -1 "
                           "count: 94 }\n    run { start: 0xFFFFFFFF step: 0 count: 24 }")),
         L::FAILS},
        {"argument S4_RBF_TO_SOF_MAP", "legacy: an S4_RBF_TO_SOF_MAP of 190 bits",
         pembra(
             replace_in(PEMBRA,
                        "\"S4_RBF_TO_SOF_MAP\" block: \"CRAM\" width: 192\n    run { start: 0xFFFFFFFF step: 0 "
                        "count: 2 }\n    run { start: 189 step: -1 count: 188 }\n    run { start: 0xFFFFFFFF step: 0 "
                        "count: 2 }",
                        "\"S4_RBF_TO_SOF_MAP\" block: \"CRAM\" width: 190\n    run { start: 0xFFFFFFFF step: 0 "
                        "count: 2 }\n    run { start: 189 step: -1 count: 188 }")),
         L::FAILS},
        {"argument S4_SOF_TO_RBF_MAP", "legacy: an S4 frame whose list gives DRA 1 only",
         pembra(replace_in(PEMBRA, "dra_count: 1\n      dra { index: 0", "dra_count: 2\n      dra { index: 1")),
         L::FAILS},
        {"argument S4_SOF_TO_RBF_MAP", "legacy: an S4 code naming bit 192 of a 192-bit S4 frame",
         pembra(replace_in(PEMBRA, "run { start: 189 step: -1 count: 188 }", "run { start: 192 step: -1 count: 188 }")),
         L::FAILS},
        {"argument LUTRAM_INFO", "legacy: a LUTRAM column at frame 6 of 6",
         pembra(replace_in(PEMBRA, "column: [4]", "column: [6]")), L::FAILS},
        {"argument SOF_TO_RBF_MAP", "legacy: two SOF bits mapped to 0xFFFFFFFC",
         pembra(replace_in(PEMBRA, "run { start: 0xFFFFFFFE step: 0 count: 2 }",
                           "run { start: 0xFFFFFFFC step: 0 count: 2 }")),
         L::FAILS},
        {"parameter DRAS", "legacy: 31 DRAs for 32-bit words",
         pembra(replace_in(PEMBRA, "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1]",
                           "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1]")),
         L::FAILS},
        {"parameter DRAS_ORDER", "legacy: a DRAS_ORDER",
         pembra(append_to(PEMBRA, parameter_text("DRAS_ORDER", "CRAM", values_text({0, 1})))), L::FAILS},
        {"argument EDCRC_TO_SOF_MAP", "legacy: an EDCRC_TO_SOF_MAP",
         pembra(append_to(PEMBRA,
                          argument_text("EDCRC_TO_SOF_MAP", "CRAM", table_text(128, std::vector<uint32_t>(128, 0))))),
         L::FAILS},
        {"frame header_size", "IOCSR frames with a one-word header", pembra(iocsr_header("1")), L::FAILS},
        // The derived IOCSR core is the CRAM frame (7 words) less the IOCSR frame's own words.
        {"frame core_size", "IOCSR frames of a derived core with a header of 7 words", pembra(iocsr_header("7")),
         L::FAILS},
        {"parameter IOCSR_CFF", "an IOCSR segment of 2^29 bits",
         pembra(replace_in(PEMBRA, "values: [12, 18, 9, 16, 5, 14, 11, 7]",
                           "values: [12, 18, 9, 16, 5, 14, 11, 536870912]")),
         L::FAILS},
        {"settings block OPTION_BITS", "legacy: no OPTION_BITS block for the pad",
         pembra(without_block(PEMBRA_FAMILY, "OPTION_BITS")), L::FAILS},
        // The WX flow.
        {"parameter DRAS", "WX: three DRs", wexmore(replace_in(WX, "values: [8, 4]", "values: [8, 4, 4]")), L::FAILS},
        {"parameter DRAS", "WX: DR1 of 0", wexmore(replace_in(WX, "values: [8, 4]", "values: [8, 0]")), L::FAILS},
        {"argument CRAM_SPARE_ROWS", "WX: a spare row",
         wx_add(argument_text("CRAM_SPARE_ROWS", "CRAM", table_text(2, {3, 3}))), L::FAILS},
        {"argument PHANTOMLESS_MAP", "WX: three PHANTOMLESS_MAP rows for four frames",
         wexmore(replace_in(WX,
                            "width: 22 rows: 4\n    byte_row: \"\\x01\\x00\\x00\\x40\" \"\\x30\\x00\\x00\\x00\" "
                            "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\" \"\\xff\\xff\\xff\\xff\\xff\\xff\"\n",
                            "width: 22 rows: 3\n")),
         L::FAILS},
        {"argument PHANTOMLESS_MAP", "WX: a row counting 47 real bits of 48 flags",
         wexmore(replace_in(WX, "\"\\x30\\x00\\x00\\x00\"", "\"\\x2f\\x00\\x00\\x00\"")), L::FAILS},
        {"argument SOF_TO_RBF_MAP", "WX: SOF bit 1, set in the image, mapped to 0xFFFFFFFC",
         wexmore(replace_in(WX, "\"SOF_TO_RBF_MAP\" block: \"CRAM\" width: 48 run { start: 47 step: -1 count: 48 }",
                            "\"SOF_TO_RBF_MAP\" block: \"CRAM\" width: 48 run { start: 47 count: 1 } "
                            "run { start: 0xFFFFFFFC step: 0 count: 1 } run { start: 45 step: -1 count: 46 }")),
         L::FAILS},
        {"argument SOF_TO_RBF_MAP", "WX: a SOF_TO_RBF_MAP of 47 values",
         wexmore(replace_in(WX, "\"SOF_TO_RBF_MAP\" block: \"CRAM\" width: 48 run { start: 47 step: -1 count: 48 }",
                            "\"SOF_TO_RBF_MAP\" block: \"CRAM\" width: 47 run { start: 47 step: -1 count: 47 }")),
         L::FAILS},
        {"argument DRA_S4_INFO", "WX: a DRA_S4_INFO",
         wx_add("argument { type: \"DRA_S4_INFO\" block: \"CRAM\" width: 1 byte_row: \"\\x08\" }\n"), L::FAILS},
        {"parameter DRAS_ORDER", "WX: a DRAS_ORDER", wx_add(parameter_text("DRAS_ORDER", "CRAM", values_text({0, 1}))),
         L::FAILS},
        {"argument EDCRC_TO_SOF_MAP", "WX: an EDCRC_TO_SOF_MAP",
         wx_add(argument_text("EDCRC_TO_SOF_MAP", "CRAM", table_text(48, std::vector<uint32_t>(48, 0)))), L::FAILS},
        {"frame header_size", "WX frames without a header",
         wexmore(replace_in("wexmore_family_devdb.ddb", "frame { type: \"WX_CRAM\" header_size: 1",
                            "frame { type: \"WX_CRAM\" header_size: 0")),
         L::FAILS},
        // TK CRAM: the maps the S4 choice and the frame subtype select.
        {"argument RBF_TO_SOF_MAP", "TK CRAM, plain map: RBF_TO_SOF_MAP of 63 values",
         tk_cram(tk_with({{"RBF_TO_SOF_MAP", "width: 63 run { start: 0 count: 63 }"}})), L::FAILS},
        {"argument RBF_TO_SOF_MAP", "TK CRAM, plain map: an entry naming bit 64",
         tk_cram(tk_with({{"RBF_TO_SOF_MAP", "width: 64 run { start: 1 count: 64 }"}})), L::FAILS},
        {"argument RBF_TO_SOF_MAP", "TK CRAM, two-bit codes: code 31 starting at bit 63",
         tk_cram(tk_with({{"RBF_TO_SOF_MAP", "width: 64 run { start: 1 count: 64 }"}}, 0), codes_basic), L::FAILS},
        {"frame subtype", "TK CRAM with packet headers and S4: subtype 0", tk_cram(tk_with({}, 0)), L::FAILS},
        {"argument S4_RBF_TO_SOF_MAP", "TK CRAM, advanced S4: S4_SOF_TO_RBF_MAP alone",
         tk_cram(tk_with({{"S4_SOF_TO_RBF_MAP", s4_sof}}), advanced), L::FAILS},
        {"argument SOF_TO_RBF_MAP", "TK CRAM, advanced S4: the basic maps kept besides the S4 maps",
         tk_cram(tk_with({{"S4_SOF_TO_RBF_MAP", s4_sof}, {"S4_RBF_TO_SOF_MAP", s4_sof}}), advanced), L::RUNS},
        {"argument S4_RBF_TO_SOF_MAP", "TK CRAM, advanced S4, plain map: S4_RBF_TO_SOF_MAP of 63 values",
         tk_cram(
             tk_with({{"S4_SOF_TO_RBF_MAP", s4_sof}, {"S4_RBF_TO_SOF_MAP", "width: 63 run { start: 0 count: 63 }"}}),
             advanced),
         L::FAILS},
        {"argument S4_RBF_TO_SOF_MAP", "TK CRAM, advanced S4, plain map: an entry naming bit 64",
         tk_cram(
             tk_with({{"S4_SOF_TO_RBF_MAP", s4_sof}, {"S4_RBF_TO_SOF_MAP", "width: 64 run { start: 1 count: 64 }"}}),
             advanced),
         L::FAILS},
        {"argument S4_RBF_TO_SOF_MAP", "TK CRAM, advanced S4: S4_RBF_TO_SOF_MAP of two rows",
         tk_cram(
             tk_with({{"S4_SOF_TO_RBF_MAP", s4_sof}, {"S4_RBF_TO_SOF_MAP", "width: 32 run { start: 0 count: 64 }"}}),
             advanced),
         L::FAILS},
        {"argument S4_4BIT_MASK", "TK CRAM, advanced four-bit codes: S4_4BIT_MASK of 8 values",
         tk_cram(tk_with({{"S4_SOF_TO_RBF_MAP", s4_sof},
                          {"S4_RBF_TO_SOF_MAP", s4_sof},
                          {"S4_4BIT_MASK", "width: 8 run { start: 3 count: 8 }"}},
                         0),
                 codes_advanced),
         L::FAILS},
        {"argument S4_4BIT_MASK", "TK CRAM, advanced four-bit codes: a code ending at bit 2",
         tk_cram(tk_with({{"S4_SOF_TO_RBF_MAP", s4_sof},
                          {"S4_RBF_TO_SOF_MAP", s4_sof},
                          {"S4_4BIT_MASK", "width: 16 run { start: 2 count: 16 }"}},
                         0),
                 codes_advanced),
         L::FAILS},
        // Sector arrays and CRAM groups.
        {"argument CNOC_ADDRESSES", "CNOC_ADDRESSES of one row for two sectors",
         talvik(replace_in(TALVIK_DEVICE, "width: 3\n    rows: 2\n    values: [ 0, 0, 1,\n              1, 0, 0 ]",
                           "width: 3 values: [0, 0, 1]")),
         L::FAILS},
        {"argument NOP_CNOC_ADDRESSES", "a CRAM group, NOP CNOC addresses of two rows",
         talvik(append_to(TALVIK_DEVICE,
                          argument_text("NOP_CNOC_ADDRESSES", "SECTOR_ARRAY", table_text(2, {0, 0, 3, 4})))),
         L::FAILS},
        {"argument CRAM_SPARE_ROWS", "a CRAM group, IP rows of 3 frames and spare rows of 2",
         talvik(replace_in(TALVIK_DEVICE, "\"BROW_FRAME_SIZE\" block: \"SECTOR_ARRAY\" width: 1 values: [1]",
                           "\"BROW_FRAME_SIZE\" block: \"SECTOR_ARRAY\" width: 1 values: [3]")),
         L::FAILS},
        {"parameter DRAS", "a CRAM group, the sectors' DR1 of 0",
         talvik(replace_in(SECTOR_DEVICE, "values: [96, 96, 64, 64]", "values: [96, 0, 64, 64]")), L::FAILS},
        {"parameter DRAS", "a CRAM group, the sectors' DR1 of 80 bits",
         talvik(edits({replace_in(SECTOR_DEVICE, "values: [96, 96, 64, 64]", "values: [128, 80, 64, 64]"),
                       replace_in(SECTOR_DEVICE, "values: [160, 191]", "values: [160, 175]")})),
         L::FAILS},
        {"parameter DRAS", "an advanced-S4 CRAM group, the sectors' DRAS of two elements",
         tk4_group(edits({s4_sizes(4, 4, {1, 2, 3, 4}),
                          replace_in(SECTOR_DEVICE, "values: [96, 96, 64, 64]", "values: [96, 96]")})),
         L::FAILS},
        {"argument SECTOR_S4_FS", "an advanced-S4 CRAM group, no SECTOR_S4_FS",
         tk4_group(append_to(SECTOR_DEVICE, argument_text("S4_FS_SIZE", "CRAM", table_text(1, {4})))), L::FAILS},
        {"argument SECTOR_S4_FS", "an advanced-S4 CRAM group, five SECTOR_S4_FS values for an S4_FS_SIZE of 4",
         tk4_group(s4_sizes(4, 5, {1, 2, 3, 4, 5})), L::FAILS},
        {"argument SECTOR_S4_FS", "an advanced-S4 CRAM group, a SECTOR_S4_FS value of 16",
         tk4_group(s4_sizes(4, 4, {1, 2, 3, 16})), L::FAILS},
        {"argument SECTOR_S4_FS", "an advanced-S4 CRAM group, nine SECTOR_S4_FS values for 4 bytes of the record",
         tk4_group(s4_sizes(9, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9})), L::FAILS},
        {"parameter DRAS", "LSM records, the sectors' DRAS of one element",
         talvik(edits({lsm_sectors(), replace_in(SECTOR_DEVICE, "values: [96, 96, 64, 64]", "values: [96]")}),
                lsm_options, LSM_RUN),
         L::FAILS},
        // A sectors' CRAM block of another frame type: the CRAM flow's own rows leave its DRAS
        // to those of the group and the records.
        {"parameter DRAS", "a CRAM group, the sectors' CRAM an external-file block with DR1 of 0",
         talvik(edits(
             {external_file_cram(), replace_in(SECTOR_DEVICE, "values: [96, 96, 64, 64]", "values: [96, 0, 64, 64]")})),
         L::FAILS},
        {"parameter DRAS", "LSM records, the sectors' CRAM an external-file block with DRAS of one element",
         talvik(edits({lsm_sectors(), external_file_cram(),
                       replace_in(SECTOR_DEVICE, "values: [96, 96, 64, 64]", "values: [96]")}),
                lsm_options, LSM_RUN),
         L::FAILS},
        // Frames of sector blocks.
        // The register pages are cut into frames of the core size: the eight pages end at 0x34000.
        {"frame core_size", "a UIB MMR block of core size 0 with its register pages",
         talvik(append_to(SECTOR_FAMILY, data_block_text("UIB_MMR", "TK_UIB_MMR", {.core_size = 0})), defaults,
                {.images = {{"UIB_MMR", ORBEX_DATA_UIB_MMR, std::vector<uint8_t>(0x34000, 0x3C), 0x34000 * 8}}}),
         L::FAILS},
        {"frame core_size", "HNOC frames of 4 words",
         talvik(sector_block(data_block_text("HNOC_KMM", "TK_HNOC_KMM", {.core_size = 4}),
                             argument_text("SOF_OFFSETS", "HNOC_KMM", table_text(6, {0, 3, 0, 0, 0, 1}))),
                defaults, {.images = {{"HNOC_KMM", ORBEX_DATA_HNOC, std::vector<uint8_t>(16, 0x3C), 128}}}),
         L::FAILS},
    };
    // The legacy EDCRC reads each of these values: none may be left out.
    for (const char* param :
         {"SOF_CRAM_INCLUDE_EDCRC_BITS", "CRAM_PARALLEL_FRAME_SIZE", "LUTRAM_BLOCK_COUNT", "LUTRAM_BLOCK_BITS",
          "LUTRAM_BLOCK_BITS_OFFSET", "LUTRAM_ROW_SIZE", "RSCNT26_BIT_COL_OFFSET", "RSCNT26_BIT_ROW_OFFSET"}) {
        // One case per parameter: the legacy sample without it, an error finding, and a failed
        // run.
        cases.push_back({std::string("parameter ") + param, std::string("legacy: no ") + param,
                         pembra(drop_entry(PEMBRA, param)), L::FAILS});
    }
    return cases;
}

// The sample file's settings block `block` of `words` words made 17 words long.
EDIT seventeen_words(const std::string& file, const std::string& block, uint32_t words) {
    // Matches the block's multi-line head with its current length and sets the length to 17.
    const std::string head = "type: \"" + block + "\"\n    settings: true\n    length: ";
    return replace_in(file, head + std::to_string(words), head + "17");
}

// A TK CSR block of `subtype` and `core_words` in each sample sector: a chain of 2^24
// bits, `empty` chains of none and, with `aux_flags`, an IO-aux chain of 2^24 bits that
// the sample's IOSSM_AUX_MASTER of these values places; with every chain's data.
std::function<OUTCOME()> csr_array_case(uint32_t subtype, uint32_t core_words, uint32_t empty,
                                        const std::vector<uint32_t>& aux_flags = {}) {
    // 2^24 bits, which is 2^24 / 8 = 2097152 bytes of chain data.
    constexpr uint32_t CHAIN_BITS = 16777216;
    // Chain 0 is 2^24 bits, and the empty chains after it are 0.
    std::vector<uint32_t> chains(empty + 1, 0);
    chains[0] = CHAIN_BITS;
    std::string aux;
    if (!aux_flags.empty()) {
        // The aux chain of 2^24 bits follows the empty chains, and IOSSM_AUX_MASTER is added to
        // the top device.
        chains.push_back(CHAIN_BITS);
        aux = parameter_text("IOSSM_AUX_MASTER", "SECTOR_ARRAY", values_text(aux_flags));
    }
    // 2097152 bytes of data, or twice that when there is an aux chain.
    const uint32_t data_bytes = (aux_flags.empty() ? 1 : 2) * CHAIN_BITS / 8;
    return talvik(
        edits({sector_block(data_block_text("AIB_CSR", "TK_CSR", {.core_size = core_words, .subtype = subtype}),
                            parameter_text("CSR_OFFSETS", "AIB_CSR", values_text(chains))),
               append_to(TALVIK_DEVICE, aux)}),
        defaults, {.images = {{"AIB_CSR", ORBEX_DATA_CSR, std::vector<uint8_t>(data_bytes, 0x5A), data_bytes * 8}}});
}

// Cases come in a fixed order: listed, group headers, narrower sector fields, then tables and
// frames. Each test name carries the case's place in this order.
std::vector<ROW_CASE> row_cases() {
    std::vector<ROW_CASE> cases = listed_cases();
    const std::vector<ROW_CASE> headers = group_header_cases();
    cases.insert(cases.end(), headers.begin(), headers.end());
    const std::vector<ROW_CASE> narrower = narrower_sector_field_cases();
    cases.insert(cases.end(), narrower.begin(), narrower.end());
    const std::vector<ROW_CASE> tables = table_and_frame_cases();
    cases.insert(cases.end(), tables.begin(), tables.end());
    return cases;
}

std::vector<ROW_CASE> listed_cases() {
    using L = LIBRARY;
    // The sample with a COMP_FRAME_HDR field moved from `placed` to the wider `wide`, run
    // in a process of its own so that its widths are the ones fixed.
    const auto wide_record_field = [](const std::string& option, const std::string& placed, const std::string& wide) {
        // A fresh process, and no finding expected: the library runs and the check stays silent.
        const std::string field = "\"" + option + "\" ";
        return ROW_CASE{"option " + option + " of settings block COMP_FRAME_HDR",
                        "a wide " + option,
                        talvik(replace_in(TALVIK_FAMILY, field + placed, field + wide)),
                        LIBRARY::RUNS,
                        true,
                        true};
    };
    using SPEC = yw_fixture::YW_DEVICE_SPEC;
    const auto arg = [](const char* type, uint32_t width, std::vector<uint32_t> values) {
        // Replaces spec.extra with one CRAM argument of the given width and values.
        return [=](SPEC& s) { s.extra = [=](DEVDB_BUILDER& b) { b.argument(type, "CRAM", width, values); }; };
    };
    const auto byte_arg = [](const char* type, uint32_t width) {
        return [=](SPEC& s) {
            // One all-zero byte row of the given width.
            s.extra = [=](DEVDB_BUILDER& b) { b.byte_argument(type, "CRAM", width, {std::vector<uint8_t>(width)}); };
        };
    };
    // 96 zeros for the maps that a case adds.
    const std::vector<uint32_t> sof_bits(96, 0);
    // 32 IOCSR segments of the sample's 92 bits, and MCU segments in an order that takes
    // segment 0 twice.
    std::vector<uint32_t> iocsr_32(28, 3), mcu_seq(32);
    // 28 segments of 3 and 4 of 2, making 32 entries.
    iocsr_32.insert(iocsr_32.end(), {2, 2, 2, 2});
    // Entry 1 is 0, so segment 0 appears twice and segment 1 never.
    for (uint32_t i = 0; i < 32; ++i) mcu_seq[i] = i == 1 ? 0 : i;
    const auto pembra_param = [](const std::string& type, const std::string& values) {
        // Appends an IOCSR parameter to the legacy device.
        return append_to("pembra_d1.ddb", parameter_text(type, "IOCSR", values));
    };
    const auto tk_args = [](std::string type, std::string body) {
        // Sets one CRAM argument of the TK spec.
        return [=](TK_CRAM_SPEC& s) { s.args[type] = body; };
    };
    return {
        // Every description pair.
        {"device parameters", "the top device without parameters",
         talvik(edits({drop_entry(TALVIK_DEVICE, "ARRAY_COUNT"), drop_entry(TALVIK_DEVICE, "ARRAY_TYPE")})), L::FAILS},
        {"device options", "the device's ERROR_DETECTION option two bits wide, one in the family",
         talvik(replace_in(TALVIK_DEVICE, "bit_index: 32 bit_count: 1 default_bits: 1",
                           "bit_index: 32 bit_count: 2 default_bits: 1")),
         L::FAILS},
        {"option CNOC_HDR_LEN of settings block CNOC_HEADER", "the sectors' CNOC_HDR_LEN 9 bits wide, the top's 10",
         talvik(replace_in(SECTOR_FAMILY, "bit_index: 20 bit_count: 10", "bit_index: 20 bit_count: 9")), L::RUNS, true},
        {"option CNOC_HDR_LEN of settings block CNOC_HEADER",
         "the sectors' CNOC_HDR_LEN 11 bits wide, the top's 10, with a CRAM group",
         talvik(replace_in(SECTOR_FAMILY, "bit_index: 20 bit_count: 10", "bit_index: 20 bit_count: 11")), L::FAILS,
         true},
        {"option CNOC_HDR_LEN of settings block CNOC_HEADER",
         "the sectors' CNOC_HDR_LEN 11 bits wide, the top's 10, without a group",
         talvik(replace_in(SECTOR_FAMILY, "bit_index: 20 bit_count: 10", "bit_index: 20 bit_count: 11"), defaults,
                {.groups = {}}),
         L::RUNS, true},
        {"option CNOC_HDR_LEN of settings block CNOC_HEADER",
         "a REGSCAN block of the top before the sector array, the sectors' CNOC_HDR_LEN 9 bits wide, the top's 10",
         talvik(edits({top_regscan(),
                       replace_in(SECTOR_FAMILY, "bit_index: 20 bit_count: 10", "bit_index: 20 bit_count: 9")}),
                defaults, top_regscan_run({"CRAM"})),
         L::FAILS, true},
        {"option CNOC_HDR_LEN of settings block CNOC_HEADER",
         "a REGSCAN block of the top before the sector array, the sectors' CNOC_HDR_LEN 11 bits wide, the top's 10, "
         "without a group",
         talvik(edits({top_regscan(),
                       replace_in(SECTOR_FAMILY, "bit_index: 20 bit_count: 10", "bit_index: 20 bit_count: 11")}),
                defaults, top_regscan_run({})),
         L::RUNS, true},
        {"option CNOC_HDR_SRC of settings block CNOC_HEADER",
         "LSM records and a CRAM group, the sectors' CNOC_HDR_SRC 1 bit wide, the top's 2",
         talvik(edits({lsm_sectors(), lsm_group_s4_sizes(),
                       replace_in(SECTOR_FAMILY, "bit_index: 30 bit_count: 2", "bit_index: 30 bit_count: 1")}),
                lsm_options),
         L::RUNS, true},
        {"option CNOC_HDR_Y of settings block CNOC_HEADER",
         "the sectors' CNOC_HDR_Y 6 bits wide, the top's 8, no group",
         talvik(replace_in(SECTOR_FAMILY, "option { type: \"CNOC_HDR_Y\" bit_index: 8 bit_count: 8 }",
                           "option { type: \"CNOC_HDR_Y\" bit_index: 8 bit_count: 6 }"),
                defaults, {.groups = {}}),
         L::RUNS, true},
        {"option CNOC_HDR_LEN of settings block CNOC_HEADER", "CNOC_HDR_LEN of 2 bits, top and sectors, no group",
         talvik(edits({replace_in(SECTOR_FAMILY, "bit_index: 20 bit_count: 10", "bit_index: 20 bit_count: 2"),
                       replace_in(TALVIK_FAMILY, "bit_index: 20 bit_count: 10", "bit_index: 20 bit_count: 2")}),
                defaults, {.groups = {}}),
         L::RUNS, true},
        {"option CNT_HDR_LEN of settings block CNT_HEADER", "CNT_HDR_LEN of 1 bit for DRs of 3 words, no group",
         talvik(edits({replace_in(SECTOR_FAMILY, "bit_index: 8 bit_count: 12", "bit_index: 8 bit_count: 1"),
                       replace_in(TALVIK_FAMILY, "bit_index: 8 bit_count: 12", "bit_index: 8 bit_count: 1")}),
                defaults, {.groups = {}}),
         L::RUNS, true},
        // Sector arrays.
        {"parameter ARRAY_COUNT", "ARRAY_COUNT of one element",
         talvik(replace_in(TALVIK_DEVICE, "values: [2, 1]", "values: [2]")), L::FAILS},
        {"parameter ARRAY_TYPE", "no ARRAY_TYPE", talvik(drop_entry(TALVIK_DEVICE, "ARRAY_TYPE")), L::FAILS},
        {"argument CNOC_ADDRESSES", "CNOC_ADDRESSES of width 2",
         talvik(replace_in(TALVIK_DEVICE, "width: 3\n    rows: 2\n    values: [ 0, 0, 1,\n              1, 0, 0 ]",
                           "width: 2 values: [0, 0, 1, 0]")),
         L::FAILS},
        // The YW flow.
        {"parameter CRAM_ALGO", "no CRAM_ALGO", yw(yw_without({"CRAM_ALGO"})), L::FAILS},
        {"parameter CRAM_FRAME_COUNT", "no CRAM_FRAME_COUNT", yw(yw_without({"CRAM_FRAME_COUNT"})), L::FAILS},
        {"parameter CRAM_BIT_COUNT", "no CRAM_BIT_COUNT", yw(yw_without({"CRAM_BIT_COUNT"})), L::FAILS},
        {"argument CRAM_SPARE_ROWS", "spare rows of 60 rows in 52", yw(arg("CRAM_SPARE_ROWS", 2, {0, 59})), L::FAILS},
        {"argument CRAM_SOF_FRAME_TO_BS_FRAME_MAP", "no SOF-to-bitstream frame map",
         yw(yw_without({"CRAM_SOF_FRAME_TO_BS_FRAME_MAP"})), L::FAILS},
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "no bitstream-to-SOF frame map",
         yw(yw_without({"CRAM_BS_FRAME_TO_SOF_FRAME_MAP"})), L::FAILS},
        {"argument SOF_TO_RBF_MAP", "no SOF_TO_RBF_MAP", yw(yw_without({"SOF_TO_RBF_MAP"})), L::FAILS},
        {"argument RBF_TO_SOF_MAP", "no RBF_TO_SOF_MAP", yw(yw_without({"RBF_TO_SOF_MAP"})), L::FAILS},
        {"argument SOF_TO_RBF_MAP_REV32", "SOF_TO_RBF_MAP_REV32 of 10 values",
         yw(arg("SOF_TO_RBF_MAP_REV32", 10, std::vector<uint32_t>(10, 0))), L::FAILS},
        {"argument RBF_TO_SOF_MAP_REV32", "SOF_TO_RBF_MAP_REV32 without RBF_TO_SOF_MAP_REV32",
         yw(arg("SOF_TO_RBF_MAP_REV32", 96, sof_bits)), L::FAILS},
        {"argument S4_SOF_TO_RBF_MAP", "S4 maps, which the YW flow does not read", yw([sof_bits](SPEC& s) {
             // Both S4 maps, each one row of 96 zeros.
             s.extra = [sof_bits](DEVDB_BUILDER& b) {
                 b.argument("S4_SOF_TO_RBF_MAP", "CRAM", 96, sof_bits);
                 b.argument("S4_RBF_TO_SOF_MAP", "CRAM", 96, sof_bits);
             };
         }),
         L::FAILS},
        {"argument S4_RBF_TO_SOF_MAP", "an S4_RBF_TO_SOF_MAP without S4_SOF_TO_RBF_MAP",
         yw(arg("S4_RBF_TO_SOF_MAP", 96, sof_bits)), L::FAILS},
        {"argument S4_4BIT_MASK", "S4_4BIT_MASK of two rows", yw(arg("S4_4BIT_MASK", 1, {1, 2})), L::FAILS},
        {"argument SECTOR_S4_FS", "SECTOR_S4_FS of two rows", yw(arg("SECTOR_S4_FS", 1, {1, 2})), L::FAILS},
        {"parameter DRAS_ORDER", "DRAS_ORDER no permutation", yw([](SPEC& s) {
             // A two-element order that names 1 twice and 0 never.
             s.dras_order = {1, 1};
         }),
         L::FAILS},
        {"argument DRA_BIT_INFO", "no DRA_BIT_INFO", yw(yw_without({"DRA_BIT_INFO"})), L::FAILS},
        {"argument DRA_S4_INFO", "no DRA_S4_INFO", yw(yw_without({"DRA_S4_INFO"})), L::FAILS},
        {"argument LUTRAM_DATALINES", "no LUTRAM_DATALINES", yw(yw_without({"LUTRAM_DATALINES"})), L::FAILS},
        {"argument LUTRAM_REMAP_ADDRLINES", "address lines that do not divide the frames",
         yw([](SPEC& s) { s.addrlines_per_row = 51; }), L::FAILS},
        {"argument SOF_TO_EDCRC_MAP", "no SOF_TO_EDCRC_MAP", yw(yw_without({"SOF_TO_EDCRC_MAP"})), L::FAILS},
        {"argument EDCRC_TO_SOF_MAP", "no EDCRC_TO_SOF_MAP", yw(yw_without({"EDCRC_TO_SOF_MAP"})), L::FAILS},
        {"argument PHANTOMLESS_MAP", "a PHANTOMLESS_MAP the YW flow does not read",
         yw(byte_arg("PHANTOMLESS_MAP", 16 + 12)), L::FAILS},
        {"argument MRAM_INFO", "MRAM_INFO of one byte for 52 frames", yw(byte_arg("MRAM_INFO", 1)), L::FAILS},
        {"argument LUTRAM_INFO", "a LUTRAM_INFO the YW flow does not read", yw(byte_arg("LUTRAM_INFO", 52)), L::FAILS},
        {"parameter FAKE_EDCRC_FRAME_COUNT", "FAKE_EDCRC_FRAME_COUNT 0", yw(yw_with("FAKE_EDCRC_FRAME_COUNT", {0})),
         L::FAILS},
        {"parameter DRAS", "a 96-bit bitstream frame with error-correction signatures", yw([](SPEC& s) {
             // Three DRAs of one word, ordered in reverse.
             s.dras = {1, 1, 1};
             s.dras_order = {2, 1, 0};
         }),
         L::FAILS},
        // The vertical signatures read bit 128 of an EDCRC column: (frames x DRAs + 1) words.
        {"parameter DRAS", "an EDCRC column of 96 bits (FAKE_EDCRC_FRAME_COUNT 1) with error-correction signatures",
         yw(yw_with("FAKE_EDCRC_FRAME_COUNT", {1})), L::FAILS},
        {"parameter DRAS", "an EDCRC column of 96 bits without error-correction signatures",
         yw(yw_with("FAKE_EDCRC_FRAME_COUNT", {1}), [](ORBEX_MGR_PARAM& p) { p.cram_ec_mode = 2; }), L::RUNS, false,
         true},
        {"parameter SOF_IN_FRAME_SEQ", "SOF_IN_FRAME_SEQ 1", yw(yw_with("SOF_IN_FRAME_SEQ", {1})), L::FAILS},
        {"parameter SOF_FILLED_WITH_LOWEST_FRAME", "SOF_FILLED_WITH_LOWEST_FRAME 1",
         yw(yw_with("SOF_FILLED_WITH_LOWEST_FRAME", {1})), L::FAILS},
        {"parameter SOF_FILLED_WITH_LOWEST_BIT", "SOF_FILLED_WITH_LOWEST_BIT 1",
         yw(yw_with("SOF_FILLED_WITH_LOWEST_BIT", {1})), L::FAILS},
        {"parameter SOF_CRAM_INCLUDE_EDCRC_BITS", "SOF_CRAM_INCLUDE_EDCRC_BITS 2",
         yw(yw_with("SOF_CRAM_INCLUDE_EDCRC_BITS", {2})), L::FAILS},
        {"parameter CRAM_PARALLEL_FRAME_SIZE", "CRAM_PARALLEL_FRAME_SIZE 3",
         yw(yw_with("CRAM_PARALLEL_FRAME_SIZE", {3})), L::FAILS},
        {"parameter LUTRAM_BLOCK_COUNT", "LUTRAM_BLOCK_COUNT 2", yw(yw_with("LUTRAM_BLOCK_COUNT", {2})), L::FAILS},
        {"parameter LUTRAM_BLOCK_BITS", "LUTRAM_BLOCK_BITS 4", yw(yw_with("LUTRAM_BLOCK_BITS", {4})), L::FAILS},
        {"parameter LUTRAM_BLOCK_BITS_OFFSET", "LUTRAM_BLOCK_BITS_OFFSET 2",
         yw(yw_with("LUTRAM_BLOCK_BITS_OFFSET", {2})), L::FAILS},
        {"parameter LUTRAM_ROW_SIZE", "LUTRAM_ROW_SIZE 10", yw(yw_with("LUTRAM_ROW_SIZE", {10})), L::FAILS},
        {"parameter RSCNT26_BIT_COL_OFFSET", "RSCNT26_BIT_COL_OFFSET 0", yw(yw_with("RSCNT26_BIT_COL_OFFSET", {0})),
         L::FAILS},
        {"parameter RSCNT26_BIT_ROW_OFFSET", "RSCNT26_BIT_ROW_OFFSET 1", yw(yw_with("RSCNT26_BIT_ROW_OFFSET", {1})),
         L::FAILS},
        {"parameter LUTRAM_ODD_BIT_FLIP", "LUTRAM_ODD_BIT_FLIP 1", yw(yw_with("LUTRAM_ODD_BIT_FLIP", {1})), L::FAILS},
        {"option N_EDCRC_COLUMNS of settings block OPTION_BITS", "no N_EDCRC_COLUMNS",
         yw(yw_without_option("N_EDCRC_COLUMNS")), L::FAILS},
        {"option USR_READ_7 of settings block OPTION_BITS", "no USR_READ_7", yw(yw_without_option("USR_READ_7")),
         L::FAILS},
        {"option CFG_WRITE_NWB_CNT of settings block OPTION_BITS", "no CFG_WRITE_NWB_CNT",
         yw(yw_without_option("CFG_WRITE_NWB_CNT")), L::FAILS},
        {"option CFG_WRITE_ADDEN_HIGH of settings block OPTION_BITS", "no CFG_WRITE_ADDEN_HIGH",
         yw(yw_without_option("CFG_WRITE_ADDEN_HIGH")), L::FAILS},
        {"option CFG_WRITE_WB_CNT of settings block OPTION_BITS", "no CFG_WRITE_WB_CNT",
         yw(yw_without_option("CFG_WRITE_WB_CNT")), L::FAILS},
        {"option CFG_WRITE_ADDEN_LOW of settings block OPTION_BITS", "no CFG_WRITE_ADDEN_LOW",
         yw(yw_without_option("CFG_WRITE_ADDEN_LOW")), L::FAILS},
        {"instruction ASSERT_ARIN", "no ASSERT_ARIN", yw(yw_without({"ASSERT_ARIN"})), L::FAILS},
        {"instruction SKIP_DOWN", "no SKIP_DOWN, frames from 7",
         yw(yw_without({"SKIP_DOWN"}), [](ORBEX_MGR_PARAM& p) { p.first_frame[DEVDB_BLOCK_CRAM] = 7; }), L::FAILS},
        {"instruction WRITE_LAST_FRAME", "no WRITE_LAST_FRAME", yw(yw_without({"WRITE_LAST_FRAME"})), L::FAILS},
        {"instruction CLEAR_AR", "no CLEAR_AR, ERAM skipped and cram_clear_ar on",
         yw(yw_without({"CLEAR_AR"}),
            [](ORBEX_MGR_PARAM& p) {
                // CLEAR_AR is left out while cram_clear_ar asks for it, with the ERAM block
                // skipped.
                p.cram_clear_ar = 1;
                p.skip_block[DEVDB_BLOCK_ERAM] = 1;
            }),
         L::FAILS},
        {"instruction CONFIG_DONE", "no CONFIG_DONE", yw(yw_without({"CONFIG_DONE"})), L::FAILS},
        {"family config_width", "an 8-bit word", yw([](SPEC& s) { s.config_width = 8; }), L::FAILS},
        {"frame header_size", "a header of two words", yw([](SPEC& s) { s.header_size = 2; }), L::FAILS},
        // IOCSR and the option-bit pad: the legacy sample.
        {"parameter IOCSR_CFF", "IOCSR_CFF of 7 segments",
         pembra(replace_in("pembra_d1.ddb", "values: [12, 18, 9, 16, 5, 14, 11, 7]",
                           "values: [12, 18, 9, 16, 5, 14, 11]")),
         L::FAILS},
        {"parameter MCU_CFF", "MCU_CFF of one segment", pembra(pembra_param("MCU_CFF", "values: [4]")), L::FAILS},
        {"parameter IOCSR_CFF_SEQ", "IOCSR_CFF_SEQ no permutation",
         pembra(pembra_param("IOCSR_CFF_SEQ", "values: [0, 0, 1, 2, 3, 4, 5, 6]")), L::FAILS},
        {"parameter MCU_CFF_SEQ", "MCU_CFF_SEQ no permutation, with 32 IOCSR and MCU segments",
         pembra(replace_in("pembra_d1.ddb",
                           "parameter { type: \"IOCSR_CFF\" block: \"IOCSR\" values: [12, 18, 9, 16, 5, 14, 11, 7] }\n",
                           parameter_text("IOCSR_CFF", "IOCSR", values_text(iocsr_32)) +
                               parameter_text("MCU_CFF", "IOCSR", values_text(std::vector<uint32_t>(32, 1))) +
                               parameter_text("MCU_CFF_SEQ", "IOCSR", values_text(mcu_seq)))),
         L::FAILS},
        {"frame subtype", "an IOCSR subtype of 2^24 + 1",
         pembra(replace_in("pembra_family_devdb.ddb", "frame { type: \"IOCSR\" header_size: 2",
                           "frame { type: \"IOCSR\" subtype: 16777217 header_size: 2")),
         L::FAILS},
        {"parameter CRAM_RBF_PADDING", "no CRAM_RBF_PADDING", pembra(drop_entry("pembra_d1.ddb", "CRAM_RBF_PADDING")),
         L::FAILS},
        {"settings block OPTION_BITS", "an OPTION_BITS block of 6 words against a pad of 7",
         pembra(
             replace_in("pembra_family_devdb.ddb", "settings: true\n    length: 2", "settings: true\n    length: 6")),
         L::FAILS},
        {"data block CRAM", "the pad's CRAM block as an element block", pembra([](TEXTS& texts) {
             std::string& family = texts.at("pembra_family_devdb.ddb");
             const size_t at = family.find("block {\n    type: \"CRAM\"");
             ASSERT_NE(at, std::string::npos);
             // Replaces the CRAM block, from its multi-line head through its closing brace line,
             // with a one-line element block.
             family.replace(at, family.find("\n  }", at) + 4 - at, "block { type: \"CRAM\" }");
         }),
         L::FAILS},
        // ERAM: the YW sample.
        {"parameter ERAM_ROW_COUNT", "no ERAM_ROW_COUNT", yarrowin(drop_entry("yarrowin1.ddb", "ERAM_ROW_COUNT")),
         L::FAILS},
        {"parameter ERAM_COL_COUNT", "ERAM_COL_COUNT 60",
         yarrowin(replace_in("yarrowin1.ddb", "\"ERAM_COL_COUNT\" block: \"ERAM\" values: [80]",
                             "\"ERAM_COL_COUNT\" block: \"ERAM\" values: [60]")),
         L::FAILS},
        {"argument ERAM_SPARE_ROWS", "spare rows of 7 rows in 5",
         yarrowin(edits({drop_entry("yarrowin1.ddb", "ERAM_SPARE_ROWS"),
                         append_to("yarrowin1.ddb", argument_text("ERAM_SPARE_ROWS", "ERAM", table_text(2, {0, 6})))})),
         L::FAILS},
        {"argument ERAM_BS_FRAME_TO_SOF_FRAME_MAP", "no ERAM bitstream-to-SOF map",
         yarrowin(drop_entry("yarrowin1.ddb", "ERAM_BS_FRAME_TO_SOF_FRAME_MAP")), L::FAILS},
        {"argument ERAM_SOF_FRAME_TO_BS_FRAME_MAP", "no ERAM SOF-to-bitstream map",
         yarrowin(drop_entry("yarrowin1.ddb", "ERAM_SOF_FRAME_TO_BS_FRAME_MAP")), L::FAILS},
        // TK ERAM.
        {"parameter ERAM_ROWS_PER_BLOCK", "ERAM_ROWS_PER_BLOCK 0",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_ROWS_PER_BLOCK"] = "values: [0]"; }), L::FAILS},
        {"parameter ERAM_COLS_PER_BLOCK", "ERAM_COLS_PER_BLOCK 100",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_COLS_PER_BLOCK"] = "values: [100]"; }), L::FAILS},
        {"settings block ERAM_HEADER", "no ERAM_HEADER block",
         tk_eram([](TK_ERAM_SPEC& s) { s.eram_header_block = false; }), L::FAILS},
        {"option ERAM_HDR_ADDR of settings block ERAM_HEADER", "no ERAM_HDR_ADDR", tk_eram([](TK_ERAM_SPEC& s) {
             // The ERAM_HDR_ADDR field is cut out of the header's option list.
             s.eram_fields = devdb_test::replaced(s.eram_fields,
                                                  "option { type: \"ERAM_HDR_ADDR\" bit_index: 0 bit_count: 16 }", "");
         }),
         L::FAILS},
        {"option ERAM_HDR_SIZE of settings block ERAM_HEADER", "no ERAM_HDR_SIZE", tk_eram([](TK_ERAM_SPEC& s) {
             s.eram_fields = devdb_test::replaced(s.eram_fields,
                                                  "option { type: \"ERAM_HDR_SIZE\" bit_index: 20 bit_count: 8 }", "");
         }),
         L::FAILS},
        // The manager writes only the address and size into the block's own bytes.
        {"option ERAM_HDR_CMD of settings block ERAM_HEADER",
         "a TK ERAM header without ERAM_HDR_CMD and ERAM_HDR_RESERVED", tk_eram([](TK_ERAM_SPEC& s) {
             // Both option lines are cut; the header keeps its address and size fields.
             for (const char* field :
                  {"option { type: \"ERAM_HDR_CMD\" bit_index: 16 bit_count: 4 default_bits: 1 }",
                   "option { type: \"ERAM_HDR_RESERVED\" bit_index: 28 bit_count: 4 default_bits: 0xA }"})
                 s.eram_fields = devdb_test::replaced(s.eram_fields, field, "");
         }),
         L::RUNS, false, true},
        // TK CRAM.
        {"argument CRAM_BIT_SWAP_IDX", "a bit swap past the row",
         tk_cram(tk_args("CRAM_BIT_SWAP_IDX", "width: 2 values: [64, 1]")), L::FAILS},
        {"argument BROW_FRAME_SIZE", "BROW_FRAME_SIZE of 0",
         tk_cram(tk_args("BROW_FRAME_SIZE", "width: 1 values: [0]")), L::FAILS},
        {"settings block CNT_HEADER", "no CNT_HEADER block",
         tk_cram([](TK_CRAM_SPEC& s) { s.cnt_header_block = false; }), L::FAILS},
        {"settings block CNOC_HEADER", "the sectors without a CNOC_HEADER block",
         talvik(without_block(SECTOR_FAMILY, "CNOC_HEADER")), L::FAILS},
        {"option CNOC_HDR_SRC of settings block CNOC_HEADER", "the sectors without CNOC_HDR_SRC",
         talvik(without_option(SECTOR_FAMILY, "CNOC_HDR_SRC")), L::FAILS},
        {"option CNOC_HDR_MSG_TYPE of settings block CNOC_HEADER", "the sectors without CNOC_HDR_MSG_TYPE",
         talvik(without_option(SECTOR_FAMILY, "CNOC_HDR_MSG_TYPE")), L::FAILS},
        {"option CNOC_HDR_X of settings block CNOC_HEADER", "the sectors without CNOC_HDR_X",
         talvik(without_option(SECTOR_FAMILY, "CNOC_HDR_X")), L::FAILS},
        {"option CNOC_HDR_Y of settings block CNOC_HEADER", "the sectors without CNOC_HDR_Y",
         talvik(without_option(SECTOR_FAMILY, "CNOC_HDR_Y")), L::FAILS},
        {"option CNT_HDR_WRITE_OP of settings block CNT_HEADER", "the sectors without CNT_HDR_WRITE_OP",
         talvik(without_option(SECTOR_FAMILY, "CNT_HDR_WRITE_OP")), L::FAILS},
        {"option CNT_HDR_LEN of settings block CNT_HEADER", "the sectors without CNT_HDR_LEN",
         talvik(without_option(SECTOR_FAMILY, "CNT_HDR_LEN")), L::FAILS},
        {"option CNT_HDR_AREG of settings block CNT_HEADER", "the sectors without CNT_HDR_AREG",
         talvik(without_option(SECTOR_FAMILY, "CNT_HDR_AREG")), L::FAILS},
        {"option CNT_HDR_OFFSET of settings block CNT_HEADER", "the sectors without CNT_HDR_OFFSET",
         talvik(without_option(SECTOR_FAMILY, "CNT_HDR_OFFSET")), L::FAILS},
        // Sector groups.
        {"element block SECTOR_ARRAY", "the sector array as a data block",
         talvik(replace_in(TALVIK_FAMILY, "block { type: \"SECTOR_ARRAY\" }",
                           "block { type: \"SECTOR_ARRAY\" frame { type: \"TK_EXT_FILE\" } }")),
         L::FAILS},
        {"argument BROW_SIZE", "no BROW_SIZE", talvik(drop_entry(TALVIK_DEVICE, "BROW_SIZE")), L::FAILS},
        {"settings block ACTION_HDR", "an action header of three words",
         talvik(replace_in(TALVIK_FAMILY, "type: \"ACTION_HDR\" settings: true length: 2",
                           "type: \"ACTION_HDR\" settings: true length: 3")),
         L::FAILS},
        {"settings block SECTOR_GROUP_ACTION", "no SECTOR_GROUP_ACTION block",
         talvik(replace_in(TALVIK_FAMILY, "\"SECTOR_GROUP_ACTION\"", "\"PAD9\"")), L::FAILS},
        {"settings block SECTOR_GROUP_HALF", "no SECTOR_GROUP_HALF block",
         talvik(replace_in(TALVIK_FAMILY, "\"SECTOR_GROUP_HALF\"", "\"PAD9\"")), L::FAILS},
        {"settings block DC_THREAD_PARAMS", "no DC_THREAD_PARAMS block",
         talvik(replace_in(TALVIK_FAMILY, "\"DC_THREAD_PARAMS\"", "\"PAD9\"")), L::FAILS},
        {"argument NOP_CNOC_ADDRESSES", "NOP CNOC addresses without a y column",
         talvik(
             append_to(TALVIK_DEVICE, argument_text("NOP_CNOC_ADDRESSES", "SECTOR_ARRAY", table_text(1, {0, 3, 4})))),
         L::FAILS},
        {"settings block COMP_FRAME_HDR", "no COMP_FRAME_HDR block",
         talvik(without_block(TALVIK_FAMILY, "COMP_FRAME_HDR")), L::FAILS},
        {"option COMP_HDR_CH of settings block COMP_FRAME_HDR", "no COMP_HDR_CH",
         talvik(without_option(TALVIK_FAMILY, "COMP_HDR_CH")), L::FAILS},
        {"option COMP_HDR_FRTYPE of settings block COMP_FRAME_HDR", "no COMP_HDR_FRTYPE",
         talvik(without_option(TALVIK_FAMILY, "COMP_HDR_FRTYPE")), L::FAILS},
        {"option COMP_HDR_ULEN of settings block COMP_FRAME_HDR", "no COMP_HDR_ULEN",
         talvik(without_option(TALVIK_FAMILY, "COMP_HDR_ULEN")), L::FAILS},
        {"option COMP_HDR_S4 of settings block COMP_FRAME_HDR", "no COMP_HDR_S4",
         talvik(without_option(TALVIK_FAMILY, "COMP_HDR_S4")), L::FAILS},
        {"option COMP_HDR_THR of settings block COMP_FRAME_HDR", "no COMP_HDR_THR",
         talvik(without_option(TALVIK_FAMILY, "COMP_HDR_THR")), L::FAILS},
        // A stream keeps room for five record headers per frame: a long header would
        // size it by the frame count times the block.
        {"settings block COMP_FRAME_HDR", "a record header of 17 words",
         talvik(replace_in(TALVIK_FAMILY, "type: \"COMP_FRAME_HDR\"\n    settings: true\n    length: 2",
                           "type: \"COMP_FRAME_HDR\"\n    settings: true\n    length: 17")),
         L::FAILS},
        // A record header's field wider than the 32-bit value written into it gets zeros
        // above the value; the bank too, which the stream never sets.
        wide_record_field("COMP_HDR_CH", "bit_index: 0 bit_count: 5", "bit_index: 0 bit_count: 33"),
        wide_record_field("COMP_HDR_FRTYPE", "bit_index: 5 bit_count: 3", "bit_index: 5 bit_count: 33"),
        wide_record_field("COMP_HDR_ULEN", "bit_index: 8 bit_count: 16", "bit_index: 8 bit_count: 33"),
        wide_record_field("COMP_HDR_S4", "bit_index: 24 bit_count: 1", "bit_index: 24 bit_count: 33"),
        wide_record_field("COMP_HDR_THR", "bit_index: 25 bit_count: 3", "bit_index: 25 bit_count: 33"),
        wide_record_field("COMP_HDR_CHEXT", "bit_index: 28 bit_count: 4", "bit_index: 28 bit_count: 36"),
        wide_record_field("COMP_HDR_BANK", "bit_index: 32 bit_count: 2", "bit_index: 31 bit_count: 33"),
        {"option ERAM_HDR_CMD of settings block ERAM_HEADER",
         "an ERAM group, the top's ERAM_HEADER without ERAM_HDR_CMD",
         talvik(eram_sectors("ERAM_HDR_CMD"), defaults, ERAM_GROUP), L::FAILS},
        {"option ERAM_HDR_RESERVED of settings block ERAM_HEADER",
         "an ERAM group, the top's ERAM_HEADER without ERAM_HDR_RESERVED",
         talvik(eram_sectors("ERAM_HDR_RESERVED"), defaults, ERAM_GROUP), L::FAILS},
        {"settings block ERAM_HEADER", "an ERAM group, the top's ERAM_HEADER of three words",
         talvik(eram_sectors("", 3), defaults, ERAM_GROUP), L::FAILS},
        {"settings block ERAM_HEADER", "a CRAM group, the top's ERAM_HEADER of three words",
         talvik(replace_in(TALVIK_FAMILY, "type: \"ERAM_HEADER\" settings: true length: 2",
                           "type: \"ERAM_HEADER\" settings: true length: 3")),
         L::RUNS, false, true},
        // A constant past its settings block loads, and processing the block fails.
        {"constant at word offset 2", "the top's ERAM_HEADER with a constant a word past its two",
         talvik(replace_in(TALVIK_FAMILY, "block { type: \"ERAM_HEADER\" settings: true length: 2 }",
                           "block { type: \"ERAM_HEADER\" settings: true length: 2 constant { value: 1 offset: 2 } }")),
         L::FAILS},
        {"constant at word offset 1", "the top's ERAM_HEADER with a constant in its last word",
         talvik(replace_in(TALVIK_FAMILY, "block { type: \"ERAM_HEADER\" settings: true length: 2 }",
                           "block { type: \"ERAM_HEADER\" settings: true length: 2 constant { value: 1 offset: 1 } }")),
         L::RUNS, false, true},
        // A device of another family loads; the family's blocks take its parameters.
        {"device family", "the sample device said to be QUILLBERG",
         talvik(replace_in(TALVIK_DEVICE, "family: \"TALVIK\"", "family: \"QUILLBERG\"")), L::RUNS},
        {"parameter LSM_DELAY_WRITE", "no CRAM delays", talvik(drop_entry(SECTOR_DEVICE, "LSM_DELAY_WRITE")), L::FAILS},
        {"argument S4_FS_SIZE", "TK4 sectors without S4 FS values",
         talvik(edits({replace_in(TALVIK_DEVICE, "device: \"TK_MINICHIP\"", "device: \"TK4\""), advanced_s4_sector()})),
         L::FAILS},
        {"element block IO_ARRAY", "an IO firmware group without an IO array",
         talvik(no_edit(), [](ORBEX_MGR_PARAM& p) { p.fw_type = ORBEX_TK_IO_FW; }, {.groups = {"FW"}}), L::FAILS},
        {"parameter CNTR_SEL", "marker-mode REGSCAN group, sectors without CNTR_SEL",
         talvik(append_to(SECTOR_FAMILY, data_block_text("REGSCAN", "TK_REGSCAN", {.core_size = 4096})),
                [](ORBEX_MGR_PARAM& p) { p.regscan_marker_mode = 1; },
                {.groups = {"REGSCAN"},
                 .images = {{"REGSCAN", ORBEX_DATA_REGSCAN, std::vector<uint8_t>(11808, 0x5A), 8 * 11808}}}),
         L::FAILS},
        // TK sector parameters and the LSM records.
        {"top device", "LSM records on TK_MINICHIP",
         talvik(lsm_sectors("TK1"), lsm_options, {.groups = {}, .top_device = DEVDB_DEVICE_TK_MINICHIP}), L::FAILS},
        {"element block UIB_ARRAY", "UIB firmware without a UIB array",
         talvik(
             lsm_sectors(),
             [](ORBEX_MGR_PARAM& p) {
                 // UIB firmware with S4 mode 2.
                 p.fw_type = ORBEX_TK_UIB_FW;
                 p.s4_mode = 2;
             },
             LSM_RUN),
         L::FAILS},
        {"argument BBUS_CHAIN_SIZES", "LSM records without chain sizes", lsm_without("BBUS_CHAIN_SIZES"), L::FAILS},
        {"data or element block REGSCAN", "LSM records of sectors without REGSCAN", lsm_without("REGSCAN"), L::FAILS},
        {"data or element block ERAM", "LSM records of sectors without ERAM", lsm_without("ERAM"), L::FAILS},
        {"data or element block BBUS", "LSM records of sectors without BBUS", lsm_without("BBUS"), L::FAILS},
        {"data or element block CRAM", "LSM records of sectors whose CRAM is a settings block",
         talvik(edits({lsm_sectors("IP_INFO"),
                       replace_in(SECTOR_FAMILY, "type: \"CRAM\"\n    frame { type: \"TK_CRAM\" subtype: 1 }",
                                  "type: \"CRAM\" settings: true length: 1")}),
                lsm_options, LSM_RUN),
         L::FAILS},
        {"parameter RET_PATH_SEL", "LSM records without RET_PATH_SEL", lsm_without("RET_PATH_SEL"), L::FAILS},
        {"argument IP_INFO", "LSM records without IP_INFO", lsm_without("IP_INFO"), L::FAILS},
        {"parameter DRAS_ERAM", "LSM records without DRAS_ERAM", lsm_without("DRAS_ERAM"), L::FAILS},
        {"parameter ERAM_COLS_PER_BLOCK", "LSM records without ERAM_COLS_PER_BLOCK", lsm_without("ERAM_COLS_PER_BLOCK"),
         L::FAILS},
        {"parameter CLK_NTW_VARIANTS", "LSM records without CLK_NTW_VARIANTS", lsm_without("CLK_NTW_VARIANTS"),
         L::FAILS},
        {"argument CLK_NTW_SEGMENTS", "LSM records without CLK_NTW_SEGMENTS", lsm_without("CLK_NTW_SEGMENTS"),
         L::FAILS},
        // TK block bus.
        {"parameter BBUS_BIT_COUNT", "no BBUS_BIT_COUNT",
         talvik(edits({bbus_sectors(), drop_entry(SECTOR_DEVICE, "BBUS_BIT_COUNT")}), defaults, bbus_run()), L::FAILS},
        {"argument BBUS_BIT_OVERWRITE", "BBUS_BIT_OVERWRITE of width 2",
         talvik(edits({bbus_sectors(), append_to(TALVIK_DEVICE, argument_text("BBUS_BIT_OVERWRITE", "SECTOR_ARRAY",
                                                                              table_text(2, {0, 0, 0, 0})))}),
                defaults, bbus_run()),
         L::FAILS},
        {"settings block BBUS_HEADER", "no BBUS_HEADER block",
         talvik(edits({bbus_sectors(),
                       replace_in(SECTOR_FAMILY, "type: \"BBUS_HEADER\" settings", "type: \"PAD9\" settings")}),
                defaults, bbus_run()),
         L::FAILS},
        {"option BBUS_HDR_CH of settings block BBUS_HEADER", "no BBUS_HDR_CH",
         talvik(edits({bbus_sectors(), without_option(SECTOR_FAMILY, "BBUS_HDR_CH")}), defaults, bbus_run()), L::FAILS},
        {"option BBUS_HDR_SDL of settings block BBUS_HEADER", "no BBUS_HDR_SDL",
         talvik(edits({bbus_sectors(), without_option(SECTOR_FAMILY, "BBUS_HDR_SDL")}), defaults, bbus_run()),
         L::FAILS},
        // The managers of hard-IP and sector blocks.
        {"block", "a UIB MMR block outside a sector",
         talvik(append_to(TALVIK_FAMILY, data_block_text("UIB_MMR", "TK_UIB_MMR", {.core_size = 1}))), L::FAILS},
        {"parameter CSR_OFFSETS", "a CSR block of subtype 0 without CSR_OFFSETS",
         talvik(append_to(SECTOR_FAMILY, data_block_text("AIB_CSR", "TK_CSR", {.core_size = 1, .subtype = 0}))),
         L::FAILS},
        {"parameter IOSSM_AUX_MASTER", "IOSSM_AUX_MASTER of one element for two sectors",
         talvik(edits({sector_block(data_block_text("AIB_CSR", "TK_CSR", {.core_size = 1, .subtype = 0}),
                                    parameter_text("CSR_OFFSETS", "AIB_CSR", values_text({0}))),
                       append_to(TALVIK_DEVICE, parameter_text("IOSSM_AUX_MASTER", "SECTOR_ARRAY", values_text({1})))}),
                defaults, {.images = {{"AIB_CSR", ORBEX_DATA_CSR, std::vector<uint8_t>(4, 0x5A), 32}}}),
         L::FAILS},
        {"argument CHANNEL_MAP", "a CHANNEL_MAP of width 1",
         talvik(sector_block(data_block_text("UIB_CSR", "TK_UIB_CSR", {.core_size = 1}),
                             parameter_text("CSR_OFFSETS", "UIB_CSR", values_text({0})) +
                                 argument_text("CHANNEL_MAP", "UIB_CSR", table_text(1, {0}))),
                defaults, {.images = {{"UIB_CSR", ORBEX_DATA_CSR, std::vector<uint8_t>(4, 0x5A), 32}}}),
         L::FAILS},
        {"argument SOF_OFFSETS", "a hard-IP block without SOF_OFFSETS",
         talvik(append_to(SECTOR_FAMILY, data_block_text("HIP_KMM", "TK_HIP_KMM", {.core_size = 9})), defaults,
                {.images = {{"HIP_KMM", ORBEX_DATA_HIP_KMM, std::vector<uint8_t>(16, 0x3C), 128}}}),
         L::FAILS},
        {"frame core_size", "register-scan frames of 100 words",
         talvik(append_to(SECTOR_FAMILY, data_block_text("REGSCAN", "TK_REGSCAN", {.core_size = 100})), defaults,
                {.images = {{"REGSCAN", ORBEX_DATA_REGSCAN, std::vector<uint8_t>(100, 0x5A), 800}}}),
         L::FAILS},
        // Rules that may ask more than the library does.
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "TK CRAM: bitstream frames 0 and 1 swapped in one map only",
         tk_cram(tk_args("CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "width: 3 values: [1, 0, 2]")), L::FAILS},
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "YW: bitstream frames 0 and 1 swapped in one map only",
         yw([](SPEC& s) {
             // The fixture's own map is left out, and a new one is added under the same name.
             s.omit = {"CRAM_BS_FRAME_TO_SOF_FRAME_MAP"};
             s.extra = [](DEVDB_BUILDER& b) {
                 std::vector<uint32_t> map(52);
                 // Entries 0 and 1 are swapped: the map reads 1, 0, 2, 3 and so on up to 51.
                 for (uint32_t i = 0; i < 52; ++i) map[i] = i < 2 ? 1 - i : i;
                 b.argument("CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "CRAM", 52, map);
             };
         }),
         L::FAILS},
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "legacy: bitstream frames 3 and 4 swapped in one map only",
         pembra(replace_in("pembra_d1.ddb", "width: 5 values: [4, 3, 2, 1, 0]", "width: 5 values: [4, 3, 2, 0, 1]")),
         L::FAILS},
        {"argument ERAM_BS_FRAME_TO_SOF_FRAME_MAP", "ERAM: bitstream rows 0 and 1 swapped in one map only",
         yarrowin(replace_in("yarrowin1.ddb", "width: 4 values: [0, 1, 3, 4]", "width: 4 values: [1, 0, 3, 4]")),
         L::FAILS},
        {"argument RBF_TO_SOF_MAP", "TK CRAM with advanced S4: the plain RBF_TO_SOF_MAP without SOF_TO_RBF_MAP",
         tk_cram([](TK_CRAM_SPEC& s) {
             // A TK4 top with both S4 maps and no SOF_TO_RBF_MAP.
             s.top_device = DEVDB_DEVICE_TK4;
             s.args["S4_SOF_TO_RBF_MAP"] = "width: 64 run { start: 0 count: 64 }";
             s.args["S4_RBF_TO_SOF_MAP"] = "width: 64 run { start: 0 count: 64 }";
             s.args.erase("SOF_TO_RBF_MAP");
         }),
         L::FAILS},
        {"parameter DRAS_ORDER", "legacy: a DRAS_ORDER the flow does not read",
         pembra(append_to("pembra_d1.ddb", parameter_text("DRAS_ORDER", "CRAM", values_text({0})))), L::FAILS},
        {"argument SOF_TO_EDCRC_MAP", "legacy: a SOF_TO_EDCRC_MAP the flow does not read",
         pembra(append_to("pembra_d1.ddb",
                          argument_text("SOF_TO_EDCRC_MAP", "CRAM", table_text(96, std::vector<uint32_t>(96, 0))))),
         L::FAILS},
        {"argument DRA_BIT_INFO", "legacy: a DRA_BIT_INFO the flow does not read",
         pembra(append_to("pembra_d1.ddb",
                          "  argument { type: \"DRA_BIT_INFO\" block: \"CRAM\" width: 1 byte_row: \"\\x00\" }\n")),
         L::FAILS},
        {"argument LUTRAM_DATALINES", "legacy: LUTRAM_DATALINES the flow does not read",
         pembra(append_to("pembra_d1.ddb", argument_text("LUTRAM_DATALINES", "CRAM", table_text(1, {8})))), L::FAILS},
        {"argument LUTRAM_REMAP_ADDRLINES", "legacy: LUTRAM_REMAP_ADDRLINES the flow does not read",
         pembra(append_to("pembra_d1.ddb", argument_text("LUTRAM_REMAP_ADDRLINES", "CRAM", table_text(1, {0})))),
         L::FAILS},
        {"settings block OPTION_BITS", "an OPTION_BITS block of 6 words, the pad block skipped",
         pembra(replace_in("pembra_family_devdb.ddb", "settings: true\n    length: 2", "settings: true\n    length: 6"),
                [](ORBEX_MGR_PARAM& p) { p.skip_block[DEVDB_BLOCK_DYN_OB_PAD] = 1; }),
         L::RUNS, false, true},
        // The EDCRC word reads each DRA's dummy bits, then its frame bits.
        {"parameter CRAM_BIT_COUNT", "legacy: a DRAS element of 4 above CRAM_PARALLEL_FRAME_SIZE 3",
         pembra(replace_in("pembra_d1.ddb", "values: [1, 0, 0, 0,", "values: [4, 0, 0, 0,")), L::FAILS},
        {"parameter CRAM_BIT_COUNT", "legacy: a DRAS element of 4, only the S4 and the memory frame built",
         pembra(replace_in("pembra_d1.ddb", "values: [1, 0, 0, 0,", "values: [4, 0, 0, 0,"),
                [](ORBEX_MGR_PARAM& p) {
                    // Only frames 1 to 2 of the CRAM block are built.
                    p.first_frame[DEVDB_BLOCK_CRAM] = 1;
                    p.last_frame[DEVDB_BLOCK_CRAM] = 2;
                }),
         L::RUNS, false, true},
        {"parameter CRAM_BIT_COUNT", "legacy frames without an EDCRC word: a DRAS element of 4",
         pembra(edits({replace_in("pembra_d1.ddb", "values: [1, 0, 0, 0,", "values: [4, 0, 0, 0,"),
                       replace_in("pembra_family_devdb.ddb", "check_size: 1 padding_size: 1",
                                  "check_size: 0 padding_size: 1")})),
         L::RUNS, false, true},
        // The EDCRC word masks the LUTRAM blocks of a LUTRAM frame's column.
        {"argument LUTRAM_INFO", "legacy: LUTRAM_INFO naming column 1 of one",
         pembra(replace_in("pembra_d1.ddb", "byte_row: \"\\xff\\x00\\xff", "byte_row: \"\\xff\\x01\\xff")), L::FAILS},
        {"argument LUTRAM_INFO", "legacy frames without an EDCRC word: LUTRAM_INFO naming column 1 of one",
         pembra(edits({replace_in("pembra_d1.ddb", "byte_row: \"\\xff\\x00\\xff", "byte_row: \"\\xff\\x01\\xff"),
                       replace_in("pembra_family_devdb.ddb", "check_size: 1 padding_size: 1",
                                  "check_size: 0 padding_size: 1")})),
         L::RUNS, false, true},
        {"option CNOC_HDR_SRC of settings block CNOC_HEADER",
         "a FW group of external-file blocks, NOP CNOC addresses, the top without CNOC_HDR_SRC",
         talvik(edits({without_option(TALVIK_FAMILY, "CNOC_HDR_SRC"),
                       append_to(TALVIK_DEVICE, argument_text("NOP_CNOC_ADDRESSES", "SECTOR_ARRAY",
                                                              table_text(2, {0, 0, 3, 4, 5, 6})))}),
                defaults, FW_GROUP),
         L::FAILS},
        // The descriptor is sized by twice SECTOR_GROUP_HALF, SECTOR_GROUP_ACTION and
        // ACTION_HDR, and its heads take 48 bytes of that room.
        {"settings block SECTOR_GROUP_HALF", "a CRAM group, SECTOR_GROUP_HALF of two words: 40 bytes for the heads",
         talvik(replace_in(TALVIK_FAMILY, "type: \"SECTOR_GROUP_HALF\" settings: true length: 3",
                           "type: \"SECTOR_GROUP_HALF\" settings: true length: 2")),
         L::FAILS},
        {"settings block SECTOR_GROUP_HALF",
         "a CRAM group, SECTOR_GROUP_HALF of two words, SECTOR_GROUP_ACTION of six: 48 bytes for the heads",
         talvik(edits({replace_in(TALVIK_FAMILY, "type: \"SECTOR_GROUP_HALF\" settings: true length: 3",
                                  "type: \"SECTOR_GROUP_HALF\" settings: true length: 2"),
                       replace_in(TALVIK_FAMILY, "type: \"SECTOR_GROUP_ACTION\" settings: true length: 4",
                                  "type: \"SECTOR_GROUP_ACTION\" settings: true length: 6")})),
         L::RUNS, false, true},
        // A REGSCAN settings block reads its parameters as 0: the records take zero
        // selections.
        {"data or element block REGSCAN", "LSM records, each sector's REGSCAN a settings block",
         talvik(edits({lsm_sectors("REGSCAN"), append_to(SECTOR_FAMILY, settings_block_text("REGSCAN", 1))}),
                lsm_options, LSM_RUN),
         L::RUNS},
        // On a small top device the records would take the short form, which reads no
        // REGSCAN block; the manager refuses such a device before any record.
        {"data or element block REGSCAN", "LSM records on TK_MINICHIP, sectors without REGSCAN",
         talvik(lsm_sectors("REGSCAN"), lsm_options, {.groups = {}, .top_device = DEVDB_DEVICE_TK_MINICHIP}), L::FAILS},
        // A second block of a type gets no parameters or arguments; a data block is still
        // processed.
        {"block CNT_FW", "a second external-file CNT_FW block",
         talvik(append_to(TALVIK_FAMILY, data_block_text("CNT_FW", "TK_EXT_FILE"))), L::RUNS},
        {"block SECTOR_ARRAY", "a second SECTOR_ARRAY element block",
         talvik(append_to(TALVIK_FAMILY, "block { type: \"SECTOR_ARRAY\" }\n")), L::RUNS},
        {"block IOCSR", "legacy: a second IOCSR data block",
         pembra(append_to("pembra_family_devdb.ddb",
                          "block { type: \"IOCSR\" frame { type: \"IOCSR\" header_size: 2 check_size: 1 } }\n")),
         L::FAILS},
        // The WX flow checks each frame it builds against the SOF map, unless memory frames
        // are skipped.
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "WX: bitstream frames 0 and 1 swapped in one map only",
         wexmore(replace_in("wx_d1_non_vr_cpld.ddb",
                            "\"CRAM_BS_FRAME_TO_SOF_FRAME_MAP\" block: \"CRAM\" width: 4 values: [0, 1, 2, 3]",
                            "\"CRAM_BS_FRAME_TO_SOF_FRAME_MAP\" block: \"CRAM\" width: 4 values: [1, 0, 2, 3]")),
         L::FAILS},
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "WX, memory frames skipped: frames 0 and 1 swapped in one map only",
         wexmore(replace_in("wx_d1_non_vr_cpld.ddb",
                            "\"CRAM_BS_FRAME_TO_SOF_FRAME_MAP\" block: \"CRAM\" width: 4 values: [0, 1, 2, 3]",
                            "\"CRAM_BS_FRAME_TO_SOF_FRAME_MAP\" block: \"CRAM\" width: 4 values: [1, 0, 2, 3]"),
                 [](ORBEX_MGR_PARAM& p) { p.cram_skip_eram_frame = 1; }),
         L::RUNS, false, true},
        {"instruction WRITE_LAST_FRAME", "IOCSR without WRITE_LAST_FRAME",
         pembra(
             replace_in("pembra_family_devdb.ddb", "instruction { type: \"WRITE_LAST_FRAME\" code: 0x00000013 }", "")),
         L::FAILS},
        {"settings block ERAM_HEADER", "a CRAM group, the top without ERAM_HEADER",
         talvik(replace_in(TALVIK_FAMILY, "\"ERAM_HEADER\"", "\"PAD9\"")), L::FAILS},
        {"element block IO_ARRAY",
         "IO firmware, the top's firmware block an external-file HIP_KMM block, a FW group of it, no IO array",
         talvik(replace_in(TALVIK_FAMILY, "type: \"CNT_FW\"", "type: \"HIP_KMM\""),
                [](ORBEX_MGR_PARAM& p) { p.fw_type = ORBEX_TK_IO_FW; }, {.groups = {"FW"}, .fw_block = "HIP_KMM"}),
         L::RUNS},
        {"frame core_size", "register-scan frames of 100 words, the host giving the frame sizes",
         talvik(append_to(SECTOR_FAMILY, data_block_text("REGSCAN", "TK_REGSCAN", {.core_size = 100})), defaults,
                {.images = {{"REGSCAN", ORBEX_DATA_REGSCAN, std::vector<uint8_t>(100, 0x5A), 800}},
                 .custom_frame_sizes = {"REGSCAN", {100}}}),
         L::RUNS, false, true},
        {"frame core_size", "KMM2 frames of 8 words, orbex_lsk_kmm2_frame_size 64",
         talvik(sector_block(data_block_text("HIP_KMM", "TK_HIP_KMM", {.core_size = 8}),
                             argument_text("SOF_OFFSETS", "HIP_KMM", table_text(4, {0, 3, 0, 5}))),
                defaults,
                {.images = {{"HIP_KMM", ORBEX_DATA_HIP_KMM, std::vector<uint8_t>(16, 0x3C), 128}},
                 .ini = {{"orbex_lsk_kmm2_frame_size", "64"}}}),
         L::RUNS, false, true},
        {"frame core_size", "KMM2 frames of 8 words",
         talvik(sector_block(data_block_text("HIP_KMM", "TK_HIP_KMM", {.core_size = 8}),
                             argument_text("SOF_OFFSETS", "HIP_KMM", table_text(4, {0, 3, 0, 5}))),
                defaults, {.images = {{"HIP_KMM", ORBEX_DATA_HIP_KMM, std::vector<uint8_t>(16, 0x3C), 128}}}),
         L::FAILS},
        // The rows every CRAM flow shares, on the TK flow (basic S4, packet headers).
        {"argument SOF_TO_RBF_MAP_REV32", "TK CRAM: SOF_TO_RBF_MAP_REV32 of 10 values",
         tk_cram(tk_args("SOF_TO_RBF_MAP_REV32", "width: 10 run { start: 0 count: 10 }")), L::FAILS},
        {"argument S4_SOF_TO_RBF_MAP", "TK CRAM with plain maps: S4_SOF_TO_RBF_MAP of two rows",
         tk_cram([](TK_CRAM_SPEC& s) {
             // S4_SOF_TO_RBF_MAP of width 32 holds its 64 values as two rows; the reverse map is
             // one row of 64.
             s.args["S4_SOF_TO_RBF_MAP"] = "width: 32 run { start: 0 count: 64 }";
             s.args["S4_RBF_TO_SOF_MAP"] = "width: 64 run { start: 0 count: 64 }";
         }),
         L::FAILS},
        {"argument S4_4BIT_MASK", "TK CRAM with two-bit codes: S4_4BIT_MASK of two rows",
         tk_cram(tk_args("S4_4BIT_MASK", "width: 16 run { start: 0 count: 32 }")), L::FAILS},
        {"argument SECTOR_S4_FS", "TK CRAM: SECTOR_S4_FS of two rows",
         tk_cram(tk_args("SECTOR_S4_FS", "width: 1 values: [1, 2]")), L::FAILS},
        {"parameter DRAS_ORDER", "TK CRAM: DRAS_ORDER of one element for two DRAs",
         tk_cram([](TK_CRAM_SPEC& s) { s.params["DRAS_ORDER"] = "values: [0]"; }), L::FAILS},
        {"argument DRA_BIT_INFO", "TK CRAM: DRA_BIT_INFO of two rows",
         tk_cram(tk_args("DRA_BIT_INFO", "width: 1 byte_row: \"\\x00\" byte_row: \"\\x00\"")), L::FAILS},
        {"argument LUTRAM_DATALINES", "TK CRAM: LUTRAM_DATALINES of two rows",
         tk_cram(tk_args("LUTRAM_DATALINES", "width: 1 values: [1, 2]")), L::FAILS},
        {"argument LUTRAM_REMAP_ADDRLINES", "TK CRAM: LUTRAM_REMAP_ADDRLINES of two rows",
         tk_cram(tk_args("LUTRAM_REMAP_ADDRLINES", "width: 1 values: [1, 2]")), L::FAILS},
        {"argument SOF_TO_EDCRC_MAP", "TK CRAM: SOF_TO_EDCRC_MAP of 10 values",
         tk_cram(tk_args("SOF_TO_EDCRC_MAP", "width: 10 run { start: 0 count: 10 }")), L::FAILS},
        {"argument EDCRC_TO_SOF_MAP", "TK CRAM: EDCRC_TO_SOF_MAP of 10 values",
         tk_cram(tk_args("EDCRC_TO_SOF_MAP", "width: 10 run { start: 0 count: 10 }")), L::FAILS},
        {"argument PHANTOMLESS_MAP", "TK CRAM: PHANTOMLESS_MAP rows of 3 bytes",
         tk_cram(tk_args("PHANTOMLESS_MAP", "width: 3 byte_row: \"\\x00\\x00\\x00\"")), L::FAILS},
        {"argument MRAM_INFO", "TK CRAM: MRAM_INFO of 3 bytes for 4 frames",
         tk_cram(tk_args("MRAM_INFO", "width: 3 byte_row: \"\\x00\\x00\\x00\"")), L::FAILS},
        {"argument LUTRAM_INFO", "TK CRAM: LUTRAM_INFO of 3 bytes for 4 frames",
         tk_cram(tk_args("LUTRAM_INFO", "width: 3 byte_row: \"\\x00\\x00\\x00\"")), L::FAILS},
        {"parameter FAKE_EDCRC_FRAME_COUNT", "TK CRAM: FAKE_EDCRC_FRAME_COUNT 0",
         tk_cram([](TK_CRAM_SPEC& s) { s.params["FAKE_EDCRC_FRAME_COUNT"] = "values: [0]"; }), L::FAILS},
        {"argument DRA_S4_INFO", "TK CRAM: DRA_S4_INFO of 3 bytes for 4 frames",
         tk_cram(tk_args("DRA_S4_INFO", "width: 3 byte_row: \"\\x00\\x00\\x00\"")), L::FAILS},
        {"argument S4_RBF_TO_SOF_MAP", "TK CRAM with plain maps: S4_RBF_TO_SOF_MAP without S4_SOF_TO_RBF_MAP",
         tk_cram(tk_args("S4_RBF_TO_SOF_MAP", "width: 64 run { start: 0 count: 64 }")), L::FAILS},
        {"argument CRAM_SPARE_ROWS", "TK CRAM: spare rows of 5 rows in 4",
         tk_cram(tk_args("CRAM_SPARE_ROWS", "width: 2 values: [0, 4]")), L::FAILS},
        // The top's blocks for groups that may not read them.
        {"settings block ERAM_HEADER", "a REGSCAN group of scan data, the top without ERAM_HEADER",
         talvik(edits({regscan_sectors(), replace_in(TALVIK_FAMILY, "\"ERAM_HEADER\"", "\"PAD9\"")}), defaults,
                REGSCAN_GROUP),
         L::FAILS},
        {"settings block ERAM_HEADER", "a FW group, the top without ERAM_HEADER",
         talvik(replace_in(TALVIK_FAMILY, "\"ERAM_HEADER\"", "\"PAD9\""), defaults, FW_GROUP), L::FAILS},
        {"argument BROW_SIZE", "a FW group, no BROW_SIZE",
         talvik(drop_entry(TALVIK_DEVICE, "BROW_SIZE"), defaults, FW_GROUP), L::FAILS},
        {"argument BROW_FRAME_SIZE", "a FW group, no BROW_FRAME_SIZE in the sector array",
         talvik(replace_in(TALVIK_DEVICE,
                           "argument { type: \"BROW_FRAME_SIZE\" block: \"SECTOR_ARRAY\" width: 1 values: [1] }", ""),
                defaults, FW_GROUP),
         L::FAILS},
        {"argument BROW_SIZE", "a REGSCAN group of scan data, no BROW_SIZE",
         talvik(edits({regscan_sectors(), drop_entry(TALVIK_DEVICE, "BROW_SIZE")}), defaults, REGSCAN_GROUP), L::FAILS},
        {"settings block ACTION_HDR", "a FW group, the top without ACTION_HDR",
         talvik(replace_in(TALVIK_FAMILY, "\"ACTION_HDR\"", "\"PAD9\""), defaults, FW_GROUP), L::FAILS},
        {"settings block SECTOR_GROUP_ACTION", "a FW group, the top without SECTOR_GROUP_ACTION",
         talvik(replace_in(TALVIK_FAMILY, "\"SECTOR_GROUP_ACTION\"", "\"PAD9\""), defaults, FW_GROUP), L::FAILS},
        {"argument NOP_CNOC_ADDRESSES", "a FW group, NOP CNOC addresses without a y column",
         talvik(append_to(TALVIK_DEVICE, argument_text("NOP_CNOC_ADDRESSES", "SECTOR_ARRAY", table_text(1, {0, 3, 4}))),
                defaults, FW_GROUP),
         L::FAILS},
        {"settings block CNOC_HEADER", "a REGSCAN group of scan data, a CNT_HEADER of three words",
         talvik(edits({regscan_sectors(),
                       replace_in(TALVIK_FAMILY, "type: \"CNT_HEADER\"\n    settings: true\n    length: 2",
                                  "type: \"CNT_HEADER\"\n    settings: true\n    length: 3")}),
                defaults, REGSCAN_GROUP),
         L::RUNS, false, true},
        // Sector blocks and records the host's settings leave unread.
        {"argument SOF_OFFSETS", "an HNOC block without SOF_OFFSETS",
         talvik(append_to(SECTOR_FAMILY, data_block_text("HNOC_KMM", "TK_HNOC_KMM", {.core_size = 8})), defaults,
                {.images = {{"HNOC_KMM", ORBEX_DATA_HNOC, std::vector<uint8_t>(16, 0x3C), 128}}}),
         L::FAILS},
        {"top device", "a FW_PARAMS block on TK_MINICHIP without firmware",
         talvik(append_to(TALVIK_FAMILY, data_block_text("FW_PARAMS", "TK_FW_PARAMS")), defaults,
                {.top_device = DEVDB_DEVICE_TK_MINICHIP}),
         L::FAILS},
        {"argument CNOC_ADDRESSES", "LSM records, CNOC_ADDRESSES of width 3",
         talvik(edits({lsm_sectors(), replace_in(TALVIK_DEVICE, "width: 4 values: [0, 0, 1, 100, 1, 0, 0, 200]",
                                                 "width: 3 values: [0, 0, 1, 1, 0, 0]")}),
                lsm_options, LSM_RUN),
         L::FAILS},
        {"argument BBUS_CHAIN_SIZES", "LSM records, BBUS_CHAIN_SIZES of width 2",
         talvik(edits({lsm_sectors("BBUS_CHAIN_SIZES"),
                       append_to(TALVIK_DEVICE,
                                 argument_text("BBUS_CHAIN_SIZES", "SECTOR_ARRAY", table_text(2, {101, 5, 101, 7})))}),
                lsm_options, LSM_RUN),
         L::FAILS},
        {"parameter ARRAY_TYPE", "LSM records, one ARRAY_TYPE element, sector 1 without a CNOC address",
         talvik(edits({lsm_sectors(), replace_in(TALVIK_DEVICE, "values: [2, 2]", "values: [2]"),
                       replace_in(TALVIK_DEVICE, "width: 4 values: [0, 0, 1, 100, 1, 0, 0, 200]",
                                  "width: 4 values: [0, 0, 1, 100, 63, 63, 0, 200]"),
                       [](TEXTS& texts) { texts["tk_sector_dummy"] = texts.at(SECTOR_DEVICE); }}),
                lsm_options, LSM_RUN),
         L::RUNS, false, true},
        {"option CNT_HDR_OFFSET of settings block CNT_HEADER",
         "a hard-IP block of section type 0, the top without CNT_HDR_OFFSET",
         talvik(edits({sector_block(data_block_text("HIP_KMM", "TK_HIP_KMM", {.core_size = 9}),
                                    argument_text("SOF_OFFSETS", "HIP_KMM", table_text(4, {0, 3, 0, 0}))),
                       without_option(TALVIK_FAMILY, "CNT_HDR_OFFSET")}),
                defaults,
                {.groups = {}, .images = {{"HIP_KMM", ORBEX_DATA_HIP_KMM, std::vector<uint8_t>(16, 0x3C), 128}}}),
         L::FAILS},
        {"argument CRAM_SOF_FRAME_TO_BS_FRAME_MAP", "TK CRAM: the spare row's SOF-to-bitstream entry naming frame 1",
         tk_cram(tk_args("CRAM_SOF_FRAME_TO_BS_FRAME_MAP", "width: 4 values: [0, 1, 2, 1]")), L::RUNS, false, true},
        // Tables and blocks the managers take whatever the options: a condition on these
        // rows would let through what the library refuses.
        {"argument DRA_S4_INFO", "YW, S4 off: no DRA_S4_INFO",
         yw(yw_without({"DRA_S4_INFO"}), [](ORBEX_MGR_PARAM& p) { p.s4_mode = 0; }), L::FAILS},
        {"option N_EDCRC_COLUMNS of settings block OPTION_BITS", "YW without signatures: no N_EDCRC_COLUMNS",
         yw(yw_without_option("N_EDCRC_COLUMNS"), [](ORBEX_MGR_PARAM& p) { p.cram_ec_mode = 2; }), L::FAILS},
        {"option USR_READ_7 of settings block OPTION_BITS", "YW without signatures: no USR_READ_7",
         yw(yw_without_option("USR_READ_7"), [](ORBEX_MGR_PARAM& p) { p.cram_ec_mode = 2; }), L::FAILS},
        {"argument LUTRAM_DATALINES", "YW, LUTRAM reorder and in-use flags off: no LUTRAM_DATALINES",
         yw(yw_without({"LUTRAM_DATALINES"}),
            [](ORBEX_MGR_PARAM& p) {
                // Both LUTRAM options are off.
                p.cram_lutram_reorder = 0;
                p.cram_lutram_info = 0;
            }),
         L::FAILS},
        {"argument LUTRAM_REMAP_ADDRLINES", "YW, LUTRAM reorder and in-use flags off: no LUTRAM_REMAP_ADDRLINES",
         yw(yw_without({"LUTRAM_REMAP_ADDRLINES"}),
            [](ORBEX_MGR_PARAM& p) {
                p.cram_lutram_reorder = 0;
                p.cram_lutram_info = 0;
            }),
         L::FAILS},
        {"settings block CNT_HEADER", "TK CRAM without packet headers: no CNT_HEADER block",
         tk_cram([](TK_CRAM_SPEC& s) { s.cnt_header_block = false; }, [](ORBEX_MGR_PARAM& p) { p.tk_bypass_lsm = 1; }),
         L::FAILS},
        {"argument S4_SOF_TO_RBF_MAP", "legacy, S4 off: no S4 maps",
         pembra(edits({drop_entry("pembra_d1.ddb", "S4_SOF_TO_RBF_MAP"),
                       drop_entry("pembra_d1.ddb", "S4_RBF_TO_SOF_MAP")}),
                [](ORBEX_MGR_PARAM& p) { p.s4_mode = 0; }),
         L::FAILS},
        {"argument DRA_S4_INFO", "legacy, S4 off: no DRA_S4_INFO",
         pembra(drop_entry("pembra_d1.ddb", "DRA_S4_INFO"), [](ORBEX_MGR_PARAM& p) { p.s4_mode = 0; }), L::FAILS},
        {"argument LUTRAM_INFO", "legacy, LUTRAM in-use flags off: no LUTRAM_INFO",
         pembra(drop_entry("pembra_d1.ddb", "LUTRAM_INFO"), [](ORBEX_MGR_PARAM& p) { p.cram_lutram_info = 0; }),
         L::FAILS},
        // The frames the first/last frame options leave are the only ones looked up.
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "YW: bitstream frames 50 and 51 swapped in one map, frames 0 to 10",
         yarrowin(replace_in("yarrowin1.ddb", YW_BS_TO_SOF_RUN, YW_BS_TO_SOF_50_51),
                  [](ORBEX_MGR_PARAM& p) {
                      // Only frames 0 to 10 are looked up, so the swap at 50 and 51 is never met.
                      p.first_frame[DEVDB_BLOCK_CRAM] = 0;
                      p.last_frame[DEVDB_BLOCK_CRAM] = 10;
                  }),
         L::RUNS, false, true},
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "YW: bitstream frames 50 and 51 swapped in one map, every frame",
         yarrowin(replace_in("yarrowin1.ddb", YW_BS_TO_SOF_RUN, YW_BS_TO_SOF_50_51)), L::FAILS},
        // A group member that is no data block, and the sizes the managers hold to the
        // ceiling of any count.
        {"data block CRAM", "a CRAM group, the sectors' CRAM block without its frame record",
         talvik(replace_in(SECTOR_FAMILY, "    frame { type: \"TK_CRAM\" subtype: 1 }\n", "")), L::FAILS},
        {"parameter ERAM_ROW_COUNT", "TK ERAM: ERAM_ROW_COUNT 2^31",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_ROW_COUNT"] = "values: [2147483648]"; }), L::FAILS},
        {"data block ERAM", "an ERAM group of sectors without an ERAM block",
         talvik(no_edit(), defaults, {.groups = {"ERAM"}}), L::FAILS},
        {"data block REGSCAN", "a REGSCAN group of sectors without a REGSCAN block",
         talvik(no_edit(), defaults, {.groups = {"REGSCAN"}}), L::FAILS},
        {"parameter ERAM_COL_COUNT", "TK ERAM: ERAM_COL_COUNT 2^31",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_COL_COUNT"] = "values: [2147483648]"; }), L::FAILS},
        {"parameter ERAM_ROW_COUNT", "TK ERAM: 512 rows in tiles of 24",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_ROWS_PER_BLOCK"] = "values: [24]"; }), L::FAILS},
        {"parameter CSR_OFFSETS", "a CSR chain of 2^24 + 1 bits",
         talvik(sector_block(data_block_text("AIB_CSR", "TK_CSR", {.core_size = 1, .subtype = 0}),
                             parameter_text("CSR_OFFSETS", "AIB_CSR", values_text({16777217}))),
                defaults, {.images = {{"AIB_CSR", ORBEX_DATA_CSR, std::vector<uint8_t>(4, 0x5A), 32}}}),
         L::FAILS},
        {"argument BBUS_CHAIN_SIZES", "a block-bus chain of 2^24 + 1 bits",
         talvik(edits({bbus_sectors(), replace_in(TALVIK_DEVICE, "values: [101, 37, 101, 37]",
                                                  "values: [101, 16777217, 101, 16777217]")}),
                defaults, bbus_run()),
         L::FAILS},
        {"parameter DRAS", "YW: nine DRAs", yw([](SPEC& s) {
             // Nine DRAs of 2 words each, in order.
             s.dras = std::vector<uint32_t>(9, 2);
             s.dras_order = {0, 1, 2, 3, 4, 5, 6, 7, 8};
         }),
         L::FAILS},
        {"parameter DRAS", "TK CRAM: three DRs",
         tk_cram([](TK_CRAM_SPEC& s) { s.params["DRAS"] = "values: [32, 32, 32]"; }), L::FAILS},
        {"parameter DRAS", "TK CRAM: DR0 of 33 bits",
         tk_cram([](TK_CRAM_SPEC& s) { s.params["DRAS"] = "values: [33, 32]"; }), L::FAILS},
        {"parameter DRAS", "YW: a DRA of 0x4000 words", yw([](SPEC& s) {
             // A first DRA of 0x4000 words.
             s.dras = {0x4000, 2};
         }),
         L::FAILS},
        {"parameter ERAM_COL_COUNT", "TK ERAM: no columns",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_COL_COUNT"] = "values: [0]"; }), L::FAILS},
        {"parameter ERAM_COL_COUNT", "TK ERAM: 200 columns in blocks of 128",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_COL_COUNT"] = "values: [200]"; }), L::FAILS},
        {"parameter ARRAY_COUNT", "a grid of 4097 sectors",
         talvik(replace_in(TALVIK_DEVICE, "values: [2, 1]", "values: [4097, 1]")), L::FAILS},
        {"parameter DRAS", "TK CRAM: DR1 of 2^24 bits in a row of 64",
         tk_cram([](TK_CRAM_SPEC& s) { s.params["DRAS"] = "values: [32, 16777216]"; }), L::FAILS},
        {"argument SOF_TO_EDCRC_MAP", "YW: EDCRC columns from 190 down, past the frame's 128 bits, column EDCRCs on",
         yarrowin(replace_in("yarrowin1.ddb", "\"SOF_TO_EDCRC_MAP\" block: \"CRAM\" width: 96 run { start: 95",
                             "\"SOF_TO_EDCRC_MAP\" block: \"CRAM\" width: 96 run { start: 190"),
                  [](ORBEX_MGR_PARAM& p) { p.cram_print_column_edcrc = 1; }),
         L::FAILS},
        {"settings block BBUS_HEADER", "block bus without packet headers: no BBUS_HEADER block",
         talvik(
             edits({bbus_sectors(),
                    replace_in(SECTOR_FAMILY, "type: \"BBUS_HEADER\" settings", "type: \"PAD9\" settings")}),
             [](ORBEX_MGR_PARAM& p) { p.tk_bypass_lsm = 1; }, bbus_run()),
         L::FAILS},
        // Ceilings judged on what the managers read: element 0 of a count, a sector's own
        // row of block-bus chains.
        {"parameter ERAM_ROW_COUNT", "TK ERAM: ERAM_ROW_COUNT 512 with a second element 2^31",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_ROW_COUNT"] = "values: [512, 2147483648]"; }), L::RUNS, false,
         true},
        {"parameter ERAM_COL_COUNT", "TK ERAM: ERAM_COL_COUNT 256 with a second element 2^31",
         tk_eram([](TK_ERAM_SPEC& s) { s.params["ERAM_COL_COUNT"] = "values: [256, 2147483648]"; }), L::RUNS, false,
         true},
        {"argument BBUS_CHAIN_SIZES", "a block-bus chain of 2^24 + 1 bits in a row past the two sectors",
         talvik(edits({bbus_sectors(), replace_in(TALVIK_DEVICE, "values: [101, 37, 101, 37]",
                                                  "values: [101, 37, 101, 37, 101, 16777217]")}),
                defaults, bbus_run()),
         L::RUNS, false, true},
        {"parameter CRAM_PARALLEL_FRAME_SIZE", "legacy: CRAM_PARALLEL_FRAME_SIZE 2^24 + 1",
         pembra(replace_in("pembra_d1.ddb", "\"CRAM_PARALLEL_FRAME_SIZE\" block: \"CRAM\" values: [3]",
                           "\"CRAM_PARALLEL_FRAME_SIZE\" block: \"CRAM\" values: [16777217]")),
         L::FAILS},
        {"parameter CRAM_PARALLEL_FRAME_SIZE", "legacy: CRAM_PARALLEL_FRAME_SIZE 3 with a second element 2^24 + 1",
         pembra(replace_in("pembra_d1.ddb", "\"CRAM_PARALLEL_FRAME_SIZE\" block: \"CRAM\" values: [3]",
                           "\"CRAM_PARALLEL_FRAME_SIZE\" block: \"CRAM\" values: [3, 16777217]")),
         L::RUNS, false, true},
        {"parameter CRAM_RBF_PADDING", "legacy: CRAM_RBF_PADDING 2^24 + 1",
         pembra(replace_in("pembra_d1.ddb", "\"CRAM_RBF_PADDING\" block: \"CRAM\" values: [1]",
                           "\"CRAM_RBF_PADDING\" block: \"CRAM\" values: [16777217]")),
         L::FAILS},
        {"parameter CRAM_RBF_PADDING", "legacy: CRAM_RBF_PADDING 1 with a second element 2^24 + 1",
         pembra(replace_in("pembra_d1.ddb", "\"CRAM_RBF_PADDING\" block: \"CRAM\" values: [1]",
                           "\"CRAM_RBF_PADDING\" block: \"CRAM\" values: [1, 16777217]")),
         L::RUNS, false, true},
        // A pvn hard IP packs only the built-in windows its SOF_OFFSETS rows meet.
        {"frame core_size", "pvn KMM2 frames of 8 words, the SOF_OFFSETS window meeting no built-in window",
         pvn_sectors(0), L::RUNS, false, true},
        {"frame core_size", "pvn KMM2 frames of 8 words, the SOF_OFFSETS window in the common window",
         pvn_sectors(0x80000), L::FAILS},
        // Header fields too narrow for what the description makes the frames write.
        {"option CNOC_HDR_X of settings block CNOC_HEADER", "CNOC_HDR_X of 1 bit, a sector at CNOC x 2, no group",
         one_bit_cnoc_field("CNOC_HDR_X", "2, 0, 0"), L::RUNS, true},
        {"option CNOC_HDR_Y of settings block CNOC_HEADER", "CNOC_HDR_Y of 1 bit, a sector at CNOC y 2, no group",
         one_bit_cnoc_field("CNOC_HDR_Y", "1, 2, 0"), L::RUNS, true},
        {"option CNOC_HDR_X of settings block CNOC_HEADER", "CNOC_HDR_X of 1 bit, the sectors at CNOC x 0 and 1",
         one_bit_cnoc_field("CNOC_HDR_X", "1, 0, 0"), L::RUNS, true, true},
        {"option ERAM_HDR_SIZE of settings block ERAM_HEADER", "TK ERAM: ERAM_HDR_SIZE of 4 bits for tiles of 16 rows",
         tk_eram([](TK_ERAM_SPEC& s) {
             // ERAM_HDR_SIZE narrowed from 8 bits to 4. The case runs in a process of its own.
             s.eram_fields =
                 devdb_test::replaced(s.eram_fields, "option { type: \"ERAM_HDR_SIZE\" bit_index: 20 bit_count: 8 }",
                                      "option { type: \"ERAM_HDR_SIZE\" bit_index: 20 bit_count: 4 }");
         }),
         L::RUNS, true},
        // A packet header is copied whole into every frame or template that carries it.
        {"settings block CNOC_HEADER", "a sector CNOC header of 17 words",
         talvik(seventeen_words(SECTOR_FAMILY, "CNOC_HEADER", 1)), L::FAILS},
        {"settings block CNT_HEADER", "a sector CNT header of 17 words",
         talvik(seventeen_words(SECTOR_FAMILY, "CNT_HEADER", 2)), L::FAILS},
        {"settings block CNOC_HEADER", "a top CNOC header of 17 words",
         talvik(seventeen_words(TALVIK_FAMILY, "CNOC_HEADER", 1)), L::FAILS},
        {"settings block ERAM_HEADER", "a top ERAM header of 17 words",
         talvik(replace_in(TALVIK_FAMILY, "type: \"ERAM_HEADER\" settings: true length: 2 ",
                           "type: \"ERAM_HEADER\" settings: true length: 17 ")),
         L::FAILS},
        {"settings block BBUS_HEADER", "a block-bus header of 17 words",
         talvik(edits({bbus_sectors(), replace_in(SECTOR_FAMILY, "type: \"BBUS_HEADER\" settings: true length: 1",
                                                  "type: \"BBUS_HEADER\" settings: true length: 17")}),
                defaults, bbus_run()),
         L::FAILS},
        // Every CRAM frame repeats its header and EDCRC words.
        {"frame header_size", "YW: a header of 17 words",
         yarrowin(replace_in("yarrowin_family_devdb.ddb", "frame { type: \"CRAM\" header_size: 3",
                             "frame { type: \"CRAM\" header_size: 17")),
         L::FAILS},
        {"frame header_size", "WX: a header of 17 words",
         wexmore(replace_in("wexmore_family_devdb.ddb", "frame { type: \"WX_CRAM\" header_size: 1",
                            "frame { type: \"WX_CRAM\" header_size: 17")),
         L::FAILS},
        {"frame header_size", "legacy: a header of 17 words",
         pembra(replace_in("pembra_family_devdb.ddb", "frame { type: \"LEGACY_CRAM\" header_size: 1",
                           "frame { type: \"LEGACY_CRAM\" header_size: 17")),
         L::FAILS},
        {"frame check_size", "legacy: 17 EDCRC words",
         pembra(replace_in("pembra_family_devdb.ddb", "frame { type: \"LEGACY_CRAM\" header_size: 1 check_size: 1",
                           "frame { type: \"LEGACY_CRAM\" header_size: 1 check_size: 17")),
         L::FAILS},
        // The data images' size entries count bits in 32 bits.
        {"parameter CSR_OFFSETS", "TK CSR: 257 chains of 2^24 bits",
         talvik(
             sector_block(data_block_text("AIB_CSR", "TK_CSR", {.core_size = 1, .subtype = 0}),
                          parameter_text("CSR_OFFSETS", "AIB_CSR", values_text(std::vector<uint32_t>(257, 16777216)))),
             defaults, {.images = {{"AIB_CSR", ORBEX_DATA_CSR, std::vector<uint8_t>(4, 0x5A), 32}}}),
         L::FAILS},
        {"parameter CSR_OFFSETS", "TK UIB CSR: 257 chains of 2^24 bits",
         talvik(
             sector_block(data_block_text("UIB_CSR", "TK_UIB_CSR", {.core_size = 1}),
                          parameter_text("CSR_OFFSETS", "UIB_CSR", values_text(std::vector<uint32_t>(257, 16777216)))),
             defaults, {.images = {{"UIB_CSR", ORBEX_DATA_CSR, std::vector<uint8_t>(4, 0x5A), 32}}}),
         L::FAILS},
        {"frame core_size", "TK CSR: a chain of 2^24 bits and 2100 empty chains, their array past 32 bits",
         csr_array_case(0, 1, 2100), L::FAILS},
        {"frame core_size", "TK CSR full-chain form: slices of 2^24 bytes of 300 chains",
         csr_array_case(2, 1 << 22, 299), L::FAILS},
        {"frame core_size", "TK CSR full-chain form: a chain of 2^24 bits and 2100 empty chains in one slice",
         csr_array_case(2, 1, 2100), L::FAILS},
        // 2047 regular chain records fit 32 bits; the IO-aux section of the master does not.
        {"frame core_size", "TK CSR: an IO-aux master's array of 2047 chain records of 2^21 bytes and its aux chain",
         csr_array_case(0, 1, 2046, {1, 1}), L::FAILS},
        {"argument BBUS_CHAIN_SIZES", "block-bus rows of 256 chains of 2^24 bits besides the clock network",
         talvik(bbus_chain_table(257, bbus_rows_past_32_bits()), defaults, bbus_run()), L::FAILS},
        {"parameter ERAM_ROW_COUNT", "TK ERAM: 65536 rows of 65792 bits", tk_eram([](TK_ERAM_SPEC& s) {
             // Both counts are set together.
             s.params["ERAM_ROW_COUNT"] = "values: [65536]";
             s.params["ERAM_COL_COUNT"] = "values: [65792]";
         }),
         L::FAILS},
        // A grid position that loads no sector reads no row of block-bus chains.
        {"argument BBUS_CHAIN_SIZES", "an AIB array of an AIB sector and an empty position, one row",
         talvik(aib_bbus_sector(), defaults, {.library_names = true}), L::RUNS, false, true},
    };
}

// A failing case names its finding and its edit.
void PrintTo(const ROW_CASE& c, std::ostream* os) {
    *os << c.finding << ": " << c.edit;
}

class DevdbRequirementCases : public testing::TestWithParam<ROW_CASE> {};

const DEVDB_FINDING* named(const std::vector<DEVDB_FINDING>& findings, const std::string& name) {
    // The first finding with the given name, or null when none has it.
    const auto it =
        std::find_if(findings.begin(), findings.end(), [&](const DEVDB_FINDING& f) { return f.name == name; });
    return it == findings.end() ? nullptr : &*it;
}

TEST_P(DevdbRequirementCases, TheCheckSaysWhatTheLibraryDoes) {
    const ROW_CASE& c = GetParam();
    SCOPED_TRACE(c.edit);
    // The library runs in a child process. The threadsafe style re-runs the test binary for this
    // test, so the child starts with check_only false and with no header widths fixed by earlier
    // tests. The parent never runs the library itself.
    if (c.fresh_process) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child exits 1 when the library failed and 0 otherwise. The expected code is the bool
        // FAILS read as 1 or 0. std::_Exit ends the child without destructors or exit handlers.
        EXPECT_EXIT(std::_Exit(c.run().library_fails ? 1 : 0), testing::ExitedWithCode(c.library == LIBRARY::FAILS),
                    "");
    }
    // The parent then runs only the check.
    check_only = c.fresh_process;
    OUTCOME outcome = c.run();
    check_only = false;
    // The library's verdict was already checked through the exit code, so the expected verdict is
    // taken here to let the next expectation pass.
    if (c.fresh_process) outcome.library_fails = c.library == LIBRARY::FAILS;
    // Every finding as text, for the failure messages.
    const std::string all =
        DEVDB_REQUIREMENTS::format(outcome.findings) + DEVDB_REQUIREMENTS::format_warnings(outcome.findings);
    EXPECT_EQ(outcome.library_fails, c.library == LIBRARY::FAILS) << outcome.library;
    const DEVDB_FINDING* finding = named(outcome.findings, c.finding);
    // A case that breaks nothing must give no finding of that name; nothing else is checked for
    // it.
    if (c.no_finding) {
        EXPECT_EQ(finding, nullptr) << all;
        return;
    }
    ASSERT_NE(finding, nullptr) << all;
    // An error finding must go with a library that fails, and a warning with one that runs.
    EXPECT_EQ(finding->warning, c.library == LIBRARY::RUNS) << all << outcome.library;
}

std::string case_name(const testing::TestParamInfo<ROW_CASE>& info) {
    // The index keeps names unique where findings repeat. For example, index 0, "device
    // parameters", becomes 0_device_parameters.
    std::string name = std::to_string(info.index) + "_" + info.param.finding;
    for (char& ch : name) {
        // Every byte that is not a letter or digit becomes '_'. The cast keeps isalnum's argument
        // in range for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

// Each ROW_CASE becomes one test, named by case_name.
INSTANTIATE_TEST_SUITE_P(EveryRow, DevdbRequirementCases, testing::ValuesIn(row_cases()), case_name);

// The scenes the cases break run as they are, and the check finds no error in them.
TEST(DevdbRequirementCaseList, TheUnbrokenScenesRun) {
    const struct {
        const char* name;
        std::function<OUTCOME()> run;
    } scenes[] = {
        {"YW fixture", yw([](yw_fixture::YW_DEVICE_SPEC&) {})},
        {"TK CRAM fixture", tk_cram([](TK_CRAM_SPEC&) {})},
        {"TK ERAM fixture", tk_eram([](TK_ERAM_SPEC&) {})},
        {"legacy sample", pembra(no_edit())},
        {"YW sample", yarrowin(no_edit())},
        {"TALVIK sample", talvik(no_edit())},
        {"TALVIK sample, LSM records", lsm_without("")},
        {"TALVIK sample, LSM records and a CRAM group",
         talvik(edits({lsm_sectors(), lsm_group_s4_sizes()}), lsm_options, {})},
        {"TALVIK sample, block-bus sectors", talvik(bbus_sectors(), defaults, bbus_run())},
        {"TALVIK sample, ERAM group", talvik(eram_sectors(), defaults, ERAM_GROUP)},
        {"TALVIK sample, REGSCAN group", talvik(regscan_sectors(), defaults, REGSCAN_GROUP)},
        {"TALVIK sample, FW group", talvik(no_edit(), defaults, FW_GROUP)},
        {"TALVIK sample, a REGSCAN block of the top", talvik(top_regscan(), defaults, top_regscan_run({"CRAM"}))},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        // Each scene runs the library and the check in this process.
        const OUTCOME outcome = scene.run();
        EXPECT_FALSE(outcome.library_fails) << outcome.library;
        // Warnings are allowed; only error findings count.
        EXPECT_EQ(DEVDB_REQUIREMENTS::errors(outcome.findings), 0u) << DEVDB_REQUIREMENTS::format(outcome.findings);
    }
}

// Every name a row gives has a case whose finding names it.
TEST(DevdbRequirementCaseList, EveryRowNameHasACase) {
    std::set<std::string> findings;
    // Building the list runs none of the cases.
    for (const ROW_CASE& c : row_cases()) findings.insert(c.finding);
    std::set<std::string> covered, names;
    for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
        for (const DEVDB_REQUIREMENT& row : list.rows) {
            names.insert(row.name);
            // A row is covered when some case's finding equals the row's subject.
            if (findings.count(devdb_requirement_subject(row)) != 0) covered.insert(row.name);
        }
    }
    std::vector<std::string> missing;
    // Both sets are sorted, as set_difference needs. What remains is the row names without a case.
    std::set_difference(names.begin(), names.end(), covered.begin(), covered.end(), std::back_inserter(missing));
    std::string list;
    for (const std::string& name : missing) list += " " + name;
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << names.size() << " names without a case:" << list;
}

// Whether a row reports its thing missing: a required row that does not want it absent.
bool wants_present(const DEVDB_REQUIREMENT& row) {
    using S = DEVDB_REQ_SHAPE;
    // A row wants its thing present when it is required and its shape is none of these four.
    return row.required && row.shape != S::ABSENT && row.shape != S::UNREAD && row.shape != S::ZERO &&
           row.shape != S::UNSET;
}

// Every row has a case whose finding it gives: the finding names the row's thing and
// quotes its rule after "expected", or, for a row that wants its thing, says it is
// missing. Rows that state the same rule of the same thing in several lists share a case.
TEST(DevdbRequirementCaseList, EveryRowHasACase) {
    std::vector<std::pair<std::string, std::string>> given;  // name, reason
    // Every case's check runs without the library. This is far less work, and the header widths
    // the library fixes stay as they are.
    check_only = true;
    for (const ROW_CASE& c : row_cases()) {
        // Cases that expect no finding have none to give.
        if (c.no_finding) continue;
        for (const DEVDB_FINDING& finding : c.run().findings) {
            // Only findings with the case's own name are kept, together with their reasons.
            if (finding.name == c.finding) given.emplace_back(finding.name, finding.reason);
        }
    }
    check_only = false;
    const auto gives = [&](const DEVDB_REQUIREMENT& row) {
        // The thing a row is about, named as findings name it.
        const std::string subject = devdb_requirement_subject(row);
        const std::string expected = "; expected " + devdb_requirement_shape_text(row);
        return std::any_of(given.begin(), given.end(), [&](const auto& finding) {
            const auto& [name, reason] = finding;
            if (name != subject) return false;
            // A reason that begins with "missing" counts only for a row that wants its thing
            // present; rfind at position 0 tests the prefix.
            if (reason.rfind("missing", 0) == 0) return wants_present(row);
            const size_t at = reason.find(expected);
            // "; expected " followed by the shape text must end the reason or be followed by " (".
            // With shape X, "...; expected X (...)" matches, while "...; expected XY" does not.
            return at != std::string::npos &&
                   (at + expected.size() == reason.size() || reason.compare(at + expected.size(), 2, " (") == 0);
        });
    };
    std::set<std::string> missing;
    for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
        for (const DEVDB_REQUIREMENT& row : list.rows) {
            // Each row without a case is listed as its subject and its rule.
            if (!gives(row)) missing.insert(devdb_requirement_subject(row) + ": " + devdb_requirement_shape_text(row));
        }
    }
    std::string text;
    for (const std::string& row : missing) text += "\n  " + row;
    EXPECT_TRUE(missing.empty()) << missing.size() << " rows without a case:" << text;
}

}  // namespace
