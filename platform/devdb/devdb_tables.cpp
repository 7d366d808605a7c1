/*
 * Expands an argument's table, copying `values` or unrolling each linear run in order.
 */
#include "platform/devdb/devdb_tables.h"

std::vector<uint32_t> devdb_argument_values(const devdb::Argument& argument) {
    if (argument.run_size() == 0) return {argument.values().begin(), argument.values().end()};
    uint64_t total = 0;
    for (const devdb::Run& run : argument.run()) total += run.count();
    std::vector<uint32_t> values;
    values.reserve(total);
    for (const devdb::Run& run : argument.run()) {
        int64_t value = run.start();
        // Each run produces start, start+step, and so on; for example 10, step -3, count 3 gives
        // 10, 7, 4.
        for (uint32_t i = 0; i < run.count(); ++i, value += run.step()) values.push_back(static_cast<uint32_t>(value));
    }
    return values;
}
