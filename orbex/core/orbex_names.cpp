// The exported name look-ups: rows of the vocabulary's name tables.
#include "orbex/orbex_names.h"

#include "orbex/vocabulary/orbex_vocabulary.h"

const char* orbex_block_type_name(uint32_t block_type) {
    return orbex_table_name(s_block_type_names, block_type);
}

const char* orbex_frame_type_name(uint32_t frame_type) {
    return orbex_table_name(s_frame_type_names, frame_type);
}

const char* orbex_option_bit_name(uint32_t ob_type) {
    return orbex_table_name(s_option_bit_type_names, ob_type);
}
