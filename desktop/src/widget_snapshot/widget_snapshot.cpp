#include "src/widget_snapshot/widget_snapshot.hpp"

#include <cstring>
#include <optional>

#include "core/async.hpp"
#include "core/json/checked.hpp"
#include "core/json/lenient.hpp"
#include "core/json/writer.hpp"
#include "core/unicode.hpp"
#include "macnative/widget_bridge/pb_widget_bridge.h"
#include "src/widget_snapshot/app_deep_link.hpp"

namespace pb::widget_snapshot {

namespace {

struct NativeSlot {
    std::mutex mutex;
    NativeWidgetStore store{&pb_widget_store_snapshot, &pb_widget_clear_snapshot};
};

NativeSlot& native_slot() {
    static auto* slot = new NativeSlot;
    return *slot;
}

// Store writes run one after another on this queue, so a write waiting for
// the one before it holds no thread of the blocking pool.
async::SerialQueue& store_queue() {
    static auto* queue = new async::SerialQueue;  // never destroyed, as the lock
    return *queue;
}

NativeWidgetStore native() {
    std::lock_guard lock(native_slot().mutex);
    return native_slot().store;
}

bool is_integer_one(const std::optional<json::Element>& e) {
    if (!e) return false;
    if (e->type() == json::ElementType::INT64) return json::get<std::int64_t>(*e) == 1;
    if (e->type() == json::ElementType::UINT64) return json::get<std::uint64_t>(*e) == 1u;
    return false;  // 1.0, "1" and true are refused
}

std::optional<std::string_view> string_member(const json::Keyed& object, std::string_view key) {
    const auto value = object.find(key);
    return value ? json::get<std::string_view>(*value) : std::nullopt;
}

// The last snapshot text that passed the checks, with the text it stores:
// the page sends the same snapshot again and again, and the stored text
// follows from the bytes alone.
struct CheckedSnapshot {
    std::mutex mutex;
    std::string json;    // guarded by mutex
    std::string stored;  // guarded by mutex; empty until a text passed
};

CheckedSnapshot& last_checked() {
    static auto* checked = new CheckedSnapshot;  // never destroyed, as the lock
    return *checked;
}

Result<std::string> stored_snapshot_text_of(std::string_view snapshot_json) {
    CheckedSnapshot& last = last_checked();
    {
        std::lock_guard lock(last.mutex);
        if (!last.stored.empty() && last.json == snapshot_json) return last.stored;
    }
    PB_TRY_ASSIGN(auto doc, json::Document::parse(snapshot_json));
    PB_TRY_ASSIGN(std::string text, stored_snapshot_text(doc.root()));
    std::lock_guard lock(last.mutex);
    last.json.assign(snapshot_json);
    last.stored = text;
    return text;
}

Result<WidgetStoreAnswer> store_text(const std::string& text) {
    Status stored = ok_status();
    auto outcome = store_queue().run([&] { stored = store_widget_snapshot_blocking(text); });
    if (!outcome.ok()) return Err{"widget store task failed: " + outcome.error()};
    if (!stored.ok()) return Err{stored.error()};
    return WidgetStoreAnswer{text.size()};
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_day_key(std::string_view s) {
    if (s.size() != 10) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? s[i] != '-' : !is_digit(s[i])) return false;
    }
    return true;
}

}  // namespace

std::string to_json(const WidgetStoreAnswer& answer) {
    json::Writer writer;
    writer.begin_object().key("ok").boolean(true).key("bytes").unsigned_integer(answer.bytes).end_object();
    return std::move(writer).take();
}

std::string widget_capability() {
    return R"({"supported":true})";
}

std::mutex& widget_bridge_lock() {
    static auto* lock = new std::mutex;  // never destroyed: blocking workers may outlive main
    return *lock;
}

std::size_t widget_store_writes_waiting() {
    return store_queue().waiting();
}

void post_widget_store_call(std::function<void()> call) {
    store_queue().post(std::move(call));
}

void set_native_widget_store(NativeWidgetStore store) {
    std::lock_guard lock(native_slot().mutex);
    native_slot().store.store = store.store ? store.store : &pb_widget_store_snapshot;
    native_slot().store.clear = store.clear ? store.clear : &pb_widget_clear_snapshot;
}

