// Lines that a call writes to standard error, held back so that the host can show each
// problem once: the description loader writes its reason there and the description
// check then reports the same reason with its context.
#pragma once

class HOST_STDERR_CAPTURE {
public:
    // From here on, standard error goes to a temporary file (left as it is when no
    // temporary file can be made).
    HOST_STDERR_CAPTURE();
    // Puts standard error back and writes out what was held back.
    ~HOST_STDERR_CAPTURE();
    HOST_STDERR_CAPTURE(const HOST_STDERR_CAPTURE&) = delete;
    HOST_STDERR_CAPTURE& operator=(const HOST_STDERR_CAPTURE&) = delete;

    // Puts standard error back; writes out what was held back when `show`, else drops it
    // (the caller reports the same problems itself).
    void release(bool show);

private:
    int m_saved = -1;    // the real standard error while capturing
    int m_capture = -1;  // the temporary file
};
