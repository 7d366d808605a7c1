// Helpers shared by the device-database tests.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_info.h"
#include "tests/fixtures/internal_error_text.h"

namespace devdb_test {

inline std::string fixture(const std::string& name) {
    return std::string(ORBEX_FIXTURE_DIR) + "/devdb/" + name;
}

inline std::string sample(const std::string& name) {
    return std::string(ORBEX_SOURCE_DIR) + "/data/devices/" + name;
}

// A fresh directory, removed with everything in it when the object goes.
class TEMP_DIR {
public:
    TEMP_DIR() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("orbex_devdb_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TEMP_DIR() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TEMP_DIR(const TEMP_DIR&) = delete;
    TEMP_DIR& operator=(const TEMP_DIR&) = delete;

    // Writes `text` to `name` inside the directory and returns the file's path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = (m_path / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Loads through the file loader and takes ownership of the result.
inline std::unique_ptr<DEVDB_INFO> load(const std::string& file, bool fake_s4 = false) {
    return std::unique_ptr<DEVDB_INFO>(DEVDB_DATA_SERVER::get_devdb_info(file, fake_s4));
}

}  // namespace devdb_test
