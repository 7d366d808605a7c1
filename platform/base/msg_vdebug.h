// Levelled progress messages.
//
// Contract: `msg_local_vdebug` shows a message on standard error, prefixed with its
// module tag, when the process's progress level is at least the message's level.
// The progress level is the INI key "msg_progress_level", overridden by the
// environment variable ORBEX_PROGRESS_LEVEL, default 0 (silent). The result tells
// whether the message was shown; callers may ignore it.
#pragma once

#include <cstdarg>

using MSG_D_LEVEL = int;

bool msg_local_vdebug(const char* module, MSG_D_LEVEL level, const char* format, va_list args);

// The progress level in force (read once, on the first message).
int msg_progress_level();
