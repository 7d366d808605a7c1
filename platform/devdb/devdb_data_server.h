// Loading descriptions.
//
// Contract the library relies on:
// - `get_devdb_info(file, fake_s4)` and `vestra_get_devdb_info(file, reserved, fake_s4,
//   db_flag)` look for the description under `file` as given, then under `file` + ".ddb";
//   a name registered in memory (below) is found before a file of that name. They
//   return a new `DEVDB_INFO` that the caller owns and deletes, or null: for a name
//   found neither way, for a file that cannot be read, and for a description that
//   breaks the format or a limit. Every null result writes one line on standard error: "file:line: reason"
//   (or "file: reason" when no line applies). A description is loaded whole or not at all.
// - `load_quietly(file, fake_s4)` loads the same way but writes nothing: the reason comes
//   back in the result, for a caller that reports it in its own words.
// - Every call builds fresh records, so the caller may change the values of one
//   description (constants, option defaults, the top-device word) without touching
//   another loaded from the same file. Parsed files are cached by path and reparsed when
//   the file's size or modification time changes.
// - With `fake_s4` the device section does not carry its own S4 list
//   (`get_s4_s2_list(DEVDB_S4_OWN)` is null); a borrowed one may be installed.
// - The design software's database flags (`reserved`, `db_flag`) have no counterpart
//   here: both loaders read the same files.
// - The calls are safe from several threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/devdb/devdb.pb.h"
#include "platform/devdb/devdb_info.h"

// A load's result: the description, or why there is none.
struct DEVDB_LOADED {
    std::unique_ptr<DEVDB_INFO> info;
    std::string source;    // the name that was found (with ".ddb" when appended); `file` when missing
    std::string error;     // the loader's line, "file[:line]: reason"; empty when loaded
    bool missing = false;  // found under neither name
};

class DEVDB_DATA_SERVER {
public:
    static DEVDB_LOADED load_quietly(const std::string& file, bool fake_s4);
    static DEVDB_INFO* get_devdb_info(const std::string& file, bool fake_s4);
    static DEVDB_INFO* vestra_get_devdb_info(const std::string& file, bool reserved, bool fake_s4, bool db_flag);

    // True when a load of `file` would find a description: registered, or a regular file,
    // as given or with ".ddb" appended. It does not check the content.
    static bool exists(const std::string& file);

    // Makes a description loadable under `name` without a file. The text (or message) is
    // validated now: false, with the problem on standard error, when it is invalid.
    // Registering a name again replaces the earlier description.
    static bool register_text(const std::string& name, std::string_view text);
    static bool register_description(const std::string& name, const devdb::Description& description);
    static void unregister(const std::string& name);
};
