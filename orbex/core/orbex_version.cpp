// The version of the loaded library, for hosts that check it at run time.
#include "orbex/orbex_version.h"

const char* orbex_get_version() {
    return ORBEX_VERSION_STRING;
}
