/*
 * Follows a link from its arrival as an event to the page. An accepted URL is put in a queue and
 * announced to the main window by a script, the window is restored once for the event, and
 * `open_url_drain` hands over what is queued as a JSON array and empties it. The queue is reached
 * without the app handle, so the tests that check its content drain it first. The remaining tests
 * cover opening a note from the desktop widget, which checks the id before touching any window,
 * and commands with fixed answers.
 */
#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/run_events.hpp"

namespace pb {
namespace {

using testing::ShellTest;

TEST(DeepLink, AcceptanceRule) {
    struct Row {
        std::string text;
        bool ok;
    };
    // The scheme prefix is 13 bytes long, so the two padded rows are 2048 and 2049 bytes in total,
    // on either side of the limit. U+0085 and U+00A0 both start with the byte C2 but get different
    // answers, so the rule has to look at whole characters and not at single bytes.
    const Row rows[] = {
        {"plumeboard://", true},
        {"plumeboard:/", false},
        {"Plumeboard://note", false},
        {"plumeboard://" + std::string(2048 - 13, 'a'), true},
        {"plumeboard://" + std::string(2049 - 13, 'a'), false},
        {"plumeboard://note?id=a\tb", false},
        {"plumeboard://note?id=a\nb", false},
        {"plumeboard://note?id=a\x7f", false},
        {"plumeboard://note?id=a\xc2\x85", false},      // U+0085
        {"plumeboard://note?id=a\xe2\x80\xa8", false},  // U+2028
        {"plumeboard://note?id=a\xe2\x80\xa9", false},  // U+2029
        {"plumeboard://note?id=a\xc2\xa0", true},       // U+00A0
        {"plumeboard://note?title=\xed\x95\x9c\xea\xb8\x80", true},
        {"https://plumeboard.app/", false},
        // How the parser serialises plumeboard:/.//note: a path, no host.
        {"plumeboard:/.//note?id=y", false},
    };
    for (const auto& r : rows) EXPECT_EQ(is_app_deep_link(r.text), r.ok) << r.text;
}

TEST(DeepLink, ScriptsCarryTheUrlAsAJsonLiteral) {
    // The text holds one backslash and one quote. Each is escaped in the script, so the URL cannot
    // end the string literal it is placed in.
    EXPECT_EQ(*open_url_script("plumeboard://note?id=a\\b\"c"),
              "window.dispatchEvent(new "
              "CustomEvent('pb-open-url',{detail:{url:\"plumeboard://note?id=a\\\\b\\\"c\"}}))");
    EXPECT_FALSE(open_url_script("https://x/").has_value());
    const std::string wrapped = guard_script_for_app_origins("S();");
    EXPECT_EQ(wrapped,
              "if ((window.location.protocol === 'https:' && window.location.host === 'plumeboard.app') || "
              "(window.location.protocol === 'pbapp:' && window.location.host === 'localhost') || "
              "((window.location.protocol === 'http:' || window.location.protocol === 'https:') && "
              "window.location.host === 'pbapp.localhost')) {S();}");
}

TEST_F(ShellTest, OpenedUrlsAreQueuedAnnouncedAndDrained) {
    auto& app = start();
    (void)pending_open_urls().drain();
    backend.clear_records();
    shell::OpenedUrlsEvent e;
    // Sends one link more than the queue keeps. All 17 are announced, but the queue holds 16 and
    // drops the oldest, so the drain below starts at id 1.
    for (int i = 0; i < 17; ++i) e.urls.push_back("plumeboard://note?id=" + std::to_string(i));
    e.urls.push_back("https://not.a.deep.link/");
    app.run_event(e);

    int evals = 0, shows = 0;
    for (const auto& r : backend.records()) {
        // `rfind` with position 0 tests only for a prefix; the comparison adds 0 or 1.
        evals += r.rfind("{\"eval\":", 0) == 0;
        shows += r == R"({"window":"main","op":"show"})";
    }
    EXPECT_EQ(evals, 17);
    EXPECT_EQ(shows, 1) << "the main window is restored once per event";

    auto drained = bridge::open_url_drain();
    ASSERT_TRUE(drained.ok());
    std::string expected = "[";
    for (int i = 1; i < 17; ++i)
        expected += (i > 1 ? ",\"" : "\"") + std::string("plumeboard://note?id=") + std::to_string(i) + "\"";
    expected += "]";
    EXPECT_EQ(*drained, expected);
    // The first drain emptied the queue, so a second call gets an empty array and no link is
    // delivered twice.
    EXPECT_EQ(*bridge::open_url_drain(), "[]");
}

// A refused link still counts as a request to see the app. The first record has to be the show, so
// no move comes before it.
TEST_F(ShellTest, RefusedUrlsStillRestoreTheMainWindow) {
    auto& app = start();
    backend.clear_records();
    app.run_event(shell::OpenedUrlsEvent{{"https://x.example/"}});
    EXPECT_EQ(backend.records().front(), R"({"window":"main","op":"show"})");
    backend.clear_records();
    app.run_event(shell::ReopenEvent{true});
    EXPECT_EQ(backend.records().front(), R"({"window":"main","op":"show"})");
}

// The link is queued even though no window can be told about it, and it stays there through the
// ready and reopen events until it is drained.
TEST_F(ShellTest, WithoutAMainWindowALinkOnlyWaitsInTheQueue) {
    auto& app = start();
    (void)pending_open_urls().drain();
    ASSERT_TRUE(handle().window("main")->destroy().ok());
    backend.clear_records();
    app.run_event(shell::OpenedUrlsEvent{{"plumeboard://note?id=a"}});
    app.run_event(shell::ReadyEvent{});
    app.run_event(shell::ReopenEvent{false});
    EXPECT_TRUE(backend.records().empty()) << "nothing announced, restored or placed";
    EXPECT_EQ(*bridge::open_url_drain(), R"(["plumeboard://note?id=a"])");
}

TEST_F(ShellTest, DesktopWidgetOpenNote) {
    start();
    struct Row {
        std::string id;
        bool ok;
    };
    // An id has 1 to 64 characters from ASCII letters, digits, "_" and "-". The quote matters
    // most: the id is placed in a single-quoted script string, as the last check of the loop
    // shows.
    const Row rows[] = {
        {std::string(64, 'a'), true},  {"Ab_9-z", true}, {"", false},
        {std::string(65, 'a'), false}, {"a.b", false},   {"a b", false},
        {"\xc3\xa9", false},           {"a'b", false},
    };
    for (const auto& r : rows) {
        backend.clear_records();
        auto out = bridge::desktop_widget_open_note(handle(), r.id);
        EXPECT_EQ(out.ok(), r.ok) << r.id;
        if (!r.ok) {
            EXPECT_EQ(out.error(), "invalid note id");
            EXPECT_TRUE(backend.records().empty()) << "nothing restored for " << r.id;
            continue;
        }
        EXPECT_EQ(*out, "null");
        const auto records = backend.records();
        // Stops the test here if nothing was recorded, because `back()` on an empty vector is
        // undefined. The script is the last record, after the restore steps.
        ASSERT_FALSE(records.empty());
        EXPECT_NE(records.back().find("pb-open-note', { detail: { noteId: '" + r.id + "' } }"),
                  std::string::npos);
    }
}

TEST(InertCommands, FixedAnswers) {
    EXPECT_EQ(*bridge::request_push_permission(), "null");
    EXPECT_EQ(*bridge::live_activity_drain_events(), "[]");
    EXPECT_EQ(bridge::live_activity_refuse().error(),
              "Live Activities are available only in the iOS 16.1+ app");
}

}  // namespace
}  // namespace pb
