/*
 * Turns protocol-buffer text into a validated devdb::Description, or into an error of the form
 * "origin:line: reason". devdb_parse_text refuses text past the size limit, then parses with a
 * collector that keeps only the first syntax error and a tree of field locations. It then hands
 * the tree to devdb_validate so that its problems carry lines. devdb_check_message validates a
 * message built in memory without a tree, so its errors carry no line, and returns a shared copy
 * of that message.
 */
#include "platform/devdb/devdb_parse.h"

#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>

#include <fmt/format.h>

#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_text_cut.h"
#include "platform/devdb/devdb_validate.h"

namespace {

// Keeps the first syntax error (the parser's positions are 0-based).
class FIRST_ERROR : public google::protobuf::io::ErrorCollector {
public:
    void AddError(int line, google::protobuf::io::ColumnNumber, const std::string& message) override {
        if (!m_found) {
            m_found = true;
            // The parser counts lines from 0; adding 1 keeps 0 free to mean "no line" in
            // located().
            m_line = line + 1;
            // The parser quotes the offending token whole, however long it is.
            m_message = devdb_text_cut(message);
        }
    }
    bool found() const { return m_found; }
    int line() const { return m_line; }
    const std::string& message() const { return m_message; }

private:
    bool m_found = false;
    int m_line = 0;
    std::string m_message;
};

// A line of 0 drops the line part, giving "a.ddb: reason" in place of "a.ddb:3: reason".
std::string located(const std::string& origin, int line, const std::string& reason) {
    return line > 0 ? fmt::format("{}:{}: {}", origin, line, reason) : fmt::format("{}: {}", origin, reason);
}

}  // namespace

DEVDB_PARSED devdb_parse_text(std::string_view text, const std::string& origin) {
    // Refused before any parsing, with no line to point at.
    if (text.size() > DEVDB_MAX_FILE_BYTES) {
        return {nullptr, located(origin, 0,
                                 fmt::format("description of {} bytes is past the limit of {}", text.size(),
                                             DEVDB_MAX_FILE_BYTES))};
    }
    auto description = std::make_shared<devdb::Description>();
    google::protobuf::TextFormat::ParseInfoTree tree;
    FIRST_ERROR errors;
    google::protobuf::TextFormat::Parser parser;
    parser.RecordErrorsTo(&errors);
    parser.WriteLocationsTo(&tree);
    google::protobuf::io::ArrayInputStream input(text.data(), static_cast<int>(text.size()));
    if (!parser.Parse(&input, description.get())) {
        // Parsing can fail with no error recorded; a generic reason without a line is used then.
        return {nullptr, located(origin, errors.found() ? errors.line() : 0,
                                 errors.found() ? errors.message() : "unreadable description")};
    }
    if (const auto problem = devdb_validate(*description, &tree)) {
        return {nullptr, located(origin, problem->line, problem->reason)};
    }
    return {std::move(description), {}};
}

DEVDB_PARSED devdb_check_message(const devdb::Description& description, const std::string& origin) {
    if (const auto problem = devdb_validate(description, nullptr)) {
        return {nullptr, located(origin, 0, problem->reason)};
    }
    // The result owns a copy and does not depend on the caller's message staying alive.
    return {std::make_shared<const devdb::Description>(description), {}};
}
