/*
 * Opens output files at a path's UNC full form; open_text accepts only the hex format.
 */
#include "orbex/korlan_ofstream.h"

#include "orbex/orbex_types.h"
#include "platform/base/fio.h"

void korlan_ofstream::open(const std::string& path, std::ios_base::openmode mode, int /*share*/) {
    if (is_open()) return;
    std::ofstream::open(fio_get_unc_full_path(path), mode | std::ios_base::out);
    if (is_open()) {
        // Resets the stream state so a failbit from an earlier failed open does not linger.
        clear();
    } else {
        setstate(std::ios_base::failbit);
    }
}

bool korlan_ofstream::open_text(const std::string& path, int format) {
    if (format != ORBEX_OUTPUT_HEX) return false;
    open(path, std::ios_base::out, SHARE_DENY_NONE);
    return true;
}
