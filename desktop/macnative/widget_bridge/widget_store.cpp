// The widget snapshot store: checks a snapshot once more, writes it into
// every app-group container and the groups' user defaults, and reloads the
// widgets when the content changed. Both entry points hold widgetStoreLock
// for their whole run, reply building included.

#include "macnative/widget_bridge/widget_store.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "core/boundary.hpp"
#include "core/files.hpp"
#include "core/json/checked.hpp"
#include "core/json/document.hpp"
#include "core/json/lenient.hpp"
#include "core/json/writer.hpp"
#include "core/unicode.hpp"
#include "macnative/widget_bridge/pb_widget_bridge.h"
#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/foundation/widget_reload.hpp"

namespace pb::widget_bridge {

namespace {

// A stored copy far beyond what this store writes is not one of ours.
constexpr std::size_t kMaxStoredCopyBytes = std::size_t(1) << 20;
// Doubles up to 2^53 in magnitude are exact integers when they have no fraction.
constexpr double kMaxExactInteger = 9007199254740992.0;

constexpr Boundary kStoreBoundary{"macnative", "pb_widget_store_snapshot failed"};
constexpr Boundary kReplyBoundary{"macnative", "pb_widget_store_snapshot could not build its failure reply"};
constexpr Boundary kClearBoundary{"macnative", "pb_widget_clear_snapshot failed"};

// Never destroyed: the reply slot and the lock live for the whole process.
std::mutex& widgetStoreLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

char* lastWidgetStoreReply = nullptr;  // guarded by widgetStoreLock

bool is_integer_one(const json::Element& e) {
    switch (e.type()) {
        case json::ElementType::INT64:
            return json::get<std::int64_t>(e) == 1;
        case json::ElementType::UINT64:
            return json::get<std::uint64_t>(e) == 1u;
        case json::ElementType::DOUBLE:
            return json::get<double>(e) == 1.0;
        default:
            return false;  // booleans are not numbers here
    }
}

// A repeated key counts with its last value, as a dictionary built from the
// object keeps it.
bool is_valid_snapshot(const json::Element& root) {
    const auto object = json::Keyed::of(root);
    if (!object) return false;
    auto version = object->find("version");
    auto day_key = object->find("dayKey");
    auto blocks = object->find("blocks");
    return version && is_integer_one(*version) && day_key && day_key->is_string() && blocks &&
           blocks->is_array();
}

// Recursion depth is bounded by the parser's nesting limit.
void write_normal(json::Writer& out, const json::Element& e, bool top_level) {
    switch (e.type()) {
        case json::ElementType::ARRAY: {
            json::Array array;
            if (e.get(array) != simdjson::SUCCESS) return;
            out.begin_array();
            for (auto child : array) write_normal(out, child, false);
            out.end_array();
            return;
        }
        case json::ElementType::OBJECT: {
            json::Object object;
            if (e.get(object) != simdjson::SUCCESS) return;
            std::map<std::string_view, json::Element> members;
            for (auto field : object) {
                if (top_level && field.key == "generatedAtMs") continue;
                members.insert_or_assign(field.key, field.value);
            }
            out.begin_object();
            for (const auto& [key, value] : members) {
                out.key(key);
                write_normal(out, value, false);
            }
            out.end_object();
            return;
        }
        case json::ElementType::INT64:
            if (const auto v = json::get<std::int64_t>(e)) out.integer(*v);
            return;
        case json::ElementType::UINT64:
            if (const auto v = json::get<std::uint64_t>(e)) out.unsigned_integer(*v);
            return;
        case json::ElementType::DOUBLE: {
            const auto v = json::get<double>(e);
            if (!v) return;
            if (std::trunc(*v) == *v && std::fabs(*v) <= kMaxExactInteger) {
                out.integer(static_cast<std::int64_t>(*v));
            } else {
                out.number(*v);
            }
            return;
        }
        case json::ElementType::STRING:
            if (const auto v = json::get<std::string_view>(e)) out.string(*v);
            return;
        case json::ElementType::BOOL:
            if (const auto v = json::get<bool>(e)) out.boolean(*v);
            return;
        case json::ElementType::NULL_VALUE:
            out.null();
            return;
    }
}

std::string normalForm(const json::Element& root) {
    json::Writer writer;
    write_normal(writer, root, true);
    return std::move(writer).take();
}

// The normal form of the copy last written or read, with the file it came
// from and that file's identity then; a copy replaced since is read again.
struct StoredNormal {
    std::filesystem::path file;
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::string normal;
};
std::optional<StoredNormal> lastStoredNormal;  // guarded by widgetStoreLock

// The last text that passed the check, with its normal form: the page sends
// the same snapshot again and again, and both follow from the bytes alone.
struct CheckedText {
    std::string text;
    std::string normal;
};
std::optional<CheckedText> lastCheckedText;  // guarded by widgetStoreLock

std::optional<StoredNormal> identify(const std::filesystem::path& file) {
    std::error_code ec;
    auto modified = std::filesystem::last_write_time(file, ec);
    if (ec) return std::nullopt;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    return StoredNormal{file, modified, size, {}};
}

// The first container whose copy reads, parses and normalises decides;
// without one the content counts as changed.
bool contentChanged(const std::string& fresh) {
    for (const auto& dir : appGroupContainerURLs()) {
        const auto file = dir / kSnapshotFileName;
        auto seen = identify(file);
        if (seen && lastStoredNormal && lastStoredNormal->file == file &&
            lastStoredNormal->modified == seen->modified && lastStoredNormal->size == seen->size)
            return lastStoredNormal->normal != fresh;
        auto stored = files::read_file(file, kMaxStoredCopyBytes);
        if (!stored.ok()) continue;
        auto normal = normalFormWithoutGeneratedAt(*stored);
        if (!normal) continue;
        if (seen) {
            seen->normal = *normal;
            lastStoredNormal = std::move(seen);
        }
        return *normal != fresh;
    }
    return true;
}

const char* widgetStoreReply(bool ok, std::optional<std::string_view> message) {
    std::string text;
    if (message && !text::is_valid_utf8(*message)) {
        text = R"({"ok":false})";  // what the platform writer falls back to
    } else {
        json::Writer writer;
        writer.begin_object().key("ok").boolean(ok);
        if (message) writer.key("error").begin_object().key("message").string(*message).end_object();
        writer.end_object();
        text = std::move(writer).take();
    }
    std::free(lastWidgetStoreReply);
    lastWidgetStoreReply = ::strdup(text.c_str());
    return lastWidgetStoreReply;
}

const char* storeSnapshot(const char* json) {
    if (json == nullptr) return widgetStoreReply(false, "empty snapshot");
    const std::size_t length = ::strnlen(json, kMaxSnapshotBytes + 1);
    if (length == 0 || length > kMaxSnapshotBytes) return widgetStoreReply(false, "invalid snapshot");
    const std::string_view bytes(json, length);
    if (!lastCheckedText || lastCheckedText->text != bytes) {
        lastCheckedText.reset();
        auto doc = json::Document::parse(bytes);
        if (!doc.ok() || !is_valid_snapshot(doc->root())) return widgetStoreReply(false, "invalid snapshot");
        lastCheckedText = CheckedText{std::string(bytes), normalForm(doc->root())};
    }
    const std::string& fresh = lastCheckedText->normal;

    const auto containers = appGroupContainerURLs();
    if (containers.empty()) return widgetStoreReply(false, "app group container unavailable");

    const bool changed = contentChanged(fresh);

    std::size_t written = 0;
    std::optional<std::string> last_error;
    for (const auto& dir : containers) {
        if (auto made = files::create_directories(dir); !made.ok()) {
            last_error = made.error();
            continue;
        }
        const auto file = dir / kSnapshotFileName;
        // A container that is a link is not written: it may lead anywhere.
        if (auto stored = files::replace_atomically(file, bytes, {.folder_not_a_link = true}); !stored.ok()) {
            last_error = stored.error();
            continue;
        }
        if (written == 0) {
            lastStoredNormal = identify(file);
            if (lastStoredNormal) lastStoredNormal->normal = fresh;
        }
        ++written;
    }
    if (written == 0) return widgetStoreReply(false, "write failed: " + last_error.value_or("unknown"));

    auto defaults = foundation::user_defaults();
    for (auto group : app_identity::app_group_ids) {
        if (auto suite = defaults->suite(group)) (void)suite->set_string(kDefaultsKey, bytes);
    }
    if (changed) foundation::reload_all_timelines();
    return widgetStoreReply(true, std::nullopt);
}

void clearSnapshot() {
    for (const auto& dir : appGroupContainerURLs())
        (void)files::remove_file(dir / kSnapshotFileName, {.folder_not_a_link = true});
    auto defaults = foundation::user_defaults();
    for (auto group : app_identity::app_group_ids) {
        if (auto suite = defaults->suite(group)) (void)suite->remove(kDefaultsKey);
    }
    foundation::reload_all_timelines();
}

}  // namespace

std::vector<std::filesystem::path> appGroupContainerURLs() {
    std::vector<std::filesystem::path> urls;
    auto provider = foundation::app_group_containers();
    for (auto group : app_identity::app_group_ids) {
        if (auto dir = provider->container(group)) urls.push_back(std::move(*dir));
    }
    return urls;
}

std::optional<std::string> normalFormWithoutGeneratedAt(std::string_view text) {
    auto doc = json::Document::parse(text);
    if (!doc.ok() || !doc->root().is_object()) return std::nullopt;
    return normalForm(doc->root());
}

}  // namespace pb::widget_bridge

extern "C" const char* pb_widget_store_snapshot(const char* json) {
    using namespace pb::widget_bridge;
    std::lock_guard lock(widgetStoreLock());
    // Allocation failures and the like end as a failure without a message,
    // or with no reply at all when even that cannot be built.
    auto failure_reply = []() noexcept {
        return pb::boundary_call(kReplyBoundary, static_cast<const char*>(nullptr),
                                 [] { return widgetStoreReply(false, std::nullopt); });
    };
    return pb::boundary_call(kStoreBoundary, failure_reply, [&] { return storeSnapshot(json); });
}

// Clearing reports nothing to the host.
extern "C" void pb_widget_clear_snapshot(void) {
    using namespace pb::widget_bridge;
    std::lock_guard lock(widgetStoreLock());
    pb::boundary_call(kClearBoundary, [] { clearSnapshot(); });
}
