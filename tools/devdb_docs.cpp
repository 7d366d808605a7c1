// Writes the references in docs/ that are generated from the code: the requirement
// lists of the frame managers, the names of the vocabulary and what each parameter and
// argument means.
// Usage: orbex_devdb_docs <docs directory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/devdb/devdb_requirement_docs.h"
#include "tools/devdb_parameter_reference.h"

namespace {

// Written to a temporary name beside the file, then renamed over it: a reader never
// sees half a file.
bool write_file(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.good()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <docs directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path docs(argv[1]);
    for (const auto& [name, text] :
         {std::pair{"flow-requirements.md", devdb_requirements_markdown()},
          std::pair{"names.md", devdb_names_markdown()}, std::pair{"parameters.md", devdb_reference::markdown()}}) {
        if (!write_file(docs / name, text)) {
            std::fprintf(stderr, "cannot write %s\n", (docs / name).string().c_str());
            return 1;
        }
    }
    return 0;
}
