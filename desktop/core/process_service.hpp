#pragma once
// The slot of one process-wide service that the executable (or a test)
// installs at start-up and owns elsewhere: the main queue, the screens, the
// system services and the like. Reads are lock-free, since every main-queue
// post reads one. A slot is a namespace-scope constant with nothing to
// destroy, so detached threads still find it while the process ends.

#include <atomic>
#include <cassert>
#include <type_traits>

namespace pb {

template <class Service>
class ProcessService {
public:
    constexpr ProcessService() = default;
    ProcessService(const ProcessService&) = delete;
    ProcessService& operator=(const ProcessService&) = delete;

    // Installing again replaces the service (tests install a fresh one each);
    // null empties the slot.
    void install(Service* service) { m_service.store(service, std::memory_order_release); }

    // Empties the slot when `service` is the one installed, so a service
    // that is destroyed while installed is never handed out.
    void uninstall(const Service* service) {
        Service* expected = const_cast<Service*>(service);
        m_service.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }

    // The installed service, or null.
    Service* find() const { return m_service.load(std::memory_order_acquire); }

    // The installed service; using one before it is installed is misuse.
    Service& get() const {
        Service* service = find();
        assert(service != nullptr && "process-wide service used before it was installed");
        return *service;
    }

    bool installed() const { return find() != nullptr; }

private:
    std::atomic<Service*> m_service{nullptr};
};

static_assert(std::is_trivially_destructible_v<ProcessService<int>>);

}  // namespace pb
