// The length in configuration words of one frame of a generator's CRAM block, as its
// description states it. The IOCSR frames are as long as a CRAM frame, and the option-bit
// pad fills one; both take the length from here.
#pragma once

#include <cstdint>

class ORBEX_BLOCK_CONFIG;
struct FRAME_INFO;

// CRAM_PARALLEL_FRAME_SIZE and CRAM_RBF_PADDING of the CRAM block's config plus the
// header, check and padding words of its frame record. Either parameter past the
// description limit is an internal error, so that the length can size a frame.
uint64_t cram_frame_words(const ORBEX_BLOCK_CONFIG& cram_config, const FRAME_INFO& cram_info);
