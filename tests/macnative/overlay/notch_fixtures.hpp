/*
 * Gives the overlay tests in-memory replacements for the services and callbacks around the
 * overlay, so that a test can set state up and read it back directly. The defaults object hands
 * out one suite it owns for its whole life, and the snapshot builder fills its list through the
 * task builder. What the callbacks record is static, so it carries over from one test to the next
 * until it is reset.
 */
#pragma once
// What the overlay-on-screen tests share: user defaults in memory, the
// built-in screen the driver starts with, snapshots and callback recorders.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "macnative/overlay/snapshot_model.hpp"
#include "platform/appkit/headless/headless_screens.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace pb::macnative::testing {

// The methods lock, but the fields are public: a test that reads them directly takes the mutex
// itself if another thread may still be writing.
class MemorySuite final : public foundation::UserDefaultsSuite {
public:
    std::optional<std::string> string(std::string_view key) override {
        std::lock_guard lock(mutex);
        auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    Status set_string(std::string_view key, std::string_view value) override {
        std::lock_guard lock(mutex);
        values[std::string(key)] = std::string(value);
        // Counts calls, not changes: storing the same value twice adds 2, and remove() adds
        // nothing.
        ++writes;
        return Status{};
    }
    Status remove(std::string_view key) override {
        std::lock_guard lock(mutex);
        values.erase(std::string(key));
        return Status{};
    }
    std::mutex mutex;
    std::map<std::string, std::string> values;
    int writes = 0;
};

class MemoryDefaults final : public foundation::UserDefaults {
public:
    std::shared_ptr<foundation::UserDefaultsSuite> standard() override { return suite_; }
    // Named suites do not exist here; only standard() yields storage.
    std::shared_ptr<foundation::UserDefaultsSuite> suite(std::string_view) override { return nullptr; }
    std::shared_ptr<MemorySuite> suite_ = std::make_shared<MemorySuite>();
};

// The driver's start screen: 1440 x 900, visible (0, 0, 1440, 875), scale 2.
inline appkit::headless::ScriptedScreen builtInDisplay() {
    auto s = appkit::headless::builtin_display();
    s.name = "Built-in Display";
    return s;
}

// The id "1" gives note "n-1", task "t-1" and text "Task 1". The status label stays the same
// whatever state is passed.
inline PBTaskItem task(std::string id, PBTaskState state = PBTaskState::todo) {
    PBTaskItem t;
    t.noteId = "n-" + id;
    t.taskId = "t-" + id;
    t.text = "Task " + id;
    t.noteTitle = "Note";
    t.state = state;
    t.statusLabel = "할 일";
    return t;
}

inline PBSnapshot snapshotWith(int activeTasks, std::uint64_t generation = 1) {
    PBSnapshot s;
    s.version = 1;
    s.sessionNonce = "nonce-1";
    s.generation = generation;
    s.asOf = 1700000000000;
    s.dayKey = "2026-12-16";
    s.dateLabel = "12월 16일";
    s.accentColor = "#3366FF";
    s.counts.todo = activeTasks;
    for (int i = 0; i < activeTasks; ++i) s.activeTasks.push_back(task(std::to_string(i + 1)));
    return s;
}

// Texts the overlay sent through its two callbacks.
struct Sent {
    static std::vector<std::string>& actions() {
        static std::vector<std::string> v;
        return v;
    }
    static std::vector<std::string>& anchors() {
        static std::vector<std::string> v;
        return v;
    }
    // Copies the text, so the record outlives the caller's buffer; json must not be null.
    static void action(const char* json) { actions().emplace_back(json); }
    static void anchor(const char* json) { anchors().emplace_back(json); }
    static void reset() {
        actions().clear();
        anchors().clear();
    }
};

}  // namespace pb::macnative::testing
