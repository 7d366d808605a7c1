// Generator operations whose behaviour arrives with later work: each reports an
// internal error naming itself rather than returning an invented result.
#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_error.h"

#define ORBEX_PENDING(name) ORBEX_REPORT("ORBEX_GEN::" name " is not available in this build")

uint32_t ORBEX_GEN::get_2d_libs_size() { ORBEX_PENDING("get_2d_libs_size"); }
void ORBEX_GEN::copy_2d_libs(uint8_t*, uint32_t) { ORBEX_PENDING("copy_2d_libs"); }
uint32_t ORBEX_GEN::get_2d_ip_libs_count() { ORBEX_PENDING("get_2d_ip_libs_count"); }
uint32_t ORBEX_GEN::get_ip_offset(uint32_t) { ORBEX_PENDING("get_ip_offset"); }
void ORBEX_GEN::merge_and_create_2d_libs() { ORBEX_PENDING("merge_and_create_2d_libs"); }
void ORBEX_GEN::clear_2d_data() { ORBEX_PENDING("clear_2d_data"); }
