// How the library ends a run on an internal error, and which calls answer otherwise.
//
// Every internal error ends the run by throwing `MSG_INTERNAL_ERROR_EXCEPTION`: a broken
// precondition, a size, count, index or offset out of range (from the host or from a
// description file), inconsistent device data. It unwinds out of whichever exported call
// is running, so any call may raise it; a host that does not catch it is terminated.
// After one, the run's objects may only be deleted; deleting them leaks nothing.
//
// Calls that answer with a result instead:
// - `ORBEX_IGEN::process_pcfs` returns an `ORBEX_ERROR_CODE`: a missing family file, a
//   sector that failed to load, or a frame manager that could not be set up;
// - `ORBEX_IBLOCK::write_option_bits` returns an `ORBEX_ERROR_CODE`: an unknown option or
//   dynamic value, or a value wider than its option (nothing is written);
// - the processing steps (`do_all_blocks`, `do_block`, `do_partial_block`,
//   `ORBEX_IBLOCK::process`) return false when a block cannot be built from what it was
//   given; `do_all_blocks` processes no block after the first that fails;
// - look-ups that find nothing return null, -1, 0 or false, or do nothing.
// Exceptions of the standard library (allocation failures, a container's out-of-range or
// length errors) pass through unchanged. One condition only warns on standard error and
// the call goes on: a literal codebook shorter than 2048 bytes.
#pragma once

#include <stdexcept>
#include <string>

#include "orbex/orbex_export.h"

// `what()` reads "Internal error: <text> (module <module>, <file>:<line>)".
class ORBEX_EXPORT MSG_INTERNAL_ERROR_EXCEPTION : public std::runtime_error {
public:
    MSG_INTERNAL_ERROR_EXCEPTION(std::string text, std::string module, std::string file, int line);

    // The failed condition or the formatted message.
    const std::string& text() const { return m_text; }
    // The reporting module's tag: "ORBEX" for the library.
    const std::string& module() const { return m_module; }
    // The reporting source file's name and line.
    const std::string& file() const { return m_file; }
    int line() const { return m_line; }

private:
    std::string m_text;
    std::string m_module;
    std::string m_file;
    int m_line;
};
