// Sector-kind names by array type, and the map from an element block's kind prefix
// to its table; sector description files are named after them.
#include "orbex/core/orbex_eblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

// Index 0 is "dummy". The array bound is the table size that table_of records.
const char* const ORBEX_EBLOCK::s_tk_sector_types[37] = {
    "dummy",       "cl",          "f1",          "f6",          "fc",         "ir",      "jl",      "kl",
    "kr",          "lr",          "mi",          "pl",          "pr",         "rl",      "yl",      "g1",
    "pb",          "ll",          "f6_top",      "lr_top",      "rl_top",     "ir_top",  "jl_top",  "f1_top",
    "ip",          "mp",          "f1prime",     "f6prime",     "irprime",    "jlprime", "pbprime", "rlprime",
    "f1prime_top", "f6prime_top", "irprime_top", "jlprime_top", "rlprime_top"};

const char* const ORBEX_EBLOCK::s_qb_sector_types[50] = {
    "dummy",  "fs",     "apls",   "afs",   "pls",    "vpls",   "vfs",   "f7",     "apl7",   "af7",
    "pl7",    "vpl7",   "vf7",    "ansfn", "anspln", "aqsfn",  "arsfn", "nnmfn",  "nnmpln", "nnnfn",
    "nnnpln", "nnsfn",  "nnspln", "nqmfn", "nqnfn",  "nqsfn",  "nrmfn", "nrnfn",  "nrsfn",  "vnnfn",
    "vnnpln", "vnspln", "vqnfn",  "vrnfn", "vrsfn",  "ansplf", "ansff", "arsff",  "nnsplf", "nnsff",
    "nrsff",  "nnmplf", "nnmff",  "nrmff", "nnnplf", "nnnff",  "nrnff", "vnnplf", "vnnff",  "vrnff"};

const char* const ORBEX_EBLOCK::s_jb_sector_types[2] = {"dummy", "cbssm"};
// In these number-named tables, the name at an index is that index plus one, written as text.
const char* const ORBEX_EBLOCK::s_aib_types[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
const char* const ORBEX_EBLOCK::s_io_types[4] = {"1", "2", "3", "4"};
const char* const ORBEX_EBLOCK::s_uib_types[3] = {"1", "2", "3"};
const char* const ORBEX_EBLOCK::s_dib_types[1] = {"1"};
const char* const ORBEX_EBLOCK::s_esram_types[1] = {"1"};
const char* const ORBEX_EBLOCK::s_crypto_types[1] = {"1"};
const char* const ORBEX_EBLOCK::s_hnoc_types[1] = {"1"};

// Filled only by init_static_data. Until that runs, every lookup returns an empty string.
std::map<std::string, ORBEX_SECTOR_NAME_TABLE> ORBEX_EBLOCK::s_devdb_map;

namespace {
// N is deduced from the array type, so the recorded size always equals the declared bound of the
// array.
template <size_t N>
ORBEX_SECTOR_NAME_TABLE table_of(const char* const (&names)[N]) {
    return {names, N};
}
}  // namespace

// The "sector_" entry depends on the family. Any other family leaves "sector_" as it was: unset,
// or still holding a table from an earlier call. The remaining prefixes are registered on every
// call, and each call overwrites existing entries.
void ORBEX_EBLOCK::init_static_data(uint32_t family_type) {
    switch (family_type) {
    case DEVDB_FAMILY_TALVIK:
    case DEVDB_FAMILY_TALVIK_SECTOR:
        s_devdb_map["sector_"] = table_of(s_tk_sector_types);
        break;
    case DEVDB_FAMILY_QUILLBERG:
    case DEVDB_FAMILY_QUILLBERG_SECTOR:
        s_devdb_map["sector_"] = table_of(s_qb_sector_types);
        break;
    case DEVDB_FAMILY_JESSBERG:
    case DEVDB_FAMILY_JESSBERG_SECTOR:
        s_devdb_map["sector_"] = table_of(s_jb_sector_types);
        break;
    default:
        break;
    }
    s_devdb_map["aib_"] = table_of(s_aib_types);
    s_devdb_map["io_"] = table_of(s_io_types);
    s_devdb_map["dib_"] = table_of(s_dib_types);
    s_devdb_map["uib_"] = table_of(s_uib_types);
    s_devdb_map["esram_"] = table_of(s_esram_types);
    s_devdb_map["crypto_"] = table_of(s_crypto_types);
    s_devdb_map["hnoc_"] = table_of(s_hnoc_types);
}

// The prefix must match exactly. For example, "io_" with index 3 gives "4", while index 4, or an
// unknown prefix, gives an empty string.
std::string ORBEX_EBLOCK::get_devdb_mapped_name(std::string prefix, uint32_t index) {
    auto found = s_devdb_map.find(prefix);
    if (found == s_devdb_map.end() || index >= found->second.size) return "";
    return found->second.names[index];
}
