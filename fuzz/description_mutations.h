// Edits of a description text of the kinds a hand-written description gets wrong, made
// deterministically from a seed: a number set to 0, 1, -1, 2^24 or 2^31 or moved by one;
// a packet-header field's position or width moved by one; an entry or row removed or
// given twice; a value list cut short or lengthened. Every edit is told as
// "file:line: before -> after", so that an input it makes can be made again by hand.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace fuzz {

// splitmix64: the same edits from the same seed on every platform.
class MUTATION_RANDOM {
public:
    explicit MUTATION_RANDOM(uint64_t seed) : m_state(seed) {}
    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A value below `bound` (> 0).
    size_t below(size_t bound) { return static_cast<size_t>(next() % bound); }

private:
    uint64_t m_state;
};

// A span of a text: [begin, end).
struct TEXT_SPAN {
    size_t begin;
    size_t end;
};

// Where the edits may go in one description text: its numbers, the numbers of its
// packet-header fields, its entries (one whole line, or a brace-balanced run of lines
// from a line that opens a brace to the line that closes it) and its value lists. Text
// in comments and quoted strings is left alone.
struct EDIT_SITES {
    std::vector<TEXT_SPAN> numbers;
    std::vector<TEXT_SPAN> header_numbers;
    std::vector<TEXT_SPAN> entries;
    std::vector<TEXT_SPAN> lists;  // from '[' to its ']', both included
};

namespace mutation_detail {

// `text` with comments and the insides of quoted strings blanked (same length), so that
// the scans below see only the structure.
inline std::string structure_of(std::string_view text) {
    std::string out(text);
    bool quoted = false;
    bool comment = false;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n') {
            comment = false;
            quoted = false;
            continue;
        }
        if (comment) {
            out[i] = ' ';
        } else if (quoted) {
            if (c == '\\' && i + 1 < out.size() && out[i + 1] != '\n') out[++i] = ' ';
            if (c == '"') {
                quoted = false;
            } else {
                out[i] = ' ';
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '#') {
            comment = true;
            out[i] = ' ';
        }
    }
    return out;
}

inline bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

inline size_t line_end(std::string_view text, size_t at) {
    const size_t end = text.find('\n', at);
    return end == std::string_view::npos ? text.size() : end + 1;
}

inline size_t line_start(std::string_view text, size_t at) {
    const size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    return at == 0 || start == std::string_view::npos ? 0 : start + 1;
}

inline bool blank(std::string_view line) {
    for (const char c : line) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) return false;
    }
    return true;
}

// True for a line that starts with a field a description may give more than once.
inline bool repeated_field(std::string_view line) {
    static constexpr std::string_view FIELDS[] = {"block",     "constant", "dyn_value", "instruction", "option",
                                                  "parameter", "argument", "element",   "run",         "byte_row",
                                                  "dra",       "bit",      "source",    "values"};
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return false;
    size_t end = begin;
    while (end < line.size() && word_char(line[end])) ++end;
    const std::string_view word = line.substr(begin, end - begin);
    return std::find(std::begin(FIELDS), std::end(FIELDS), word) != std::end(FIELDS);
}

}  // namespace mutation_detail

inline EDIT_SITES edit_sites(std::string_view text) {
    using namespace mutation_detail;
    const std::string plain = structure_of(text);
    EDIT_SITES sites;
    // Numbers: a run of digits (0x and hexadecimal digits after it), with a leading '-',
    // that is no part of a name.
    for (size_t i = 0; i < plain.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(plain[i])) == 0 || (i > 0 && word_char(plain[i - 1]))) continue;
        const size_t begin = i > 0 && plain[i - 1] == '-' ? i - 1 : i;
        size_t end = i + 1;
        if (plain[i] == '0' && end < plain.size() && (plain[end] == 'x' || plain[end] == 'X')) ++end;
        while (end < plain.size() && word_char(plain[end])) ++end;
        sites.numbers.push_back({begin, end});
        const size_t line = line_start(text, begin);
        if (text.substr(line, line_end(text, line) - line).find("_HDR_") != std::string_view::npos)
            sites.header_numbers.push_back({begin, end});
        i = end - 1;
    }
    // Entries: a line that starts with a field a description may repeat and whose braces
    // balance, or from such a line that opens more than it closes to the line that brings
    // them back to level.
    for (size_t start = 0; start < plain.size(); start = line_end(plain, start)) {
        const size_t end = line_end(plain, start);
        const std::string_view line = std::string_view(plain).substr(start, end - start);
        if (!repeated_field(line)) continue;
        int depth = 0;
        for (const char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth < 0) continue;
        size_t close = end;
        for (; depth > 0 && close < plain.size(); ++close)
            depth += plain[close] == '{' ? 1 : plain[close] == '}' ? -1 : 0;
        if (depth == 0) sites.entries.push_back({start, line_end(plain, close)});
    }
    for (size_t at = plain.find('['); at != std::string::npos; at = plain.find('[', at + 1)) {
        const size_t close = plain.find(']', at);
        if (close == std::string::npos) break;
        sites.lists.push_back({at, close + 1});
    }
    return sites;
}

// One edit of a text: what was at [begin, end) and what stands there now.
struct TEXT_EDIT {
    size_t begin;
    size_t end;
    std::string after;
};

