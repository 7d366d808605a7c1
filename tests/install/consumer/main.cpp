// A host built against the installed tree only: the version it compiled against must be
// the one it runs with, and the factory must hand out a working generator.
#include <cstdio>
#include <cstring>
#include <memory>

#include "orbex/orbex_igen.h"
#include "orbex/orbex_version.h"

int main() {
    if (std::strcmp(orbex_get_version(), ORBEX_VERSION_STRING) != 0) {
        std::fprintf(stderr, "compiled against %s, running with %s\n", ORBEX_VERSION_STRING, orbex_get_version());
        return 1;
    }
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    if (!gen) return 1;
    std::printf("orbex %s\n", orbex_get_version());
    return 0;
}
