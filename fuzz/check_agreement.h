// Whether the description check and the run of a pair agree: an error of the check means
// the run fails, a pass (no finding, or warnings only) that it completes.
#pragma once

#include <vector>

#include "fuzz/check_run.h"
#include "platform/devdb/devdb_requirements.h"

namespace fuzz {

enum class VERDICT {
    AGREE,
    ERROR_BUT_RUNS,    // the check found an error, the run completed
    PASSES_BUT_FAILS,  // the check found no error, the run failed
    UNDECIDED,         // the run was not made (an image too large, header widths of another process)
};

inline const char* verdict_name(VERDICT verdict) {
    switch (verdict) {
    case VERDICT::AGREE:
        return "agree";
    case VERDICT::ERROR_BUT_RUNS:
        return "check error, the run completes";
    case VERDICT::PASSES_BUT_FAILS:
        return "check passes, the run fails";
    case VERDICT::UNDECIDED:
        return "not run";
    }
    return "";
}

inline VERDICT judge(const std::vector<DEVDB_FINDING>& findings, const RUN_RESULT& result) {
    if (result.end == RUN_END::NOT_RUN) return VERDICT::UNDECIDED;
    const bool errors = DEVDB_REQUIREMENTS::errors(findings) != 0;
    if (errors && result.end == RUN_END::COMPLETED) return VERDICT::ERROR_BUT_RUNS;
    if (!errors && result.end == RUN_END::FAILED) return VERDICT::PASSES_BUT_FAILS;
    return VERDICT::AGREE;
}

}  // namespace fuzz
