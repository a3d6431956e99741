/*
 * Drives the overlay's C entry points as a host would and checks, through a probe on the shared
 * controller, what arrived. Calls only queue work, so a test makes its calls, drains the scripted
 * main queue with run() and then reads the controller's state. The services and the controller
 * live for the whole program, which is why the fixture puts state, callbacks and screens back
 * around each test. The date label serves as the marker that tells which snapshot was accepted
 * last.
 */
#include "macnative/overlay/pb_mac_notch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "blob_controller_probe.hpp"
#include "core/main_queue.hpp"
#include "macnative/overlay/blob_controller.hpp"
#include "notch_fixtures.hpp"
#include "platform/appkit/headless/headless_screens.hpp"
#include "platform/appkit/headless/headless_windows.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace pb::macnative {
namespace {

using testing::Sent;

// The entry points reach the one shared controller, which binds to the
// services installed when it is first used: one set for the whole program.
struct Services {
    // Declared before the windows because they are constructed with a reference to it, and members
    // are initialised in declaration order.
    ManualMainQueue queue;
    appkit::headless::HeadlessScreens screens{{testing::builtInDisplay()}};
    appkit::headless::HeadlessWindows windows{queue};
};

// Builds and installs the set on the first call and returns the same one afterwards. It is never
// deleted, so the installed references stay valid until the program ends.
Services& services() {
    static auto* s = [] {
        auto* created = new Services();
        install_main_queue(created->queue);
        appkit::install_screen_system(created->screens);
        appkit::install_window_system(created->windows);
        foundation::install_user_defaults(std::make_shared<testing::MemoryDefaults>());
        return created;
    }();
    return *s;
}

// The label is pasted in without JSON escaping, so a quote or backslash in it would break the
// document. Raw bytes pass through unchanged, which the ill-formed UTF-8 test relies on.
std::string snapshotText(const std::string& dateLabel, std::int64_t version = 1) {
    return R"({"version":)" + std::to_string(version) +
           R"(,"sessionNonce":"s","generation":1,"asOf":1,"dayKey":"2026-12-16","dateLabel":")" + dateLabel +
           R"(","accentColor":"#112233","counts":{"todo":1,"inProgress":0,"retrying":0,"completed":0,"ended":0},)"
           R"("activeTasks":[{"noteId":"n","taskId":"t","text":"x","noteTitle":"y","state":"todo","statusLabel":"z"}],)"
           R"("completedTasks":[]})";
}

// The snapshot text padded with an unknown key to exactly `size` bytes.
std::string paddedSnapshot(std::size_t size) {
    std::string base = snapshotText("L");
    // Drops the closing brace so that another key can be appended; the return line puts it back.
    base.pop_back();
    const std::string head = R"(,"pad":")";
    // The 2 stands for the closing quote and brace. The size must exceed the unpadded text, since
    // the unsigned subtraction would otherwise wrap to a huge length.
    const std::size_t fill = size - base.size() - head.size() - 2;
    return base + head + std::string(fill, 'p') + "\"}";
}

// The head is 51 bytes and the tail 2, so a size of 1024 takes 971 bytes of padding. The opacity
// of 0.5 differs from the 1 set in SetUp, which shows whether the text was applied.
std::string paddedAppearance(std::size_t size) {
    const std::string head = R"({"edge":"left","screen":"any","opacity":0.5,"pad":")";
    return head + std::string(size - head.size() - 2, 'p') + "\"}";
}

// Here the padding is the title itself, not an unknown key: at 1024 bytes the title is 980
// characters long, after a head of 42 and before a tail of 2.
std::string paddedAttention(std::size_t size) {
    const std::string head = R"({"count":2,"newestId":"h2","newestTitle":")";
    return head + std::string(size - head.size() - 2, 'p') + "\"}";
}

class EntryPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before any entry point, because the shared controller binds to whatever
        // services are installed when it is first used.
        services();
        pb_mac_notch_bootstrap();
        pb_mac_notch_clear();
        pb_mac_notch_set_attention(R"({"count":0})");
        pb_mac_notch_set_appearance(R"({"edge":"left","screen":"any","opacity":1})");
        run();
        // Comes after the queue has drained, so that anything sent while the state was being reset
        // is dropped along with the previous test's records.
        Sent::reset();
    }
    void TearDown() override {
        pb_mac_notch_set_action_callback(nullptr);
        pb_mac_notch_set_anchor_callback(nullptr);
        // The version and screens belong to the shared services, so a test that changed them would
        // otherwise affect the next one.
        services().screens.set_operating_system_version({14, 0, 0});
        services().screens.set_screens({testing::builtInDisplay()});
        run();
    }
    static void run() { services().queue.run_until_idle(); }
    static PlumeboardBlobControllerProbe probe() {
        return PlumeboardBlobControllerProbe(*PlumeboardBlobController::shared());
    }
    static std::optional<std::string> dateLabel() {
        const auto& s = probe().snapshot();
        return s ? std::optional<std::string>(s->dateLabel) : std::nullopt;
    }
};

