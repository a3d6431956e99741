#pragma once
// Pending native requests of one kind with their reply channels. One native
// answer answers every request of that kind pending at that moment; the
// request exchange registers a request, calls the native side and waits a
// bounded time for the answer on a blocking worker.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/async.hpp"
#include "core/result.hpp"

namespace pb::mac_notify {

using ReplyChannel = async::Channel<std::string>;

class NativeRequestRegistry {
public:
    static constexpr std::size_t kLimit = 32;

    NativeRequestRegistry() = default;
    NativeRequestRegistry(const NativeRequestRegistry&) = delete;
    NativeRequestRegistry& operator=(const NativeRequestRegistry&) = delete;

    std::size_t pending_count() const;
    // The id the next registration will get.
    std::uint64_t next_id() const { return m_next_id.load(); }

private:
    friend struct RegistryAccess;
    std::atomic<std::uint64_t> m_next_id{1};
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, ReplyChannel::Sender> m_pending;
    std::size_t m_limit = kLimit;
};

struct Registration {
    NativeRequestRegistry* registry;
    std::uint64_t id;
    ReplyChannel::Receiver receiver;
};

// Fails with "Too many concurrent native requests" when `limit` are pending;
// the id counter does not move then.
Result<Registration> register_native_request(NativeRequestRegistry& registry);
// Sends a copy of `reply` to every pending request, in ascending id order,
// outside the registry's lock, and forgets them all. Returns the ids it
// answered, in the order it sent to them.
std::vector<std::uint64_t> deliver_native_reply(NativeRequestRegistry& registry, const std::string& reply);
// Removes `id` if it is still pending (which closes its channel).
void unregister_native_request(NativeRequestRegistry& registry, std::uint64_t id);

// The two process-wide registries, never destroyed.
extern NativeRequestRegistry& NotifyPermissionRegistry;
extern NativeRequestRegistry& LocationRegistry;

inline constexpr double kNotifyPermissionWaitSeconds = 120.0;
inline constexpr double kLocationWaitSeconds = 30.0;

// Blocking-worker bodies: the reply, or none when the time ran out or the
// channel closed.
std::optional<std::string> wait_notify_permission_reply(ReplyChannel::Receiver& receiver,
                                                        async::WaitClock& clock = async::steady_clock());
std::optional<std::string> wait_location_reply(ReplyChannel::Receiver& receiver,
                                               async::WaitClock& clock = async::steady_clock());

// The request exchanges: the reply text, or "Too many concurrent native
// requests", "timeout", or the runtime's failure description. They block the
// calling task until the answer or the time-out.
Result<std::string> request_notification_permission(async::WaitClock& clock = async::steady_clock());
Result<std::string> request_location_reply(async::WaitClock& clock = async::steady_clock());

// The exchange itself, for any registry and native entry.
using NativeEntry = void (*)(void (*callback)(const char*));
using ReplyWait = std::optional<std::string> (*)(ReplyChannel::Receiver&, async::WaitClock&);
Result<std::string> run_request_exchange(NativeRequestRegistry& registry, NativeEntry entry,
                                         void (*callback)(const char*), ReplyWait wait,
                                         async::WaitClock& clock);

}  // namespace pb::mac_notify

// The callbacks handed to the native side with every request.
extern "C" void on_notify_permission_reply(const char* json);
extern "C" void on_location_reply(const char* json);
