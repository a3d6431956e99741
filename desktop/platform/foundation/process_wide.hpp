#pragma once
// The holder of one process-wide service or setting: set by executables and
// tests, else made on first use where the service has a default. Holders are
// created once and never destroyed, since detached threads may still reach
// them at exit.

#include <mutex>
#include <utility>

namespace pb::foundation {

// V is a nullable value: a std::shared_ptr or a std::optional.
template <class V>
class ProcessWide {
public:
    void set(V value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

    // What is set (empty when nothing is).
    V get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    // What is set, after keeping `make()` when nothing was.
    template <class Make>
    V get_or_make(Make&& make) {
        std::lock_guard lock(m_mutex);
        if (!m_value) m_value = std::forward<Make>(make)();
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    V m_value{};
};

// The one holder of a V in this process; a Tag tells apart two settings of
// the same type.
template <class V, class Tag = void>
ProcessWide<V>& process_wide() {
    static auto* holder = new ProcessWide<V>;
    return *holder;
}

}  // namespace pb::foundation
