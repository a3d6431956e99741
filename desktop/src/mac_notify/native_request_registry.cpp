/*
 * Matches answers from native callbacks to the tasks waiting for them. An exchange registers a
 * channel, calls the native entry and waits on a blocking worker; the callback, on the native
 * side's thread, empties the registry and sends the answer to each waiter. Callbacks carry no
 * request id, so each kind of request has its own registry and callback function. The registry's
 * mutex guards the pending map and is never held while sending or waiting.
 */
#include "src/mac_notify/native_request_registry.hpp"

#include <cstring>
#include <utility>

#include "core/boundary.hpp"
#include "core/unicode.hpp"
#include "macnative/location/pb_mac_location.h"
#include "macnative/notify/pb_mac_notify.h"

namespace pb::mac_notify {

struct RegistryAccess {
    static Result<Registration> add(NativeRequestRegistry& r) {
        std::lock_guard lock(r.m_mutex);
        // The limit is checked before the id moves, so a refused request
        // leaves no gap in the ids.
        if (r.m_pending.size() >= r.m_limit) return Err{"Too many concurrent native requests"};
        // The id is taken under the lock, so ids enter the map in ascending order. The counter is
        // atomic because next_id() reads it without the lock.
        const std::uint64_t id = r.m_next_id.fetch_add(1);
        // The two ends part here: the sender stays in the map for the callback, and the receiver
        // goes to the waiting caller.
        auto [tx, rx] = ReplyChannel::make();
        r.m_pending.emplace(id, std::move(tx));
        return Registration{&r, id, std::move(rx)};
    }
    static std::map<std::uint64_t, ReplyChannel::Sender> take_all(NativeRequestRegistry& r) {
        std::lock_guard lock(r.m_mutex);
        // Leaves an empty map behind in one step. A request registered after this waits for the
        // next answer, and no sender can be taken twice.
        return std::exchange(r.m_pending, {});
    }
    static void remove(NativeRequestRegistry& r, std::uint64_t id) {
        ReplyChannel::Sender dropped;
        {
            std::lock_guard lock(r.m_mutex);
            auto it = r.m_pending.find(id);
            // Normal after an answer: take_all has already removed the id.
            if (it == r.m_pending.end()) return;
            dropped = std::move(it->second);
            r.m_pending.erase(it);
        }
        // `dropped` closes the channel here, outside the lock.
    }
    static std::size_t size(const NativeRequestRegistry& r) {
        std::lock_guard lock(r.m_mutex);
        return r.m_pending.size();
    }
};

std::size_t NativeRequestRegistry::pending_count() const {
    return RegistryAccess::size(*this);
}

Result<Registration> register_native_request(NativeRequestRegistry& registry) {
    return RegistryAccess::add(registry);
}

std::vector<std::uint64_t> deliver_native_reply(NativeRequestRegistry& registry, const std::string& reply) {
    auto pending = RegistryAccess::take_all(registry);
    std::vector<std::uint64_t> answered;
    answered.reserve(pending.size());
    // std::map iterates in ascending id order; a waiter that is gone just
    // does not read its copy.
    for (auto& [id, sender] : pending) {
        sender.send(reply);
        answered.push_back(id);
    }
    return answered;
}

void unregister_native_request(NativeRequestRegistry& registry, std::uint64_t id) {
    RegistryAccess::remove(registry, id);
}

// Allocated and never freed, so a native callback that arrives while the process is shutting down
// still finds a live registry.
NativeRequestRegistry& NotifyPermissionRegistry = *new NativeRequestRegistry();
NativeRequestRegistry& LocationRegistry = *new NativeRequestRegistry();

namespace {

constexpr Boundary kReplyBoundary{"plumeboard", "native reply could not be delivered"};

std::optional<std::string> wait_reply(ReplyChannel::Receiver& receiver, double seconds,
                                      async::WaitClock& clock) {
    auto got = receiver.receive_for(seconds, clock);
    // A closed channel and an elapsed time both give no value, so the exchange reports either as
    // "timeout".
    if (got.status == async::RecvStatus::Value) return std::move(got.value);
    return std::nullopt;
}

// Runs on the native side's thread; nothing may unwind into it. On a
// failure (out of memory) the waiters run into their time-out.
void deliver_from_native(NativeRequestRegistry& registry, const char* json) noexcept {
    if (!json) return;
    boundary_call(kReplyBoundary, [&] {
        std::string_view text(json, std::strlen(json));
        // An unusable answer is dropped before the registry is touched. The requests stay pending
        // and can still take a later, valid answer within their time.
        if (!text::is_valid_utf8(text)) return;
        deliver_native_reply(registry, std::string(text));
    });
}

}  // namespace

std::optional<std::string> wait_notify_permission_reply(ReplyChannel::Receiver& receiver,
                                                        async::WaitClock& clock) {
    return wait_reply(receiver, kNotifyPermissionWaitSeconds, clock);
}

std::optional<std::string> wait_location_reply(ReplyChannel::Receiver& receiver, async::WaitClock& clock) {
    return wait_reply(receiver, kLocationWaitSeconds, clock);
}

Result<std::string> run_request_exchange(NativeRequestRegistry& registry, NativeEntry entry,
                                         void (*callback)(const char*), ReplyWait wait,
                                         async::WaitClock& clock) {
    PB_TRY_ASSIGN(Registration reg, register_native_request(registry));
    // Unregisters whatever happens below, also when something throws.
    struct Unregister {
        NativeRequestRegistry& registry;
        std::uint64_t id;
        // After a delivered answer this finds nothing to remove. After a time-out it frees the
        // place, which would otherwise count towards the limit of 32 until the next answer.
        ~Unregister() { unregister_native_request(registry, id); }
    } unregister{registry, reg.id};

    // Must follow the registration: the native side may answer at once, and an answer that finds
    // no pending request is lost.
    entry(callback);
    auto waited = async::Runtime::shared().run_blocking<std::optional<std::string>>(
        [&] { return wait(reg.receiver, clock); });
    // An error here comes from the runtime, not from the native side; a wait that ran but got no
    // answer is handled on the next line.
    if (!waited.ok()) return Err{std::move(waited).error()};
    if (!waited->has_value()) return Err{"timeout"};
    // The first dereference opens the Result, the second the optional inside it.
    return std::move(**waited);
}

// Overlapping calls each invoke the native entry, but the first answer serves all of them. Each
// waits up to 120 seconds.
Result<std::string> request_notification_permission(async::WaitClock& clock) {
    return run_request_exchange(NotifyPermissionRegistry, &pb_mac_notify_request_permission,
                                &on_notify_permission_reply, &wait_notify_permission_reply, clock);
}

// Same exchange with a shorter wait of 30 seconds.
Result<std::string> request_location_reply(async::WaitClock& clock) {
    return run_request_exchange(LocationRegistry, &pb_mac_location_request, &on_location_reply,
                                &wait_location_reply, clock);
}

}  // namespace pb::mac_notify

// A plain C function has no room for context, so the registry is fixed here by name.
extern "C" void on_notify_permission_reply(const char* json) {
    pb::mac_notify::deliver_from_native(pb::mac_notify::NotifyPermissionRegistry, json);
}

extern "C" void on_location_reply(const char* json) {
    pb::mac_notify::deliver_from_native(pb::mac_notify::LocationRegistry, json);
}
