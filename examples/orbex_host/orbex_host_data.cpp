#include "orbex_host_data.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "orbex/orbex_types.h"

uint32_t default_slot_for(const std::string& block) {
    static const std::map<std::string, uint32_t> slots = {
        {"CRAM", ORBEX_DATA_CRAM},         {"ERAM", ORBEX_DATA_ERAM},       {"IOCSR", ORBEX_DATA_CSR},
        {"IO_CSR", ORBEX_DATA_CSR},        {"AIB_CSR", ORBEX_DATA_CSR},     {"UIB_CSR", ORBEX_DATA_CSR},
        {"BBUS", ORBEX_DATA_BBUS},         {"REGSCAN", ORBEX_DATA_REGSCAN}, {"HIP_KMM", ORBEX_DATA_HIP_KMM},
        {"BRAM", ORBEX_DATA_BRAM},         {"XCVR", ORBEX_DATA_BRAM},       {"HNOC_KMM", ORBEX_DATA_HNOC},
        {"HNOC_AXI4LITE", ORBEX_DATA_HNOC}, {"UIB_MMR", ORBEX_DATA_UIB_MMR}, {"IO_VAMM", ORBEX_DATA_IO_VAMM},
        {"IO_AHB", ORBEX_DATA_IO_AHB},
    };
    auto found = slots.find(block);
    return found == slots.end() ? ORBEX_DATA_CRAM : found->second;
}

std::vector<uint8_t> load_host_data(const HOST_DATA_SPEC& spec) {
    if (!spec.file.empty()) {
        std::ifstream in(spec.file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read data file " + spec.file);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // xorshift64*: the same seed always gives the same image.
    std::vector<uint8_t> bytes((spec.generated_bits + 7) / 8);
    uint64_t state = spec.seed ? spec.seed : 1;
    for (uint8_t& byte : bytes) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        byte = static_cast<uint8_t>((state * 0x2545F4914F6CDD1DULL) >> 56);
    }
    if (spec.generated_bits % 8 != 0) bytes.back() &= static_cast<uint8_t>((1u << (spec.generated_bits % 8)) - 1);
    return bytes;
}
