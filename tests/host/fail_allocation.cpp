// Loaded with LD_PRELOAD into the sample host: an allocation through operator new of
// exactly ORBEX_TEST_FAIL_NEW_SIZE bytes throws std::bad_alloc, as it would with no memory
// left; every other one is made by the operator new that follows in the load order.
#include <dlfcn.h>

#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
    using OPERATOR_NEW = void* (*)(std::size_t);
    // Looked up at the first call: allocations come before this module's initialisers run.
    static const OPERATOR_NEW next = reinterpret_cast<OPERATOR_NEW>(::dlsym(RTLD_NEXT, "_Znwm"));
    static const char* failing = std::getenv("ORBEX_TEST_FAIL_NEW_SIZE");
    if (failing != nullptr && size == std::strtoull(failing, nullptr, 10)) throw std::bad_alloc();
    return next(size);
}
