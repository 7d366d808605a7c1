// Console text attributes.
//
// Contract: `console_is_terminal` tells whether standard output is a console;
// `console_set_attribute` switches the console's text colour by the attribute
// number (12 bright red, 9 bright blue, 15 normal) as an ANSI escape on standard
// output. Tests can force the console answer and capture what is written.
#pragma once

#include <functional>
#include <optional>
#include <string>

bool console_is_terminal();
void console_set_attribute(int attribute);
// Writes text to the console (standard output unless a sink is forced).
void console_write(const std::string& text);

// For tests: force the terminal answer (nullopt restores detection) and capture writes.
void console_force_terminal(std::optional<bool> is_terminal);
void console_set_sink(std::function<void(const std::string&)> sink);
