#pragma once
// The slot of one process-wide service: the main queue, the screens, the
// system services, the clock, the settings and the like. Either the
// executable (or a test) installs a service it owns elsewhere, and reads are
// lock-free, since every main-queue post reads one; or the slot shares in a
// service it was set to or made on first use. A slot is a namespace-scope
// constant with nothing to destroy, so detached threads still find it while
// the process ends.

#include <atomic>
#include <cassert>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace pb {

template <class Service>
class ProcessService {
public:
    constexpr ProcessService() = default;
    ProcessService(const ProcessService&) = delete;
    ProcessService& operator=(const ProcessService&) = delete;

    // A service owned elsewhere. Installing again replaces the service
    // (tests install a fresh one each); null empties the slot.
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

    // A service the slot shares in: it keeps `service` until the next set
    // (null empties the slot). A slot is used either this way or by install.
    void set(std::shared_ptr<Service> service) {
        std::lock_guard lock(m_mutex);
        keep(std::move(service));
    }

    // The service set (or made), or null.
    std::shared_ptr<Service> shared() const {
        std::lock_guard lock(m_mutex);
        return m_shared ? *m_shared : nullptr;
    }

    // The service set, after setting `make()` when none was.
    template <class Make>
    std::shared_ptr<Service> shared_or_make(Make&& make) {
        std::lock_guard lock(m_mutex);
        if (!m_shared || !*m_shared) keep(std::forward<Make>(make)());
        return *m_shared;
    }

private:
    // The old service is released under the lock: a reader holds its own share.
    void keep(std::shared_ptr<Service> service) {
        if (!m_shared) m_shared = new std::shared_ptr<Service>();  // never freed: see above
        m_service.store(service.get(), std::memory_order_release);
        *m_shared = std::move(service);
    }

    std::atomic<Service*> m_service{nullptr};
    mutable std::mutex m_mutex;                    // guards m_shared
    std::shared_ptr<Service>* m_shared = nullptr;  // made on the first set
};

static_assert(std::is_trivially_destructible_v<ProcessService<int>>);

}  // namespace pb

// One line per service, in the namespace of its declarations (outside any
// unnamed namespace), defines the forwarders its header declares over a slot
// `<name>_slot` of the file. Each is ended by a semicolon.
//
// A service the executable installs and owns: install_<name>(Type&),
// <name>() (using it before it is installed is misuse) and has_<name>().
#define PB_INSTALLED_SERVICE(Type, name)    \
    namespace {                             \
    ::pb::ProcessService<Type> name##_slot; \
    }                                       \
    void install_##name(Type& service) {    \
        name##_slot.install(&service);      \
    }                                       \
    Type& name() {                          \
        return name##_slot.get();           \
    }                                       \
    bool has_##name() {                     \
        return name##_slot.installed();     \
    }                                       \
    static_assert(true)

// A service that may be missing: install_<name>(Type*) (null empties the
// slot), uninstall(const Type*) (only the one installed) and <name>(), null
// when none is installed.
#define PB_OPTIONAL_SERVICE(Type, name)     \
    namespace {                             \
    ::pb::ProcessService<Type> name##_slot; \
    }                                       \
    void install_##name(Type* service) {    \
        name##_slot.install(service);       \
    }                                       \
    void uninstall(const Type* service) {   \
        name##_slot.uninstall(service);     \
    }                                       \
    Type* name() {                          \
        return name##_slot.find();          \
    }                                       \
    static_assert(true)

// A service the slot shares in: install_<name>(std::shared_ptr<Type>) (null
// empties the slot) and <name>(), which makes one with the function given
// last when none is set.
#define PB_SHARED_SERVICE(Type, name, ...)               \
    namespace {                                          \
    ::pb::ProcessService<Type> name##_slot;              \
    }                                                    \
    void install_##name(std::shared_ptr<Type> service) { \
        name##_slot.set(std::move(service));             \
    }                                                    \
    std::shared_ptr<Type> name() {                       \
        return name##_slot.shared_or_make(__VA_ARGS__);  \
    }                                                    \
    static_assert(true)
