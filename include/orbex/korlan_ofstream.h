// The library's output file stream: the standard narrow output file stream, opened
// under the file's full path. Writing and closing are the standard stream's: the file
// is opened in place (truncated, or appended to when asked), so whatever sits at the
// path (a link, a pipe, a device, a file with other links or its own permissions) is
// written through as it is.
#pragma once

#include <fstream>
#include <string>

#include "orbex/orbex_export.h"

class ORBEX_EXPORT korlan_ofstream : public std::ofstream {
public:
    // Lets other processes read and write the file while it is open; a Windows
    // notion that has no meaning here and is accepted for compatibility.
    static constexpr int SHARE_DENY_NONE = 0x40;

    // Opens the full path of `path` for output (plus `mode`); nothing when a file is
    // already open. On success the stream's state is cleared, on failure its fail
    // bit is set.
    void open(const std::string& path, std::ios_base::openmode mode, int share);

    // Format 1 (hexadecimal text) only: opens `path` for text output and returns true
    // (the stream's state tells whether the open worked); any other format: false.
    bool open_text(const std::string& path, int format);
};
