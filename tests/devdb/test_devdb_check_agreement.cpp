// The description check held against the library on mutants of every flow's sample and
// fuzz seeds (fuzz/corpus/check_<flow>/): each mutant is checked with the sample host's
// settings and run the way the host runs it (fuzz/check_run.h) in a process of its own,
// since the packet-header writers fix their field widths for the whole process. An error
// of the check where the run completes, and a pass where it fails, is a disagreement.
//
// The environment chooses the mutants, so a long run or one mutant needs no change here:
//   ORBEX_CHECK_MUTANTS  mutants per flow (default 300)
//   ORBEX_CHECK_SEED     the seed the mutants follow from (default 1)
//   ORBEX_CHECK_FIRST    the index of the first mutant (default 0)
// Mutant i of a flow is the same for the same seed whatever the count or first index;
// the first ones are the seeds themselves, unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check_agreement.h"
#include "fuzz/check_run.h"
#include "fuzz/description_mutations.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_requirements.h"
#include "tests/devdb/devdb_requirement_support.h"
#include "tests/fixtures/temp_file.h"

namespace {

uint64_t env_number(const char* name, uint64_t fallback) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0' ? fallback : std::strtoull(value, nullptr, 0);
}

// The flow's seeds, by file name, in name order.
std::vector<std::pair<std::string, std::string>> seeds_of(const std::string& flow) {
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ORBEX_SOURCE_DIR) + "/fuzz/corpus/check_" + flow)) {
        seeds.emplace_back(entry.path().filename().string(), devdb_test::read_text(entry.path().string()));
    }
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

// One mutant: the input and how it was made.
struct MUTANT_INPUT {
    std::string input;
    std::string origin;  // the seed file and the edits
};

MUTANT_INPUT make_mutant(const fuzz::CHECK_FLOW& flow, const std::vector<std::pair<std::string, std::string>>& seeds,
                         uint64_t seed, uint64_t index) {
    // The seeds themselves come first.
    if (index < seeds.size()) return {seeds[index].second, "seed " + seeds[index].first + ", unchanged"};
    fuzz::MUTATION_RANDOM random(seed * 0x100000001B3ull + index * 4 +
                                 static_cast<uint64_t>(&flow - fuzz::CHECK_FLOWS));
    const auto& [seed_name, seed_input] = seeds[random.below(seeds.size())];
    const fuzz::MUTANT mutant =
        fuzz::mutate_parts(seed_input, fuzz::INPUT_SEPARATOR, fuzz::check_input_names(flow), random);
    MUTANT_INPUT made{mutant.input, "seed " + seed_name};
    for (const std::string& edit : mutant.edits) made.origin += "\n    " + edit;
    return made;
}

// What a run in a child process came to; a child that ended otherwise than by handing
// back its result (a sanitizer report, a signal) is reported with its output.
struct CHILD_RESULT {
    bool ended_cleanly = false;
    fuzz::RUN_RESULT result;
    std::string output;
};

