// A block's device parameters and arguments, borrowed from the device description
// (which the generator owns and deletes with itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/orbex_export.h"

class DEVDB_PARAMETER;
class DEVDB_ARG;

class ORBEX_EXPORT ORBEX_BLOCK_CONFIG {
public:
    ORBEX_BLOCK_CONFIG() = default;

    void add_param(DEVDB_PARAMETER* param) { m_params.push_back(param); }
    void add_arg(DEVDB_ARG* arg) { m_args.push_back(arg); }
    uint32_t number_of_params() const { return static_cast<uint32_t>(m_params.size()); }
    uint32_t number_of_args() const { return static_cast<uint32_t>(m_args.size()); }

    // The first parameter or argument of a type, null when the block has none.
    DEVDB_PARAMETER* get_param(uint32_t type) const;
    DEVDB_ARG* get_arg(uint32_t type) const;

    // The parameter's element count, 0 when the block has none.
    uint32_t get_param_size(uint32_t type) const;
    // The value operations below need the parameter (else an internal error) and, by
    // name, a non-empty name; an element that is not there reads as 0 and ignores writes.
    uint32_t get_param_value(uint32_t type, uint32_t offset) const;
    uint32_t get_param_value(uint32_t type, std::string name) const;
    // A new zeroed array of the parameter's length with each element at its offset;
    // the caller owns it (delete[]).
    uint32_t* get_param_values(uint32_t type, uint32_t& length) const;
    // Changes the element in the device description: every block holding the parameter
    // reads the new value.
    void set_param_value(uint32_t type, uint32_t offset, uint32_t value);
    void set_param_value(uint32_t type, const std::string& name, uint32_t value);

private:
    std::vector<DEVDB_PARAMETER*> m_params;
    std::vector<DEVDB_ARG*> m_args;
};
