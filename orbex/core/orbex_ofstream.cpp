#include "orbex/korlan_ofstream.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <unistd.h>

#include "orbex/orbex_types.h"
#include "platform/base/fio.h"

namespace fs = std::filesystem;

namespace {

// A name beside the target that no other writer in this process or another uses.
std::string temporary_name_for(const std::string& final_path) {
    static std::atomic<unsigned> counter{0};
    return final_path + ".orbex-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

korlan_ofstream::~korlan_ofstream() {
    if (!is_open()) return;
    // An error unwinding through the writer means the file is incomplete.
    if (std::uncaught_exceptions() > m_uncaught_at_open) {
        discard();
    } else {
        close();
    }
}

void korlan_ofstream::open(const std::string& path, std::ios_base::openmode mode, int /*share*/) {
    if (is_open()) return;
    m_final_path = fio_get_unc_full_path(path);
    m_temp_path = temporary_name_for(m_final_path);
    std::error_code error;
    if ((mode & std::ios_base::app) && fs::exists(m_final_path, error)) {
        // Appending keeps the earlier bytes: the temporary file starts as their copy.
        fs::copy_file(m_final_path, m_temp_path, fs::copy_options::overwrite_existing, error);
        if (error) {
            setstate(std::ios_base::failbit);
            return;
        }
    }
    std::ofstream::open(m_temp_path, mode | std::ios_base::out);
    if (is_open()) {
        clear();
        m_uncaught_at_open = std::uncaught_exceptions();
    } else {
        setstate(std::ios_base::failbit);
    }
}

bool korlan_ofstream::open_text(const std::string& path, int format) {
    if (format != ORBEX_OUTPUT_HEX) return false;
    open(path, std::ios_base::out, SHARE_DENY_NONE);
    return true;
}

void korlan_ofstream::close() {
    if (!is_open()) return;
    flush();
    bool written = good();
    std::ofstream::close();
    std::error_code error;
    if (written && !fail()) {
        fs::rename(m_temp_path, m_final_path, error);
        if (!error) return;
    }
    fs::remove(m_temp_path, error);
    setstate(std::ios_base::failbit);
}

void korlan_ofstream::discard() {
    if (!is_open()) return;
    std::ofstream::close();
    std::error_code error;
    fs::remove(m_temp_path, error);
    setstate(std::ios_base::failbit);
}
