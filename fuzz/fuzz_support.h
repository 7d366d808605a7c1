// Helpers shared by the fuzz targets: scratch files for the inputs that the library or
// the host only takes as files and for the files they write, the split of one input
// into several parts, and a read of every byte of a result.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Where this process keeps `name`: in memory where the system offers /dev/shm (the
// firmware and INI targets write a file for every input), else in the temporary
// directory; the process id keeps parallel runs apart.
inline std::string scratch_path(const std::string& name) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    return (base / ("orbex_fuzz_" + std::to_string(getpid()) + "_" + name)).string();
}

// A scratch file or directory that is removed, with all it holds, when this goes.
class SCRATCH {
public:
    explicit SCRATCH(const std::string& name) : m_path(scratch_path(name)) {}
    ~SCRATCH() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    SCRATCH(const SCRATCH&) = delete;
    SCRATCH& operator=(const SCRATCH&) = delete;

    const std::string& path() const { return m_path; }
    void write(const uint8_t* data, std::size_t size) const {
        std::ofstream(m_path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    std::string m_path;
};

// The parts of `input` between occurrences of `separator`; the last part runs to the end.
inline std::vector<std::string_view> split_parts(std::string_view input, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = input.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, at - start));
        start = at + separator.size();
    }
}

// Reads every byte, so that the sanitizers see a buffer shorter than the library said.
inline volatile uint8_t consumed;
inline void consume(const uint8_t* bytes, std::size_t size) {
    uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    consumed = sum;
}
inline void consume(const std::vector<uint8_t>& bytes) {
    consume(bytes.data(), bytes.size());
}

// FNV-1a of the input: picks a variant of the run for inputs that are plain files, so
// the samples serve as seeds unchanged and every variant is still reached.
inline uint32_t input_hash(const uint8_t* data, std::size_t size) {
    uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

}  // namespace fuzz