CHILD_RESULT run_in_child(fuzz::CHECK_RUN& run, bool every_bit) {
    const std::string output_file = temp_path("check_agreement_output");
    int fds[2];
    if (pipe(fds) != 0) return {false, {}, "no pipe"};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The library's messages go to a file the parent shows only for a child that fails.
        if (std::freopen(output_file.c_str(), "w", stdout) != nullptr) dup2(fileno(stdout), STDERR_FILENO);
        std::string message;
        if (every_bit) run.fill_every_bit();
        try {
            const fuzz::RUN_RESULT result = run.run(temp_path("check_agreement_bitstream"));
            message = std::to_string(static_cast<int>(result.end)) + result.what;
        } catch (const std::exception& error) {
            // Anything but the library's internal error is a fault of its own.
            std::fprintf(stderr, "the run threw: %s\n", error.what());
        }
        const bool written =
            !message.empty() && write(fds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        std::fflush(nullptr);
        _exit(written ? 0 : 3);
    }
    close(fds[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    CHILD_RESULT child;
    child.ended_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !message.empty();
    if (child.ended_cleanly) {
        child.result.end = static_cast<fuzz::RUN_END>(message[0] - '0');
        child.result.what = message.substr(1);
    }
    const std::vector<std::string> lines = lines_of(output_file);
    for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) child.output += lines[i] + "\n";
    std::filesystem::remove(output_file);
    std::filesystem::remove(temp_path("check_agreement_bitstream"));
    return child;
}

// How the check and the run agreed, for the counts.
std::string agreement_kind(const std::vector<DEVDB_FINDING>& findings, const fuzz::RUN_RESULT& result) {
    if (result.end == fuzz::RUN_END::COMPLETED)
        return findings.empty() ? "agree: no finding, runs" : "agree: warnings only, runs";
    return result.what == fuzz::LOAD_FAILED ? "agree: error, loading fails" : "agree: error, the run fails";
}

class CheckAgreement : public testing::TestWithParam<const char*> {};

TEST_P(CheckAgreement, MutantsOfTheSeeds) {
    const fuzz::CHECK_FLOW& flow = *fuzz::check_flow(GetParam());
    const auto seeds = seeds_of(flow.name);
    ASSERT_FALSE(seeds.empty());
    const uint64_t count = env_number("ORBEX_CHECK_MUTANTS", 300);
    const uint64_t seed = env_number("ORBEX_CHECK_SEED", 1);
    const uint64_t first = env_number("ORBEX_CHECK_FIRST", 0);

    std::map<std::string, uint64_t> counts;
    for (uint64_t index = first; index < first + count; ++index) {
        const MUTANT_INPUT mutant = make_mutant(flow, seeds, seed, index);
        fuzz::CHECK_RUN run(flow, mutant.input);
        ASSERT_TRUE(run.well_formed()) << mutant.origin;
        std::vector<DEVDB_FINDING> findings;
        try {
            findings = run.check();
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
            ADD_FAILURE() << "flow " << flow.name << ", seed " << seed << ", mutant " << index << " (" << mutant.origin
                          << "): the check ended in an internal error: " << error.what();
            continue;
        }
        // An error of the check may need data that reaches a bad entry: a run that
        // completes is made again with every bit set the description lets an image set.
        CHILD_RESULT child = run_in_child(run, false);
        if (child.ended_cleanly && child.result.end == fuzz::RUN_END::COMPLETED &&
            DEVDB_REQUIREMENTS::errors(findings) != 0)
            child = run_in_child(run, true);
        const std::string place = std::string("flow ") + flow.name + ", seed " + std::to_string(seed) + ", mutant " +
                                  std::to_string(index) + " (ORBEX_CHECK_SEED=" + std::to_string(seed) +
                                  " ORBEX_CHECK_FIRST=" + std::to_string(index) + " ORBEX_CHECK_MUTANTS=1)\n  " +
                                  mutant.origin;
        if (!child.ended_cleanly) {
            ++counts["run crashed"];
            ADD_FAILURE() << place << "\n  the run did not end cleanly:\n" << child.output;
            continue;
        }
        const fuzz::VERDICT verdict = fuzz::judge(findings, child.result);
        ++counts[verdict == fuzz::VERDICT::AGREE ? agreement_kind(findings, child.result)
                                                 : fuzz::verdict_name(verdict)];
        if (verdict == fuzz::VERDICT::AGREE || verdict == fuzz::VERDICT::UNDECIDED) continue;
        ADD_FAILURE() << place << "\n  " << fuzz::verdict_name(verdict) << "\n  the check:\n"
                      << DEVDB_REQUIREMENTS::format(findings) << DEVDB_REQUIREMENTS::format_warnings(findings)
                      << "  the run: " << (child.result.what.empty() ? "completed" : child.result.what);
    }
    std::string summary = std::string("flow ") + flow.name + ": " + std::to_string(count) + " mutants";
    for (const auto& [kind, n] : counts) summary += ", " + kind + ": " + std::to_string(n);
    std::printf("%s\n", summary.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryFlow, CheckAgreement, testing::Values("tk", "yw", "wx", "legacy"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