namespace mutation_detail {

inline long long number_value(std::string_view token) {
    return std::stoll(std::string(token), nullptr, 0);
}

inline TEXT_EDIT number_edit(std::string_view text, TEXT_SPAN span, MUTATION_RANDOM& random) {
    long long value = 0;
    try {
        value = number_value(text.substr(span.begin, span.end - span.begin));
    } catch (...) {
        value = 0;  // out of range, or no number after all: edited as if 0
    }
    const long long choices[] = {0, 1, -1, value - 1, value + 1, 1ll << 24, 1ll << 31};
    return {span.begin, span.end, std::to_string(choices[random.below(std::size(choices))])};
}

inline TEXT_EDIT header_edit(std::string_view text, TEXT_SPAN span, MUTATION_RANDOM& random) {
    long long value = 0;
    try {
        value = number_value(text.substr(span.begin, span.end - span.begin));
    } catch (...) {
    }
    return {span.begin, span.end, std::to_string(random.below(2) == 0 ? value - 1 : value + 1)};
}

inline TEXT_EDIT entry_edit(std::string_view text, TEXT_SPAN span, MUTATION_RANDOM& random) {
    const std::string entry(text.substr(span.begin, span.end - span.begin));
    // A last line without its line feed is given one before its copy.
    if (random.below(2) == 0) return {span.begin, span.end, ""};
    return {span.begin, span.end, entry + (entry.back() == '\n' ? "" : "\n") + entry};
}

// A list cut to fewer elements, or lengthened by copies of its last one (a 0 for an empty one).
inline TEXT_EDIT list_edit(std::string_view text, TEXT_SPAN span, MUTATION_RANDOM& random) {
    const std::string_view inside = text.substr(span.begin + 1, span.end - span.begin - 2);
    std::vector<std::string> elements;
    for (size_t at = 0; at <= inside.size();) {
        size_t comma = inside.find(',', at);
        if (comma == std::string_view::npos) comma = inside.size();
        std::string element(inside.substr(at, comma - at));
        element.erase(0, element.find_first_not_of(" \t\r\n"));
        element.erase(element.find_last_not_of(" \t\r\n") + 1);
        if (!element.empty()) elements.push_back(element);
        at = comma + 1;
    }
    if (!elements.empty() && random.below(2) == 0) {
        elements.resize(random.below(elements.size()));
    } else {
        const std::string last = elements.empty() ? "0" : elements.back();
        const size_t more = 1 + random.below(elements.size() + 1);
        elements.insert(elements.end(), more, last);
    }
    std::string after = "[";
    for (size_t i = 0; i < elements.size(); ++i) after += (i == 0 ? "" : ", ") + elements[i];
    return {span.begin, span.end, after + "]"};
}

}  // namespace mutation_detail

// One edit of `text` at a site picked by `random`; nothing for a text without sites.
inline bool pick_edit(std::string_view text, MUTATION_RANDOM& random, TEXT_EDIT& edit) {
    using namespace mutation_detail;
    const EDIT_SITES sites = edit_sites(text);
    struct KIND {
        const std::vector<TEXT_SPAN>* spans;
        TEXT_EDIT (*make)(std::string_view, TEXT_SPAN, MUTATION_RANDOM&);
    };
    std::vector<KIND> kinds;
    if (!sites.numbers.empty()) kinds.push_back({&sites.numbers, number_edit});
    if (!sites.header_numbers.empty()) kinds.push_back({&sites.header_numbers, header_edit});
    if (!sites.entries.empty()) kinds.push_back({&sites.entries, entry_edit});
    if (!sites.lists.empty()) kinds.push_back({&sites.lists, list_edit});
    if (kinds.empty()) return false;
    const KIND& kind = kinds[random.below(kinds.size())];
    edit = kind.make(text, (*kind.spans)[random.below(kind.spans->size())], random);
    return true;
}

// "line: before -> after" of an edit of `text` (lines from 1), the texts cut to a line.
inline std::string describe_edit(std::string_view text, const TEXT_EDIT& edit) {
    const auto shown = [](std::string_view part) {
        std::string line(part.substr(0, part.find('\n')));
        if (line.size() < part.size()) line += part.find('\n') + 1 < part.size() ? " ..." : "\\n";
        return line.size() > 160 ? line.substr(0, 160) + " ..." : line;
    };
    size_t line = 1;
    for (size_t i = 0; i < edit.begin; ++i) line += text[i] == '\n' ? 1 : 0;
    return std::to_string(line) + ": \"" + shown(text.substr(edit.begin, edit.end - edit.begin)) + "\" -> \"" +
           shown(edit.after) + "\"";
}

inline void apply_edit(std::string& text, const TEXT_EDIT& edit) {
    text.replace(edit.begin, edit.end - edit.begin, edit.after);
}

// A mutant of an input of parts separated by `separator`: one or two edits, each in a part
// that `names` names (parts past its end, and empty ones, are left alone) picked by
// `random`, and their descriptions, "name:line: before -> after".
struct MUTANT {
    std::string input;
    std::vector<std::string> edits;
};
inline MUTANT mutate_parts(std::string_view input, std::string_view separator, const std::vector<std::string>& names,
                           MUTATION_RANDOM& random) {
    const std::vector<std::string_view> views = split_parts(input, separator);
    std::vector<std::string> parts(views.begin(), views.end());
    std::vector<size_t> editable;
    for (size_t i = 0; i < parts.size() && i < names.size(); ++i) {
        if (!mutation_detail::blank(parts[i])) editable.push_back(i);
    }
    MUTANT mutant;
    const size_t count = editable.empty() ? 0 : 1 + random.below(2);
    for (size_t n = 0; n < count; ++n) {
        const size_t i = editable[random.below(editable.size())];
        TEXT_EDIT edit;
        if (!pick_edit(parts[i], random, edit)) continue;
        mutant.edits.push_back(names[i] + ":" + describe_edit(parts[i], edit));
        apply_edit(parts[i], edit);
    }
    for (size_t i = 0; i < parts.size(); ++i) mutant.input += (i == 0 ? "" : std::string(separator)) + parts[i];
    return mutant;
}

}  // namespace fuzz
