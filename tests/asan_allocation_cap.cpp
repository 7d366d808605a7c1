// Under AddressSanitizer, no single allocation of the test binary may exceed 1 GiB: a
// size taken unchecked from device data or a host value then fails its test with
// AddressSanitizer's report instead of exhausting the machine. No test needs more.
// ASAN_OPTIONS in the environment still add to these defaults and take precedence.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "max_allocation_size_mb=1024:allocator_may_return_null=0";
}
