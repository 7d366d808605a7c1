// Fuzz target of the description check's promise, both ways: a description pair that the
// check passes (no error, warnings aside) runs, and one it finds an error in does not.
// Every input is checked with the settings the sample host uses and run as the host runs
// it (fuzz/check_run.h): loaded, every data block of every generator given an image of
// the size its parameters give, every block processed and read back, and for a sector
// array a CRAM sector group of its sectors and a top bitstream made. A disagreement
// (fuzz/check_agreement.h) is a finding, and so is an internal error of the check itself.
//
// One source serves every flow; the build names the flow (CHECK_FLOW_NAME), whose sample files
// give the names the texts are registered under, and each flow is a target of its own
// with the flow's samples as seeds (fuzz/corpus/check_<flow>). Half of the mutations are
// libFuzzer's, half edit the descriptions as fuzz/description_mutations.h does.
//
// Input: family %% device %% sector family %% sector device %% run bytes (check_run.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check_agreement.h"
#include "fuzz/check_run.h"
#include "fuzz/description_mutations.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_requirements.h"

namespace {

const fuzz::CHECK_FLOW& FLOW = *fuzz::check_flow(CHECK_FLOW_NAME);

// The header field widths the sample fixed for the process at start-up. A run whose
// layouts hold a field of another width, or one the sample has not fixed, is not
// processed: it would meet the widths of this process's history, not of its own
// descriptions (a host runs one device per process). The test of the check against the
// library runs such inputs in processes of their own.
fuzz::HEADER_WIDTHS& sample_widths() {
    static fuzz::HEADER_WIDTHS widths;
    return widths;
}

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "check_fuzz: %s\n", what.c_str());
    std::abort();
}

// The check's findings and the run's result; with `every_bit`, the images set every bit
// the description lets them set.
fuzz::RUN_RESULT check_and_run(std::string_view input, bool sample, bool every_bit,
                               std::vector<DEVDB_FINDING>& findings) {
    fuzz::CHECK_RUN run(FLOW, input);
    if (!run.well_formed()) return {};
    try {
        findings = run.check();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
        finding(std::string("the check itself ended in an internal error: ") + error.what());
    }
    if (every_bit) run.fill_every_bit();
    const fuzz::SCRATCH bitstream("bitstream.bin");
    return sample ? run.run(bitstream.path(), &sample_widths()) : run.run(bitstream.path(), nullptr, &sample_widths());
}

fuzz::RUN_RESULT check_and_judge(std::string_view input, bool sample) {
    std::vector<DEVDB_FINDING> findings;
    fuzz::RUN_RESULT result = check_and_run(input, sample, false, findings);
    // An error of the check may need data that reaches a bad entry: a run that completes
    // is made again with every bit set.
    if (result.end == fuzz::RUN_END::COMPLETED && DEVDB_REQUIREMENTS::errors(findings) != 0)
        result = check_and_run(input, sample, true, findings);
    const fuzz::VERDICT verdict = fuzz::judge(findings, result);
    if (verdict == fuzz::VERDICT::AGREE || verdict == fuzz::VERDICT::UNDECIDED) return result;
    finding(std::string(fuzz::verdict_name(verdict)) + "\nthe check:\n" + DEVDB_REQUIREMENTS::format(findings) +
            DEVDB_REQUIREMENTS::format_warnings(findings) +
            "the run: " + (result.what.empty() ? "completed" : result.what));
}

}  // namespace

// The flow's sample pair must pass the check and run through, or the target would be
// fuzzing the check's refusals only.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string seed = std::string(ORBEX_SOURCE_DIR) + "/fuzz/corpus/check_" + FLOW.name + "/sample";
    std::ifstream in(seed, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (check_and_judge(input, true).end != fuzz::RUN_END::COMPLETED) {
        std::fprintf(stderr, "check_fuzz: the sample %s does not pass the check and run\n", seed.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    check_and_judge(std::string_view(reinterpret_cast<const char*>(data), size), false);
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    fuzz::MUTATION_RANDOM random(seed);
    if (random.below(2) == 0) return LLVMFuzzerMutate(data, size, max_size);
    const fuzz::MUTANT mutant = fuzz::mutate_parts(std::string_view(reinterpret_cast<const char*>(data), size),
                                                   fuzz::INPUT_SEPARATOR, fuzz::check_input_names(FLOW), random);
    if (mutant.edits.empty() || mutant.input.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, mutant.input.data(), mutant.input.size());
    return mutant.input.size();
}
