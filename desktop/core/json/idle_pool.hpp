#pragma once
// Idle parsers waiting for the next document. A parser's buffers cost several
// bytes per byte of its capacity, and allocating them anew for every document
// cost more than parsing it; a few wait here, none holding more than a large
// document needs, so what stays allocated is bounded.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace pb::json::detail {

template <class T, std::size_t MaxIdle>
class IdlePool {
public:
    IdlePool() { m_idle.reserve(MaxIdle); }

    std::unique_ptr<T> take() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                auto item = std::move(m_idle.back());
                m_idle.pop_back();
                return item;
            }
        }
        return std::make_unique<T>();
    }

    // Keeps `item` for the next take() unless it grew too large or enough
    // wait already.
    void give_back(std::unique_ptr<T> item, bool too_large) noexcept {
        if (too_large) return;
        std::lock_guard lock(m_mutex);
        // The reserved room makes this push allocate nothing.
        if (m_idle.size() < MaxIdle) m_idle.push_back(std::move(item));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_idle;
};

}  // namespace pb::json::detail
