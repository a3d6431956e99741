#pragma once
// The widget snapshot commands: the host side of the road from the page's
// snapshot to the native widget store.
//
// widget_set_snapshot checks the envelope, writes the snapshot back as
// compact JSON with keys sorted by bytes at every level (the text that is
// measured and stored), and hands it to pb_widget_store_snapshot on the
// runtime's blocking pool under WidgetBridgeLock, which is always taken
// before the store's own lock. Stores and clears run one at a time in the
// order they came, and one waiting for another holds no thread. The store's reply stays the store's: it is
// read under the lock and never released here.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/json/document.hpp"
#include "core/result.hpp"

namespace pb::widget_snapshot {

inline constexpr std::size_t kMaxStoredBytes = 65536;
inline constexpr std::size_t kMaxReplyBytes = 4096;

// The answer of widget_set_snapshot: {"ok":true,"bytes":n}.
struct WidgetStoreAnswer {
    std::size_t bytes = 0;
};
std::string to_json(const WidgetStoreAnswer& answer);

// {"supported":true}
std::string widget_capability();

// Runs in the command's task: checks, stores on the blocking pool, waits.
Result<WidgetStoreAnswer> widget_set_snapshot(const json::Element& snapshot);
// The same for the argument's value as JSON text, as the dispatcher hands it
// over; the text must keep the value's number kinds (1 and 1.0 differ).
Result<WidgetStoreAnswer> widget_set_snapshot(std::string_view snapshot_json);
// Answers null (nothing to return) or fails with the worker's failure.
Status widget_clear_snapshot();

// The envelope checks and the stored text (the command's steps before the
// store); the first failing check gives its error text.
Result<std::string> stored_snapshot_text(const json::Element& snapshot);

// The blocking-pool bodies.
Status store_widget_snapshot_blocking(std::string_view text);
void clear_widget_snapshot_blocking();

// WidgetBridgeLock: serialises every call into the native store.
std::mutex& widget_bridge_lock();

// Stores and clears queued behind the one running (tests watch it).
std::size_t widget_store_writes_waiting();

// Runs `call` as a task on the queue that stores and clears run on, in the
// order of the calls; a call waiting there holds no thread. The stores and
// clears it makes run at once.
void post_widget_store_call(std::function<void()> call);

// The native entry points the host calls: pb_widget_store_snapshot and
// pb_widget_clear_snapshot unless tests put stand-ins of the same C shape in
// their place (null restores the real ones).
struct NativeWidgetStore {
    const char* (*store)(const char* json) = nullptr;
    void (*clear)() = nullptr;
};
void set_native_widget_store(NativeWidgetStore store);

}  // namespace pb::widget_snapshot
