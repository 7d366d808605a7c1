// Judging the shape of one parameter or argument against a requirement row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devdb/devdb_requirement_scene.h"

// What a shape may consult besides the record itself.
struct DEVDB_REQ_JUDGE {
    const DEVDB_REQ_SCENE& scene;
    const DEVDB_REQ_DESCRIPTION& description;  // where the record lives
    const DEVDB_REQ_BLOCK& block;              // the block the record belongs to
    const DEVDB_REQ_BLOCK& refs;               // the block whose parameters the shape compares with

    uint32_t config_width() const { return description.family_info().get_config_data_width(); }
};

// The parameter's elements by index, as the block configuration reads them all (indexes
// without an element read 0).
std::vector<uint32_t> devdb_param_values(const DEVDB_PARAMETER& param);
// Element 0 as a block configuration reads it: 0 when the parameter has no element 0.
uint32_t devdb_param_first(const DEVDB_PARAMETER& param);

// The words of a CRAM frame, which the IOCSR and option-bit pad frames take their length
// from: CRAM_PARALLEL_FRAME_SIZE + CRAM_RBF_PADDING of the CRAM data block + its frame's
// header, check and padding words. Nothing when the block or a size is missing.
std::optional<int64_t> devdb_cram_frame_words(const DEVDB_REQ_DESCRIPTION& description);

// The core words of an IOCSR block's frames: its frame record's core_size, or, for 0, the
// CRAM frame's words less this frame's header, check and padding words, which may come
// to 0 or less. Nothing when the CRAM block or its sizes are missing.
std::optional<int64_t> devdb_iocsr_core_words(const DEVDB_REQ_DESCRIPTION& description, const DEVDB_REQ_BLOCK& block);

// A description of what is wrong with a present record, or nothing when its shape holds
// (or cannot be judged because a parameter it compares with is missing).
std::optional<std::string> devdb_param_problem(const DEVDB_REQUIREMENT& row, const DEVDB_PARAMETER& param,
                                               const DEVDB_REQ_JUDGE& judge);
std::optional<std::string> devdb_arg_problem(const DEVDB_REQUIREMENT& row, const DEVDB_ARG& arg,
                                             const DEVDB_REQ_JUDGE& judge);
