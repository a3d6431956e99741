/*
 * Checks which commands each window may call from which page address, against the access table
 * that generate_app_context() builds. Hand-written rows fix the outcome for chosen calls, while
 * walks over the whole table catch a grant that nobody listed. The tests share one read-only table
 * through table(), so they can run in any order. Those that need only a yes or no go through
 * allowed(); those that look at the matching entries or the URL scope ask the table itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/access_table.hpp"
#include "config/app_context.hpp"
#include "config/app_origins.hpp"

namespace pb::config {
namespace {

// Built on the first call and then kept until the process ends; the object is never deleted, so no
// test can meet a destroyed table during static teardown.
const shell::AccessTable& table() {
    static const auto* t = new shell::AccessTable(generate_app_context().app.access);
    return *t;
}

// The same label is passed for both name arguments of check(), and the result is cut down to yes
// or no. Which entries matched is lost here, so tests that care call check() directly.
bool allowed(const std::string& command, const std::string& window, const std::string& page) {
    return table().check(command, window, window, page).has_value();
}

const std::string kOwn = std::string(kWebOrigin) + "/";  // local and matching the pattern
// Same origin with a query added: the matrix expects the query to cost the window none of its
// grants.
const std::string kOwnWidget = std::string(kWebOrigin) + "/?widget=calendar";
const std::string kAsset = std::string(kAssetScheme) + "://localhost/index.html";  // local only
const std::string kOther = "https://evil.example/";                                // neither
const std::string kPlainHttp = "http://" + std::string(kWebHost) + "/";            // neither
// The own host is only the beginning of this longer host name, so a comparison of prefixes instead
// of whole hosts would let it in.
const std::string kLookalike = "https://" + std::string(kWebHost) + ".evil.example/";

// Granted to "main" both locally and by a remote entry. WhatEachWindowMayCallExactly also uses
// this list as the base of main's complete remote set, so a command added here is expected there
// too.
const std::vector<std::string> kZoomAndNotch = {"get_app_zoom",
                                                "set_app_zoom",
                                                "unify_app_zoom",
                                                "mac_notch_capability",
                                                "mac_notch_begin_session",
                                                "mac_notch_set_snapshot",
                                                "mac_notch_clear",
                                                "mac_notch_set_appearance",
                                                "mac_notch_set_attention"};
// Granted to "main" by local entries alone. The calls still pass on kOwn, because that address
// counts as local as well as matching the remote pattern.
const std::vector<std::string> kNative = {"request_push_permission", "desktop_location",
                                          "desktop_notify",          "desktop_notify_permission",
                                          "open_url_drain",          "widget_capability",
                                          "widget_set_snapshot",     "widget_clear_snapshot",
                                          "live_activity_start",     "live_activity_update",
                                          "live_activity_end",       "live_activity_reconcile",
                                          "live_activity_recover",   "live_activity_drain_events"};
// Granted to "widget" by remote entries alone, which is why the matrix refuses them on kAsset even
// in that window.
const std::vector<std::string> kDesktopWidget = {"desktop_widget_open_note", "desktop_widget_set_enabled"};

// One expected outcome for a whole command group. The pointers refer to the constants above, which
// outlive every test.
struct Cell {
    const std::vector<std::string>* commands;
    const char* window;
    const std::string* page;
    bool allowed;
};

// Command group x window x page address -> outcome.
TEST(AccessTable, OwnCommandMatrix) {
    // The first row stands for nine checks, one for each zoom and notch command. "Main" with a
    // capital letter is refused because window labels must match in case.
    const Cell cells[] = {
        {&kZoomAndNotch, "main", &kOwn, true},
        {&kZoomAndNotch, "main", &kAsset, true},
        {&kZoomAndNotch, "main", &kOther, false},
        {&kZoomAndNotch, "main", &kPlainHttp, false},
        {&kZoomAndNotch, "main", &kLookalike, false},
        {&kZoomAndNotch, "widget", &kOwnWidget, false},
        {&kZoomAndNotch, "widget", &kAsset, false},
        {&kZoomAndNotch, "Main", &kOwn, false},
        {&kNative, "main", &kOwn, true},
        {&kNative, "main", &kAsset, true},
        {&kNative, "main", &kOther, false},
        {&kNative, "main", &kPlainHttp, false},
        {&kNative, "widget", &kOwnWidget, false},
        {&kNative, "widget", &kAsset, false},
        {&kDesktopWidget, "main", &kOwn, false},
        {&kDesktopWidget, "main", &kAsset, false},
        {&kDesktopWidget, "widget", &kOwnWidget, true},
        {&kDesktopWidget, "widget", &kOwn, true},
        {&kDesktopWidget, "widget", &kAsset, false},
        {&kDesktopWidget, "widget", &kOther, false},
        {&kDesktopWidget, "widget", &kPlainHttp, false},
    };
    for (const auto& cell : cells)
        for (const auto& command : *cell.commands)
            EXPECT_EQ(allowed(command, cell.window, *cell.page), cell.allowed)
                << command << " from " << cell.window << " on " << *cell.page;
}

// Every key of the table, framework operations included.
std::vector<std::string> all_keys() {
    // Taken from the table itself, so a newly granted key is covered by the walks below without
    // editing a list.
    std::vector<std::string> keys;
    for (const auto& [key, entries] : table().commands) keys.push_back(key);
    return keys;
}

// Six refusals are expected for each key: three foreign pages times two windows. An empty table
// would pass this test too; the exact sets and counts below rule that out.
TEST(AccessTable, PagesOffTheOriginGetNothing) {
    for (const auto& key : all_keys())
        for (const auto* page : {&kOther, &kPlainHttp, &kLookalike})
            for (const char* window : {"main", "widget"})
                EXPECT_FALSE(allowed(key, window, *page)) << key << " from " << window << " on " << *page;
}

TEST(AccessTable, WhatEachWindowMayCallExactly) {
    std::set<std::string> widget, main_remote;
    for (const auto& [key, entries] : table().commands)
        for (const auto& e : entries) {
            // Stops the test here, since windows[0] is read next and needs an element. With one
            // label per entry, that label alone decides which set the key belongs to.
            ASSERT_EQ(e.windows.size(), 1u) << key;
            EXPECT_TRUE(e.webviews.empty()) << key;
            if (e.windows[0] == "widget") {
                // The calendar window has no local grants at all, so an asset page shown in it
                // gets nothing.
                EXPECT_EQ(e.origin, shell::AccessEntry::Origin::Remote) << key;
                widget.insert(key);
            } else if (e.origin == shell::AccessEntry::Origin::Remote) {
                main_remote.insert(key);
            }
        }
    EXPECT_EQ(widget, (std::set<std::string>{"desktop_widget_open_note", "desktop_widget_set_enabled",
                                             "window.start_dragging"}));
    // Only listening and its undoing are open to main's remote grant. event.emit is missing on
    // purpose of the comparison: it is granted locally, and a remote entry for it would fail here.
    std::set<std::string> expected_main_remote(kZoomAndNotch.begin(), kZoomAndNotch.end());
    expected_main_remote.insert({"event.listen", "event.unlisten"});
    EXPECT_EQ(main_remote, expected_main_remote);

    // The program's own keys are exactly the dispatcher's commands.
    std::set<std::string> own;
    // A dot separates module and operation in framework keys, as in "window.inner_size"; the
    // program's own commands have none.
    for (const auto& key : all_keys())
        if (key.find('.') == std::string::npos) own.insert(key);
    const auto commands = own_commands();
    // Comparing whole sets works in both directions: a granted name absent from own_commands()
    // fails, and so does a command without a grant.
    EXPECT_EQ(own, std::set<std::string>(commands.begin(), commands.end()));
}

TEST(AccessTable, FrameworkOperations) {
    struct Row {
        const char* key;
        const char* window;
        const std::string* page;
        bool allowed;
    };
    // The rows with altered names show that keys are compared whole: a changed case, a trailing
    // space, a mere prefix or an empty name finds no grant.
    const Row rows[] = {
        {"event.listen", "main", &kOwn, true},
        {"event.listen", "main", &kAsset, true},
        {"event.unlisten", "main", &kOwn, true},
        {"event.listen", "main", &kOther, false},
        {"event.listen", "widget", &kOwnWidget, false},
        {"event.emit", "main", &kAsset, true},
        {"notification.notify", "main", &kOwn, true},
        {"notification.notify", "widget", &kOwnWidget, false},
        {"opener.open_url", "main", &kOwn, true},
        {"opener.open_url", "widget", &kOwnWidget, false},
        {"opener.open_path", "main", &kOwn, false},
        {"opener.reveal_item_in_dir", "main", &kOwn, false},
        {"window.start_dragging", "widget", &kOwnWidget, true},
        {"window.start_dragging", "widget", &kOther, false},
        {"window.start_dragging", "main", &kOwn, false},
        {"window.inner_size", "main", &kOwn, true},
        {"window.inner_size", "widget", &kOwnWidget, false},
        {"window.toggle_maximize", "main", &kOwn, true},
        {"window.hide", "main", &kOwn, false},
        {"window.close", "main", &kOwn, false},
        {"window.set_position", "main", &kOwn, false},
        {"window.set_size", "main", &kOwn, false},
        {"webview.toggle_devtools", "main", &kOwn, true},
        {"webview.navigate", "main", &kOwn, false},
        {"dialog.message", "main", &kOwn, false},
        {"dialog.ask", "widget", &kOwnWidget, false},
        {"updater.check", "main", &kOwn, false},
        {"updater.download_and_install", "main", &kOwn, false},
        // Names that no grant holds: refused as not allowed, whatever the page.
        {"Get_App_Zoom", "main", &kOwn, false},
        {"get_app_zoom ", "main", &kOwn, false},
        {"mac_notch", "main", &kOwn, false},
        {"", "main", &kOwn, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(allowed(r.key, r.window, *r.page), r.allowed)
            << r.key << " from " << r.window << " on " << *r.page;
}

TEST(AccessTable, GrantedOperationCounts) {
    // Counts local entries, not distinct keys, so a second local entry for one operation would
    // raise its module's number. "window.inner_size" adds one under "window";
    // "window.start_dragging" adds nothing, being granted remotely only.
    std::map<std::string, int> per_module;
    for (const auto& [key, entries] : table().commands) {
        const auto dot = key.find('.');
        if (dot == std::string::npos) continue;
        for (const auto& e : entries)
            if (e.origin == shell::AccessEntry::Origin::Local) ++per_module[key.substr(0, dot)];
    }
    // The map has to be complete, because a granted module that is not listed here also breaks the
    // equality.
    const std::map<std::string, int> expected = {
        {"app", 8},  {"event", 4},    {"image", 5}, {"menu", 22},   {"notification", 16}, {"opener", 1},
        {"path", 8}, {"resource", 1}, {"tray", 12}, {"webview", 4}, {"window", 28}};
    EXPECT_EQ(per_module, expected);
}

TEST(AccessTable, OnlyOpeningAUrlCarriesTheScope) {
    for (const auto& [key, entries] : table().commands)
        for (const auto& e : entries) EXPECT_EQ(e.scope.has_value(), key == "opener.open_url") << key;
    // The call is allowed without looking at the address to be opened; the entry only carries the
    // number of the scope that judges it, which the next test looks up.
    auto entries = table().check("opener.open_url", "main", "main", kOwn);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().scope, std::optional<std::size_t>{1});
}

TEST(AccessTable, UrlScopeOfOpeningAUrl) {
    const shell::UrlScope* scope = table().scope(1);
    ASSERT_NE(scope, nullptr);
    struct Row {
        std::string url;
        bool allowed;
    };
    // The scheme decides: https passes for foreign hosts as well as the own one, and mailto
    // passes, while plain http and the program's own plumeboard scheme are refused.
    const Row rows[] = {
        {"https://example.org/", true},
        {"https://example.org/a/b?c#d", true},
        {std::string(kWebOrigin) + "/p/x", true},
        {"mailto:someone@example.org", true},
        {"http://example.org/", false},
        {"tel:+821012345678", false},
        {"file:///etc/passwd", false},
        {"plumeboard://note?id=a", false},
        {"ftp://example.org/", false},
    };
    for (const auto& r : rows) EXPECT_EQ(scope->allows(r.url), r.allowed) << r.url;
}

TEST(AccessTable, EntryOrderAndOrigins) {
    // A remote grant keeps one pattern entry; main-local adds a local one.
    auto entries = table().check("get_app_zoom", "main", "main", kOwn);
    // On kOwn the local and the remote entry both match, giving two; on kAsset the remote pattern
    // does not, which leaves the local one.
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 2u);
    entries = table().check("get_app_zoom", "main", "main", kAsset);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().origin, shell::AccessEntry::Origin::Local);
}

}  // namespace
}  // namespace pb::config