// Had the clear run before the update, the label would end as "A"; an empty result shows that the
// queue keeps call order.
TEST_F(EntryPointTest, EntriesOnlyQueueAndRunInCallOrder) {
    pb_mac_notch_update(snapshotText("A").c_str());
    EXPECT_EQ(dateLabel(), std::nullopt);  // nothing ran on the caller's turn
    pb_mac_notch_clear();
    run();
    EXPECT_EQ(dateLabel(), std::nullopt);
}

TEST_F(EntryPointTest, UpdateDropsNullOverlongUndecodableAndOtherVersions) {
    pb_mac_notch_update(snapshotText("kept").c_str());
    run();
    ASSERT_EQ(dateLabel(), "kept");
    const std::string over = paddedSnapshot(16385);
    // The cast gives the braced list a single element type, as a bare nullptr would make its
    // deduction fail. The last entry is valid JSON that lacks the other keys.
    for (const char* bad : {static_cast<const char*>(nullptr), over.c_str(), "not json", "{\"version\":1}"}) {
        pb_mac_notch_update(bad);
        run();
        EXPECT_EQ(dateLabel(), "kept");
    }
    // Differs from an accepted text only in its version and label, so the version alone causes the
    // drop.
    pb_mac_notch_update(snapshotText("two", 2).c_str());
    run();
    EXPECT_EQ(dateLabel(), "kept");
    // The limit is inclusive and leaves out the terminating null: 16384 bytes are taken, 16385 are
    // not.
    const std::string limit = paddedSnapshot(16384);
    ASSERT_EQ(limit.size(), 16384U);
    pb_mac_notch_update(limit.c_str());
    run();
    EXPECT_EQ(dateLabel(), "L");
}

TEST_F(EntryPointTest, IllFormedUtf8BecomesReplacementInsideStringsAndFailsOutside) {
    // The literal is split because "\xffb" would be read as one hex escape that swallows the b.
    pb_mac_notch_update(snapshotText("a\xff"
                                     "b")
                            .c_str());
    run();
    EXPECT_EQ(dateLabel(),
              "a\xEF\xBF\xBD"
              "b");
    std::string outside = snapshotText("c");
    // Index 1 is just after the opening brace, outside any string. Decoding fails there and the
    // earlier label stays.
    outside.insert(1, "\xff");
    pb_mac_notch_update(outside.c_str());
    run();
    EXPECT_EQ(dateLabel(),
              "a\xEF\xBF\xBD"
              "b");
}

TEST_F(EntryPointTest, TheCallersBufferMayGoRightAfterTheCall) {
    {
        auto buffer = std::make_unique<char[]>(4096);
        const std::string text = snapshotText("freed");
        std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
        pb_mac_notch_update(buffer.get());
        // The text is overwritten here and the buffer freed at the end of the block, both before
        // the queue runs. The label can only be right if the entry point copied the text during
        // the call.
        std::memset(buffer.get(), 'x', text.size());
    }
    run();
    EXPECT_EQ(dateLabel(), "freed");
}

TEST_F(EntryPointTest, AppearanceAndAttentionTakeAtMost1024Bytes) {
    pb_mac_notch_update(snapshotText("s").c_str());
    const std::string att1025 = paddedAttention(1025);
    pb_mac_notch_set_attention(att1025.c_str());
    run();
    // Still the 0 from SetUp: an overlong text is dropped whole, not cut to the limit.
    EXPECT_EQ(probe().attention().count(), 0);
    const std::string att1024 = paddedAttention(1024);
    pb_mac_notch_set_attention(att1024.c_str());
    run();
    EXPECT_EQ(probe().attention().count(), 2);
    EXPECT_TRUE(probe().machine().pinned());  // refreshed as the attention landed

    const std::string app1025 = paddedAppearance(1025);
    pb_mac_notch_set_appearance(app1025.c_str());
    run();
    EXPECT_EQ(probe().machine().appearance().opacity(), 1);
    const std::string app1024 = paddedAppearance(1024);
    pb_mac_notch_set_appearance(app1024.c_str());
    run();
    EXPECT_EQ(probe().machine().appearance().opacity(), 0.5);
    pb_mac_notch_set_appearance(nullptr);
    pb_mac_notch_set_attention(nullptr);
    // A count given as a string is not converted, so like the two nulls before it this leaves the
    // earlier count of 2.
    pb_mac_notch_set_attention("{\"count\":\"3\"}");
    run();
    EXPECT_EQ(probe().attention().count(), 2);
}