Result<std::string> stored_snapshot_text(const json::Element& snapshot) {
    // The members that the written-back object keeps: the last of a repeated key.
    const auto object = json::Keyed::of(snapshot);
    if (!object) return Err{"snapshot must be a JSON object"};
    if (!is_integer_one(object->find("version"))) return Err{"unsupported snapshot version"};

    const auto day_key = string_member(*object, "dayKey");
    if (!day_key) return Err{"snapshot.dayKey is required"};
    if (!is_day_key(*day_key)) return Err{"snapshot.dayKey must be YYYY-MM-DD"};

    auto blocks = object->find("blocks");
    if (!blocks || !blocks->is_array()) return Err{"snapshot.blocks must be an array"};

    const auto deep_link = string_member(*object, "deepLink");
    if (!deep_link || !is_app_deep_link(*deep_link)) {
        return Err{"snapshot.deepLink must be a bounded plumeboard:// URL"};
    }
    // The sections' links are opened by a tap on a widget as they are
    // stored. A section that is no object, and a link that is missing, no
    // text or empty, give the section's own link of the program's scheme.
    for (const std::string_view section : {"dashboard", "calendar", "todayNote"}) {
        const auto value = object->find(section);
        const auto members = value ? json::Keyed::of(*value) : std::nullopt;
        if (!members) continue;
        const auto link = string_member(*members, "deepLink");
        if (link && !link->empty() && !is_app_deep_link(*link)) {
            return Err{"snapshot." + std::string(section) + ".deepLink must be a bounded plumeboard:// URL"};
        }
    }

    // Parsed strings are valid UTF-8 and every parsed number has a text
    // (one beyond the double range is written as 1e400), so writing back
    // cannot fail.
    std::string text = json::write_sorted(snapshot);
    if (text.size() > kMaxStoredBytes) return Err{"snapshot exceeds the 64 KB native limit"};
    if (text.find('\0') != std::string::npos) return Err{"snapshot contains a NUL byte"};
    return text;
}

Result<WidgetStoreAnswer> widget_set_snapshot(const json::Element& snapshot) {
    PB_TRY_ASSIGN(std::string text, stored_snapshot_text(snapshot));
    return store_text(text);
}

Result<WidgetStoreAnswer> widget_set_snapshot(std::string_view snapshot_json) {
    PB_TRY_ASSIGN(std::string text, stored_snapshot_text_of(snapshot_json));
    return store_text(text);
}

Status widget_clear_snapshot() {
    auto outcome = store_queue().run([] { clear_widget_snapshot_blocking(); });
    if (!outcome.ok()) return Err{"widget clear task failed: " + outcome.error()};
    return {};
}

Status store_widget_snapshot_blocking(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return Err{"snapshot contains a NUL byte"};
    const std::string copy(text);
    const NativeWidgetStore entry = native();

    std::lock_guard lock(widget_bridge_lock());
    const char* reply = entry.store(copy.c_str());
    if (reply == nullptr) return Err{"native widget store returned no reply"};
    // Measure no further than one byte past the limit.
    const std::size_t length = ::strnlen(reply, kMaxReplyBytes + 1);
    if (length > kMaxReplyBytes) return Err{"native widget store reply is too large"};
    const std::string_view reply_text(reply, length);
    if (!text::is_valid_utf8(reply_text)) return Err{"native widget store reply is not UTF-8"};
    auto doc = json::Document::parse(reply_text);
    if (!doc.ok()) return Err{"invalid widget store reply: " + doc.error()};

    const auto object = json::Keyed::of(doc->root());
    if (!object) return Err{"widget store failed"};
    if (auto ok = object->find("ok"); ok && json::get<bool>(*ok).value_or(false)) return {};
    const auto error = object->find("error");
    if (const auto error_object = error ? json::Keyed::of(*error) : std::nullopt) {
        if (auto message = string_member(*error_object, "message")) return Err{std::string(*message)};
    }
    return Err{"widget store failed"};
}

void clear_widget_snapshot_blocking() {
    const NativeWidgetStore entry = native();
    std::lock_guard lock(widget_bridge_lock());
    entry.clear();
}

}  // namespace pb::widget_snapshot
