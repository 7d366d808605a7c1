// The owned, ordered segments of one frame. Most frames of a large device are bitstream
// frames of one core segment, so the first segment is held inline and a frame of one
// segment costs no allocation for its list; a longer list moves to the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

class ORBEX_FRAME_SEGMENT;

class ORBEX_FRAME_SEGMENT_LIST {
public:
    using value_type = std::unique_ptr<ORBEX_FRAME_SEGMENT>;

    ORBEX_FRAME_SEGMENT_LIST() = default;
    ~ORBEX_FRAME_SEGMENT_LIST() { clear(); }
    ORBEX_FRAME_SEGMENT_LIST(const ORBEX_FRAME_SEGMENT_LIST&) = delete;
    ORBEX_FRAME_SEGMENT_LIST& operator=(const ORBEX_FRAME_SEGMENT_LIST&) = delete;

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }

    value_type* begin() { return data(); }
    value_type* end() { return data() + m_size; }
    const value_type* begin() const { return data(); }
    const value_type* end() const { return data() + m_size; }

    value_type& operator[](std::size_t index) { return data()[index]; }
    const value_type& operator[](std::size_t index) const { return data()[index]; }
    value_type& front() { return data()[0]; }
    const value_type& front() const { return data()[0]; }
    value_type& back() { return data()[m_size - 1]; }
    const value_type& back() const { return data()[m_size - 1]; }

    void push_back(value_type segment) {
        if (m_size == m_capacity) grow();
        data()[m_size++] = std::move(segment);
    }
    template <typename... ARGS>
    value_type& emplace_back(ARGS&&... args) {
        push_back(value_type(std::forward<ARGS>(args)...));
        return back();
    }
    void pop_back() { data()[--m_size].reset(); }
    // Last segment first.
    void clear() {
        while (m_size != 0) pop_back();
    }

private:
    value_type* data() { return m_heap ? m_heap.get() : &m_inline; }
    const value_type* data() const { return m_heap ? m_heap.get() : &m_inline; }

    void grow() {
        const uint32_t capacity = m_capacity < 4 ? 4 : 2 * m_capacity;
        auto heap = std::make_unique<value_type[]>(capacity);
        for (uint32_t i = 0; i < m_size; ++i) heap[i] = std::move(data()[i]);
        m_heap = std::move(heap);
        m_capacity = capacity;
    }

    value_type m_inline;
    std::unique_ptr<value_type[]> m_heap;
    uint32_t m_size = 0;
    uint32_t m_capacity = 1;
};
