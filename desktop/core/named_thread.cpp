// Threads started through pthread attributes, with a stack size and a name.

#include <pthread.h>

#include <cstring>
#include <memory>

#include "core/async.hpp"
#include "core/boundary.hpp"

namespace pb::async {
namespace {

// Linux allows 15 bytes of thread name plus the terminating NUL.
constexpr std::size_t kOsThreadNameBytes = 15;

thread_local std::string t_thread_name;

// The OS name: the first 15 bytes, cut back to a UTF-8 scalar boundary.
std::string os_thread_name(const std::string& name) {
    if (name.size() <= kOsThreadNameBytes) return name;
    std::size_t cut = kOsThreadNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) --cut;
    return name.substr(0, cut);
}

struct ThreadStart {
    std::string name;
    std::string failure;  // the report's phrase, made before the thread starts
    std::function<void()> body;
};

extern "C" void* thread_entry(void* arg) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    boundary_call(Boundary{"runtime", start->failure}, [&] {
        t_thread_name = start->name;
        // A name that cannot be set leaves the thread running unnamed.
        (void)::pthread_setname_np(::pthread_self(), os_thread_name(start->name).c_str());
        start->body();
    });
    return nullptr;
}

}  // namespace

NamedThread::NamedThread(NamedThread&& other) noexcept
    : m_name(std::move(other.m_name)), m_handle(other.m_handle), m_joinable(other.m_joinable) {
    other.m_joinable = false;
    other.m_handle = 0;
}

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
    if (this != &other) {
        join();
        m_name = std::move(other.m_name);
        m_handle = other.m_handle;
        m_joinable = other.m_joinable;
        other.m_joinable = false;
        other.m_handle = 0;
    }
    return *this;
}

NamedThread::~NamedThread() {
    join();
}

void NamedThread::join() {
    if (!m_joinable) return;
    m_joinable = false;
    ::pthread_join(static_cast<pthread_t>(m_handle), nullptr);
}

Result<NamedThread> start_thread(std::string name, std::size_t stack_size, Detach detach,
                                 std::function<void()> body) {
    static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t must fit the handle");
    pthread_attr_t attr;
    if (int rc = ::pthread_attr_init(&attr); rc != 0) return Err{std::strerror(rc)};
    struct AttrGuard {
        pthread_attr_t* attr;
        ~AttrGuard() { ::pthread_attr_destroy(attr); }
    } guard{&attr};

    if (stack_size > 0) {
        if (int rc = ::pthread_attr_setstacksize(&attr, stack_size); rc != 0) return Err{std::strerror(rc)};
    }
    if (detach == Detach::Yes) {
        if (int rc = ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED); rc != 0) {
            return Err{std::strerror(rc)};
        }
    }

    auto start =
        std::make_unique<ThreadStart>(ThreadStart{name, "thread " + name + " failed", std::move(body)});
    pthread_t handle{};
    if (int rc = ::pthread_create(&handle, &attr, thread_entry, start.get()); rc != 0) {
        return Err{std::strerror(rc)};
    }
    start.release();  // owned by the thread now

    NamedThread thread;
    thread.m_name = std::move(name);
    thread.m_handle = static_cast<unsigned long>(handle);
    thread.m_joinable = detach == Detach::No;
    return thread;
}

const std::string& current_thread_name() {
    return t_thread_name;
}

}  // namespace pb::async
