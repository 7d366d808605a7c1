// The library's output file stream.
//
// A file written through it appears whole or not at all: the bytes go to a temporary
// file beside the target, which `close` renames into place only when every write
// succeeded. A failed or abandoned write (an error unwinding through the writer)
// leaves any earlier file of that name untouched.
#pragma once

#include <fstream>
#include <string>

#include "orbex/orbex_export.h"

class ORBEX_EXPORT korlan_ofstream : public std::ofstream {
public:
    // Lets other processes read and write the file while it is open; a Windows
    // notion that has no meaning here and is accepted for compatibility.
    static constexpr int SHARE_DENY_NONE = 0x40;

    korlan_ofstream() = default;
    ~korlan_ofstream() override;
    korlan_ofstream(const korlan_ofstream&) = delete;
    korlan_ofstream& operator=(const korlan_ofstream&) = delete;

    // Opens the full path of `path` for output (plus `mode`); nothing when a file is
    // already open. On failure the stream's fail bit is set.
    void open(const std::string& path, std::ios_base::openmode mode, int share);

    // Format 1 (hexadecimal text) only: opens `path` for text output and returns true
    // (the stream's state tells whether the open worked); any other format: false.
    bool open_text(const std::string& path, int format);

    // Finishes the file: renames it into place when every write succeeded, else
    // discards it and sets the fail bit.
    void close();

    // Drops what was written without touching the target file.
    void discard();

private:
    std::string m_final_path;
    std::string m_temp_path;
    int m_uncaught_at_open = 0;
};
