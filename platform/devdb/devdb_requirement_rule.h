// A rule of its own: the check of one flow's or one manager's need that no other row
// shares, its judgement and its words in one object. A table row points at it (shape
// RULE) instead of naming a shape; the rules live in a file per flow or manager
// (devdb_rules_*.cpp), beside the formulas they share with the managers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/devdb/devdb_requirement_shapes.h"

class DEVDB_REQ_RULE {
public:
    // The rule as a phrase: the reference prints it, the findings quote it after "expected".
    virtual std::string text() const = 0;

    // What is wrong with the present thing, or nothing when the rule holds (or cannot be
    // judged because something it reads is missing, which another row reports). A rule
    // judges the kind of thing its row names; the others hold.
    virtual DEVDB_REQ_PROBLEM parameter(const DEVDB_PARAMETER&, const DEVDB_REQ_JUDGE&) const { return {}; }
    virtual DEVDB_REQ_PROBLEM argument(const DEVDB_ARG&, const DEVDB_REQ_JUDGE&) const { return {}; }
    // A field of the block's frame record, by its value.
    virtual DEVDB_REQ_PROBLEM frame(uint32_t, const DEVDB_REQ_JUDGE&) const { return {}; }
    // A settings block of the description, by its bytes.
    virtual DEVDB_REQ_PROBLEM settings(uint32_t, const DEVDB_REQ_DESCRIPTION&) const { return {}; }
    // An option of a settings block, with the row that names it and the description that
    // holds the block.
    virtual DEVDB_REQ_PROBLEM option(const DEVDB_REQUIREMENT&, const DEVDB_OB_DATA&, const DEVDB_REQ_DESCRIPTION&,
                                     const DEVDB_REQ_SCENE&) const {
        return {};
    }
    // The pair as a whole, which the device description states; `line` is set to the line
    // of what is wrong where it has one.
    virtual DEVDB_REQ_PROBLEM pair(const DEVDB_REQ_SCENE&, uint32_t& /*line*/) const { return {}; }

protected:
    constexpr DEVDB_REQ_RULE() = default;
    ~DEVDB_REQ_RULE() = default;
};
