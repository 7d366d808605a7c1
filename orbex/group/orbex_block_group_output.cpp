// Group data output: the descriptor and the two threads' compressed streams,
// interleaved page by page in 4096-byte pages.
#include <algorithm>
#include <cstring>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"

uint32_t ORBEX_MBLOCK_GROUP::get_group_descriptor_size() {
    return m_DescriptorSize;
}

uint32_t ORBEX_MBLOCK_GROUP::get_group_full_size() {
    // Every page counts whole, a thread's partial last page too.
    const uint64_t pages = uint64_t{m_Pages[0]} + m_Pages[1];
    const uint64_t full_size = m_DescriptorSize + pages * TK_GROUP_PAGE_SIZE;
    ORBEX_REQUIRE(full_size <= UINT32_MAX,
                  orbex_sprintf("group size (%llu) exceeds 32 bits", static_cast<unsigned long long>(full_size)));
    return static_cast<uint32_t>(full_size);
}

void ORBEX_MBLOCK_GROUP::get_group_descriptor_data(uint8_t* buffer, uint32_t bytes) {
    ORBEX_CHECK(bytes <= m_DescriptorSize);
    if (bytes == 0) return;
    if (buffer == nullptr) report_null_buffer(bytes, "the group descriptor");
    ORBEX_CHECK(m_Descriptor != nullptr);
    std::memcpy(buffer, m_Descriptor.get(), bytes);
}

namespace {

// One copy of the page walk: thread page `page` of `thread` goes to `position`.
struct PAGE_COPY {
    uint32_t thread;
    uint64_t page;
    uint64_t position;
    uint64_t bytes;
};

}  // namespace

// The page walk: thread 0 page 0, thread 1 page 0, thread 0 page 1, ...; a thread
// with no page left is skipped without leaving a gap, so once the shorter thread ends
// the longer one's pages follow one after another.
template <typename VISIT>
static uint64_t walk_group_pages(const uint32_t (&pages)[TK_MAX_DC_THREADS],
                                 const ORBEX_DC_THREAD (&threads)[TK_MAX_DC_THREADS], VISIT visit) {
    const uint64_t rounds = std::max(pages[0], pages[1]);
    uint64_t position = 0;
    uint64_t extent = 0;
    for (uint64_t slot = 0; slot < 2 * rounds; ++slot) {
        const uint32_t thread = static_cast<uint32_t>(slot % 2);
        const uint64_t page = slot / 2;
        const uint64_t size = threads[thread].thread_size();
        const uint64_t offset = page * TK_GROUP_PAGE_SIZE;
        if (size == 0 || offset >= size) continue;
        const uint64_t bytes = std::min<uint64_t>(TK_GROUP_PAGE_SIZE, size - offset);
        visit(PAGE_COPY{thread, page, position, bytes});
        extent = position + bytes;
        position += TK_GROUP_PAGE_SIZE;
    }
    return extent;
}

void ORBEX_MBLOCK_GROUP::get_group_data(uint8_t* buffer, uint32_t size) {
    // Without compression the threads have no page stream to deliver.
    if (!m_Compress) return;

    // Every stream page read must lie in its thread's compressed buffer; checked before
    // anything is copied.
    const uint64_t extent = walk_group_pages(m_Pages, m_DcThreads, [&](const PAGE_COPY& copy) {
        const ORBEX_DC_THREAD& dc = m_DcThreads[copy.thread];
        ORBEX_REQUIRE(
            dc.deflate().data() != nullptr && copy.page * TK_GROUP_PAGE_SIZE + copy.bytes <= dc.deflate().readable(),
            orbex_sprintf("DC thread %u has no compressed stream of %u bytes", copy.thread, dc.thread_size()));
    });
    // The caller's buffer holds every page whole, as get_group_full_size counts them.
    const uint64_t page_bytes = (uint64_t{m_Pages[0]} + m_Pages[1]) * TK_GROUP_PAGE_SIZE;
    ORBEX_CHECK(extent <= page_bytes);
    if (page_bytes == 0) return;
    if (buffer == nullptr) report_null_buffer(page_bytes, "group data");
    ORBEX_REQUIRE(page_bytes <= size, orbex_sprintf("group data needs %llu bytes, buffer holds %u",
                                                    static_cast<unsigned long long>(page_bytes), size));

    // The device reads whole pages: what no stream fills, between pages and after the
    // last one, is zero rather than whatever the caller's buffer held.
    std::memset(buffer, 0, page_bytes);
    walk_group_pages(m_Pages, m_DcThreads, [&](const PAGE_COPY& copy) {
        std::memcpy(buffer + copy.position, m_DcThreads[copy.thread].deflate().data() + copy.page * TK_GROUP_PAGE_SIZE,
                    copy.bytes);
    });
}

void report_null_buffer(uint64_t bytes, const char* what) {
    ORBEX_REPORT(orbex_sprintf("Invalid parameter: a null buffer for %llu bytes of %s",
                               static_cast<unsigned long long>(bytes), what));
}