TEST_F(EntryPointTest, UpdateThenClearFromAnotherThreadLeavesTheOverlayEmpty) {
    std::thread other([] {
        pb_mac_notch_update(snapshotText("gone").c_str());
        pb_mac_notch_clear();
    });
    // Joining first ensures that both calls are queued before the drain starts.
    other.join();
    run();
    EXPECT_EQ(dateLabel(), std::nullopt);
}

TEST_F(EntryPointTest, ShowSummaryOpensWithASnapshotOnly) {
    pb_mac_notch_show_summary();
    run();
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::hidden);
    pb_mac_notch_update(snapshotText("s").c_str());
    // Queued behind the update without a drain between them, so the snapshot is already there when
    // the summary is asked for.
    pb_mac_notch_show_summary();
    run();
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::expanded);
}

// Asks from another thread while this one keeps the main queue going.
bool notchFromAnotherThread() {
    std::atomic<bool> done{false};
    bool answer = false;
    std::thread other([&] {
        answer = pb_mac_notch_has_physical_notch();
        done = true;
    });
    // Joining straight away would deadlock if the call waits for work on the main queue, so this
    // thread keeps serving it. The plain bool is safe to read because it is written before the
    // atomic flag is set.
    while (!done) {
        services().queue.run_pending();
        std::this_thread::yield();
    }
    other.join();
    return answer;
}

TEST_F(EntryPointTest, NotchTestReadsThePlatformScreens) {
    using appkit::headless::builtin_display_with_camera_housing;
    struct Case {
        const char* name;
        std::vector<appkit::headless::ScriptedScreen> screens;
        appkit::OsVersion version;
        bool expected;
    };
    // Each variant spoils one condition of a display that otherwise counts as having a notch: the
    // top inset, the width of one side area, or the presence of the other.
    auto noTop = builtin_display_with_camera_housing();
    noTop.safe_area.top = 0;
    auto narrow = builtin_display_with_camera_housing();
    narrow.auxiliary_top_right->width = 0;
    auto oneSide = builtin_display_with_camera_housing();
    oneSide.auxiliary_top_left.reset();
    const Case cases[] = {
        {"plain built-in", {testing::builtInDisplay()}, {14, 0, 0}, false},
        {"camera housing", {builtin_display_with_camera_housing()}, {14, 0, 0}, true},
        {"housing second",
         {testing::builtInDisplay(), builtin_display_with_camera_housing()},
         {12, 0, 0},
         true},
        {"system 11", {builtin_display_with_camera_housing()}, {11, 7, 0}, false},
        {"no safe top", {noTop}, {14, 0, 0}, false},
        {"empty area", {narrow}, {14, 0, 0}, false},
        {"one area", {oneSide}, {14, 0, 0}, false},
        {"no screens", {}, {14, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services().screens.set_operating_system_version(c.version);
        services().screens.set_screens(c.screens);
        const std::size_t asked = services().screens.newer_member_queries();
        EXPECT_EQ(pb_mac_notch_has_physical_notch(), c.expected);
        // Before 12.0.0 the newer screen members must not even be read, so the query count has to
        // stay where it was. The "housing second" case runs at exactly 12.0.0 and shows that this
        // version is included.
        if (c.version < appkit::OsVersion{12, 0, 0}) {
            EXPECT_EQ(services().screens.newer_member_queries(), asked);
        }
        EXPECT_EQ(notchFromAnotherThread(), c.expected);
    }
}

TEST_F(EntryPointTest, AnEmptiedActionSlotSendsNothing) {
    pb_mac_notch_set_action_callback(&Sent::action);
    pb_mac_notch_update(snapshotText("s").c_str());
    run();
    // No run() follows, so the check also shows that the action reaches the callback within the
    // call itself.
    probe().toggleItem(probe().snapshot()->activeTasks[0]);
    EXPECT_EQ(Sent::actions().size(), 1U);
    pb_mac_notch_set_action_callback(nullptr);
    probe().toggleItem(probe().snapshot()->activeTasks[0]);
    EXPECT_EQ(Sent::actions().size(), 1U);
    // The two slots are independent: the settings request still goes out through the anchor
    // callback while the action slot is empty.
    pb_mac_notch_set_anchor_callback(&Sent::anchor);
    probe().menuOpenSettings(appkit::MenuItem{});
    EXPECT_EQ(Sent::anchors().size(), 1U);
}

}  // namespace
}  // namespace pb::macnative
