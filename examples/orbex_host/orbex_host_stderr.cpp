/*
 * Sends file descriptor 2 into an unlinked temporary file for the object's life; release restores
 * the saved descriptor and can copy the captured bytes back out. Any setup failure leaves both
 * descriptors at -1, so release and the destructor then do nothing.
 */
#include "orbex_host_stderr.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

HOST_STDERR_CAPTURE::HOST_STDERR_CAPTURE() {
    // Flushing first keeps text that stdio buffered earlier from landing in the capture.
    std::fflush(stderr);
    std::error_code error;
    std::string name = (std::filesystem::temp_directory_path(error) / "orbex_host_stderr_XXXXXX").string();
    m_capture = error ? -1 : ::mkstemp(name.data());
    if (m_capture < 0) return;
    ::unlink(name.c_str());
    m_saved = ::dup(STDERR_FILENO);
    if (m_saved < 0 || ::dup2(m_capture, STDERR_FILENO) < 0) {
        if (m_saved >= 0) ::close(m_saved);
        ::close(m_capture);
        m_saved = m_capture = -1;
    }
}

HOST_STDERR_CAPTURE::~HOST_STDERR_CAPTURE() {
    release(true);
}

void HOST_STDERR_CAPTURE::release(bool show) {
    if (m_capture < 0) return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    if (show) {
        char buffer[4096];
        ::lseek(m_capture, 0, SEEK_SET);
        for (ssize_t got; (got = ::read(m_capture, buffer, sizeof buffer)) > 0;) {
            if (::write(STDERR_FILENO, buffer, static_cast<size_t>(got)) != got) break;
        }
    }
    ::close(m_capture);
    m_saved = m_capture = -1;
}
