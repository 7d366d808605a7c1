// Helpers shared by the fuzz targets: a scratch directory for inputs that the library
// or the host only takes as files, the split of one input into several parts, and a
// read of every byte of a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzz {

// A directory of this process's own, removed at exit: in memory where the system offers
// /dev/shm (a file is written on every run), else under the temporary directory.
inline const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::filesystem::path made = base / ("orbex_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_dir(), ignored);
        });
        return made;
    }();
    return dir;
}

// Writes the bytes to `name` in the scratch directory and returns its path.
inline std::string write_scratch_file(const std::string& name, const uint8_t* data, std::size_t size) {
    const std::string path = (scratch_dir() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    return path;
}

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
inline void consume(const std::vector<uint8_t>& bytes) { consume(bytes.data(), bytes.size()); }

// FNV-1a of the input: picks a variant of the run for inputs that are plain files, so
// the samples serve as seeds unchanged and every variant is still reached.
inline uint32_t input_hash(const uint8_t* data, std::size_t size) {
    uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

}  // namespace fuzz
