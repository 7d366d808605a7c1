// The size of a packet-header settings block: copied whole into every frame or command
// template that carries the header, it may not be longer than its fields need.
#include "platform/devdb/devdb_rules_packet_headers.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_tk_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;

class PACKET_HEADER_BYTES final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format(
            "at most {} bytes (the header's block is copied whole into every frame or command "
            "template that carries it)",
            DEVDB_PACKET_HEADER_MAX_BYTES);
    }
    PROBLEM settings(uint32_t bytes, const DEVDB_REQ_DESCRIPTION&) const override {
        if (bytes <= DEVDB_PACKET_HEADER_MAX_BYTES) return std::nullopt;
        return fmt::format("has {} bytes", bytes);
    }
};

const PACKET_HEADER_BYTES packet_header_bytes{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_PACKET_HEADER_BYTES = packet_header_bytes;
