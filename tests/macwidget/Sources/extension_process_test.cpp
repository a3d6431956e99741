// plumeboard-widgets as a program: the host's commands against a storage
// root, and a snapshot stored by plumeboard-desktop's headless driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "macwidget/Sources/widget_process.hpp"

namespace pb::macwidget {
namespace {

using testing::kWidgets;
using testing::Output;
using testing::runProgram;
using testing::storeThroughDesktop;
using testing::TempHome;

constexpr const char* kNoon = "1789009200";  // 2026-09-10 12:00 in Seoul

TEST(ExtensionProcess, ListsTheFiveWidgetsInBundleOrder) {
    TempHome home;
    // Each command runs as a separate process with home.root as its storage root, so these tests
    // see only exit codes, printed text and files.
    auto r = runProgram(home.root, kWidgets + " list");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> kinds;
    std::size_t at = 0;
    // Each round moves past the prefix it found and then reads up to the next quote, so the full
    // kind ending in widget.timetable yields "timetable". Moving on first is what makes the loop
    // end.
    while ((at = r.out.find("\"kind\":\"app.plumeboard.desktop.widget.", at)) != std::string::npos) {
        at += std::string("\"kind\":\"app.plumeboard.desktop.widget.").size();
        kinds.push_back(r.out.substr(at, r.out.find('"', at) - at));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"timetable", "dashboard", "calendar", "todaynote", "agenda"}));
}

TEST(ExtensionProcess, WithoutASnapshotTheAppMustBeOpened) {
    TempHome home;
    auto snapshot = runProgram(home.root, kWidgets + " snapshot --now " + kNoon);
    EXPECT_EQ(snapshot.code, 0) << snapshot.err;
    EXPECT_EQ(snapshot.out, "{\"snapshot\":null}\n");
    // Without a --family option the agenda answers as systemMedium, the first of its families,
    // since it has no small one. The reload time is 1789009200 + 900 = 1789010100.
    auto r = runProgram(home.root, kWidgets + " timeline --kind agenda --now " + kNoon);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        R"({"kind":"app.plumeboard.desktop.widget.agenda","family":"systemMedium","entries":[)"
        R"({"date":1789009200.0,"content":"needsApp","redacted":false}],"reload":{"policy":"after","date":1789010100.0}})"
        "\n");
}

TEST(ExtensionProcess, ReadsTheDefaultsCopyAndRenders) {
    TempHome home;
    // The text under the defaults key of the plain group's suite, as the
    // desktop program's store keeps it.
    home.install(0, {{"en-US"}, "en-US"});
    // The value goes into the suite of the plain group and no snapshot file is written, so the
    // program can find it only through the defaults. The source field checked below proves that
    // this path was taken.
    auto suite = home.defaults->suite(app_identity::app_group_id);
    ASSERT_TRUE(suite);
    ASSERT_TRUE(suite
                    ->set_string("pb.timetableWidget.v1",
                                 R"({"version":1,"generatedAtMs":1789000000000,"dayKey":"2026-09-10",)"
                                 R"("deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})")
                    .ok());
    // From here on the work is done by child processes, which know the stored text only through
    // the storage under home.root, so the environment installed in this process is taken down.
    TempHome::uninstall();
    auto snapshot = runProgram(home.root, kWidgets + " snapshot --now " + kNoon);
    EXPECT_EQ(snapshot.code, 0) << snapshot.err;
    EXPECT_NE(snapshot.out.find(R"("source":"defaults:group.app.plumeboard.desktop")"), std::string::npos)
        << snapshot.out;
    EXPECT_NE(snapshot.out.find(R"("stale":false)"), std::string::npos) << snapshot.out;

    auto png = home.root / "calendar.png";
    auto dump = home.root / "calendar.json";
    // The paths stand in single quotes so that a temporary folder with a space in its name still
    // arrives as one argument.
    auto r =
        runProgram(home.root, kWidgets + " render --kind calendar --family large --scheme dark --now " +
                                  kNoon + " --out '" + png.string() + "' --dump '" + dump.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    // The stored copy has no calendar section, so the calendar asks for the app.
    EXPECT_NE(r.out.find(R"("content":"needsApp")"), std::string::npos);
    auto bytes = files::read_file(png);
    ASSERT_TRUE(bytes.ok());
    // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    auto tree = files::read_file(dump);
    ASSERT_TRUE(tree.ok());
    // The dark backdrop fills the 364x382 large widget.
    EXPECT_NE(tree->find(R"("frame":[0.0,0.0,364.0,382.0])"), std::string::npos);
    EXPECT_NE(tree->find("#18181bff"), std::string::npos);
}

// The desktop program stores the snapshot; the extension finds it current.
TEST(ExtensionProcess, FindsWhatTheDesktopProgramStored) {
    TempHome home;
    // The block list is present but empty. The timetable must still report a day and must not ask
    // for the app.
    const std::string snapshot =
        R"({"version":1,"generatedAtMs":1789000000000,"dayKey":"2026-09-10","timezone":"Asia/Seoul",)"
        R"("blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})";
    // An ASSERT inside the helper would leave only the helper. The wrapper ends the test too, so
    // the checks below never run against a home where storing failed.
    ASSERT_NO_FATAL_FAILURE(storeThroughDesktop(home.root, {snapshot}));
    auto r = runProgram(home.root, kWidgets + " snapshot --now " + kNoon);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("source":"file:PB4DESK7Q2.group.app.plumeboard.desktop")"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(R"("generatedAtMs":1789000000000)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("stale":false)"), std::string::npos) << r.out;
    auto timeline = runProgram(home.root, kWidgets + " timeline --kind timetable --now " + kNoon);
    EXPECT_EQ(timeline.code, 0) << timeline.err;
    EXPECT_NE(timeline.out.find(R"("content":"day")"), std::string::npos) << timeline.out;
}

// ---- the calendar widget from a month the desktop program stored ----------------

// One node of a render dump, in tree order, without its children.
struct DumpNode {
    std::string kind;
    // In the order x, y, width, height, in points. The helpers below compare entries 2 and 3 to
    // find squares and use entry 1 to tell rows apart.
    std::array<double, 4> frame{};
    // The transparent comparator lets attribute() look up a string_view without building a string
    // first.
    std::map<std::string, std::string, std::less<>> attributes;

    // A missing attribute reads as an empty string, so a caller cannot tell it from one that is
    // present and empty.
    std::string attribute(std::string_view name) const {
        auto it = attributes.find(name);
        return it == attributes.end() ? std::string() : it->second;
    }
};

// Appends a node before its children, which gives the order of the tree as written. dumpDiscs
// depends on it: the first child of a node is the next element of the list. Kind and frame are
// required in every node, while attributes and children may be absent.
void flattenInto(const json::Element& element, std::vector<DumpNode>& out) {
    DumpNode node;
    node.kind = std::string(std::string_view(element["kind"].get_string().value()));
    std::size_t i = 0;
    const json::Array frame = element["frame"].get_array().value();
    // The remainder keeps the index inside the four slots even if a dump carried a longer frame.
    for (auto value : frame) node.frame[i++ % 4] = value.get_double().value();
    json::Object attributes;
    // get returns an error code, so the negation means success. A node without attributes keeps an
    // empty map and is still listed.
    if (!element["attributes"].get(attributes))
        for (auto field : attributes)
            node.attributes.emplace(std::string(field.key),
                                    std::string(std::string_view(field.value.get_string().value())));
    out.push_back(std::move(node));
    json::Array children;
    if (!element["children"].get(children))
        for (auto child : children) flattenInto(child, out);
}

// Text that does not parse records a failure and gives an empty list. EXPECT is used because an
// ASSERT cannot return from a function that has a result.
std::vector<DumpNode> flatten(const std::string& text) {
    auto document = json::Document::parse(text);
    EXPECT_TRUE(document.ok());
    std::vector<DumpNode> out;
    if (document.ok()) flattenInto(document->root(), out);
    return out;
}

// Selects by kind and, if a name is given, by the exact value of that attribute, keeping tree
// order. The result points into the list passed in, so that list must outlive it and must not grow
// meanwhile. Do not pass a temporary and keep the pointers.
std::vector<const DumpNode*> nodes(const std::vector<DumpNode>& all, std::string_view kind,
                                   std::string_view name = {}, std::string_view value = {}) {
    std::vector<const DumpNode*> out;
    for (const auto& node : all)
        if (node.kind == kind && (name.empty() || node.attribute(name) == value)) out.push_back(&node);
    return out;
}

// Copies the strings, so unlike nodes() it may be called on a temporary list, as the tests do with
// a fresh render.
std::vector<std::string> dumpTexts(const std::vector<DumpNode>& all) {
    std::vector<std::string> out;
    for (const auto* node : nodes(all, "Text")) out.push_back(node->attribute("text"));
    return out;
}

// The disc squares: fixed frames as wide as high, side above 10.
std::vector<const DumpNode*> dumpDiscs(const std::vector<DumpNode>& all) {
    std::vector<const DumpNode*> out;
    // Comparing i + 1 with the size keeps the look-ahead in bounds and also handles an empty list,
    // where size() - 1 would wrap around. A node that follows a frame directly is its first child
    // if it has one.
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i].kind == "frame" && all[i + 1].kind == "ZStack" && all[i].frame[2] == all[i].frame[3])
            out.push_back(&all[i]);
    return out;
}

// Matches a whole text, so looking for "6" is not satisfied by "16" or "26".
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The numbers behind the expected texts, with the 22nd as today: the 10th has one open item and is
// past, giving 1 overdue. The 22nd, 25th and 29th have 3 + 2 + 1 = 6 still due. The 4th and 16th
// have only finished items. The month starts on a Tuesday, written as 2 with Sunday as 0, so two
// blank cells and 30 days make 32 cells in five rows.
const std::string kCalendarSection =
    R"("calendar":{"monthKey":"2026-09","firstWeekday":2,"daysInMonth":30,)"
    R"("deepLink":"plumeboard://calendar?view=calendar&day=2026-09-22","days":[)"
    R"({"day":"2026-09-04","open":0,"done":2},{"day":"2026-09-10","open":1,"done":0},)"
    R"({"day":"2026-09-16","open":0,"done":1},{"day":"2026-09-22","open":3,"done":1},)"
    R"({"day":"2026-09-25","open":2,"done":0},{"day":"2026-09-29","open":1,"done":0}]})";

// The default time is 09:00 in Seoul on the 22nd, one hour before the default clock of
// renderCalendar. Tests that store a second snapshot pass 1790035260000, sixty seconds later, so
// that it is the newer one.
std::string monthSnapshot(const std::string& locale, long long generatedAtMs = 1790035200000) {
    return R"({"version":1,"dayKey":"2026-09-22","timezone":"Asia/Seoul","generatedAtMs":)" +
           std::to_string(generatedAtMs) + R"(,"locale":")" + locale +
           R"(","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22",)" +
           kCalendarSection + "}";
}

// Goes in front of a command, hence the trailing space. The reload time depends on local midnight,
// so the zone is fixed and not taken from the machine that runs the tests.
const std::string kSeoul = "env TZ=Asia/Seoul ";

// Every call works on the same home, so a second call comes on top of what the first one stored.
void storeWithDesktop(const TempHome& home, const std::string& snapshot) {
    storeThroughDesktop(home.root, {snapshot});
}

// The zone is a whole command prefix such as kSeoul, with its trailing space, and not a bare zone
// name. No family is passed, so the calendar answers as systemSmall.
std::string timelineAt(const TempHome& home, const std::string& now, const std::string& zone = kSeoul) {
    auto r = runProgram(home.root, zone + kWidgets + " timeline --kind calendar --now " + now);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

// Runs one render, checks the exit code and the image, and returns the flattened dump. The locale
// is the language of the device, not of the snapshot. The file names leave out the clock, so a
// second render of the same family, scheme and locale in one home overwrites the first.
std::vector<DumpNode> renderCalendar(const TempHome& home, const std::string& family,
                                     const std::string& scheme, const std::string& locale,
                                     const std::string& now = "1790038800") {
    auto png = home.root / ("calendar-" + family + "-" + scheme + "-" + locale + ".png");
    auto dump = home.root / ("calendar-" + family + "-" + scheme + "-" + locale + ".json");
    auto r = runProgram(home.root, kSeoul + kWidgets + " render --kind calendar --family " + family +
                                       " --scheme " + scheme + " --locale " + locale + " --now " + now +
                                       " --out '" + png.string() + "' --dump '" + dump.string() + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    auto bytes = files::read_file(png);
    EXPECT_TRUE(bytes.ok() && bytes->substr(1, 3) == "PNG");
    auto tree = files::read_file(dump);
    // A missing dump gives an empty list, and the size checks of the callers then fail.
    if (!tree.ok()) return {};
    return flatten(*tree);
}

// What every render of the stored month shows, whatever the family.
void expectMonthWidget(const std::vector<DumpNode>& all, const std::string& scheme) {
    auto urls = nodes(all, "widgetURL");
    // This ends only the helper when it fails, so the caller goes on to its family checks. It also
    // keeps urls[0] from being read when there is no such node.
    ASSERT_EQ(urls.size(), 1u);
    // The link comes from the calendar section (view=calendar) and not from the top level of the
    // snapshot, which holds view=timegrid.
    EXPECT_EQ(urls[0]->attribute("url"), "plumeboard://calendar?view=calendar&day=2026-09-22");
    EXPECT_FALSE(nodes(all, "Color", "color", scheme == "dark" ? "#18181bff" : "#f6f5f3ff").empty());
}

// The flag names the language of the stored snapshot. The device language of the render may be the
// other one, and these texts must not change with it.
void expectSmall(const std::vector<DumpNode>& all, bool korean) {
    auto texts = dumpTexts(all);
    EXPECT_TRUE(contains(texts, korean ? "9월" : "September"));
    EXPECT_TRUE(contains(texts, korean ? "지남 1" : "1 overdue"));
    EXPECT_TRUE(contains(texts, "6"));
    EXPECT_TRUE(contains(texts, korean ? "이번 달 마감" : "Due this month"));
    // English repeats S and T, so the initials are compared as one ordered list. Looking for
    // single letters would not notice a missing or misplaced day.
    const std::vector<std::string> initials =
        korean ? std::vector<std::string>{"일", "월", "화", "수", "목", "금", "토"}
               : std::vector<std::string>{"S", "M", "T", "W", "T", "F", "S"};
    std::vector<std::string> titles;
    // The font is the only thing that separates the weekday initials from the other texts of the
    // layout. A change of that font in the widget empties this list.
    for (const auto* node : nodes(all, "Text"))
        if (node->attribute("font") == "system 9 semibold") titles.push_back(node->attribute("text"));
    EXPECT_EQ(titles, initials);
    auto discs = dumpDiscs(all);
    ASSERT_EQ(discs.size(), 7u);
    // Discs of 22 at most, and no wider than a seventh of the 142-point row.
    for (const auto* disc : discs) EXPECT_DOUBLE_EQ(disc->frame[2], 142.0 / 7);
    // The small layout shows the week of the 22nd, a Tuesday, which runs from Sunday the 20th to
    // Saturday the 26th.
    for (int day = 20; day <= 26; ++day) EXPECT_TRUE(contains(texts, std::to_string(day))) << day;
    auto rings = nodes(all, "Circle", "strokeBorder", "#199198ff");
    ASSERT_EQ(rings.size(), 1u);
    // Index 2 is the third disc of the week (20, 21, 22), so the one ring must lie exactly on
    // today.
    EXPECT_EQ(rings[0]->frame, discs[2]->frame);
}

void expectGrid(const std::vector<DumpNode>& all, bool korean, bool compact, double maxSide) {
    auto readers = nodes(all, "GeometryReader");
    ASSERT_EQ(readers.size(), 1u);
    const double height = readers[0]->frame[3];
    const double spacing = compact ? 1 : 2;
    // Repeats the layout arithmetic for five rows: take 11 and five gaps from the height, divide
    // by five, subtract 5, then keep the result between 11 and maxSide. A height of 200 with gaps
    // of 2 gives 179 / 5 - 5 = 30.8, which is capped at 28. A height of 120 with gaps of 1 gives
    // 104 / 5 - 5 = 15.8 and is used as it is.
    const double side = std::max(std::min((height - 11 - spacing * 5) / 5 - 5, maxSide), 11.0);
    EXPECT_LE(side, maxSide);
    auto discs = dumpDiscs(all);
    // One disc for each day of September. The two blank cells before the 1st must not produce any.
    ASSERT_EQ(discs.size(), 30u);
    std::set<double> rows;
    for (const auto* disc : discs) {
        EXPECT_NEAR(disc->frame[2], side, 1e-6);
        // Discs of one row share their y value, so the set ends up with one entry for each row.
        rows.insert(disc->frame[1]);
    }
    EXPECT_EQ(rows.size(), 5u);
    // Circles inside the grid (the large list draws dots of its own).
    auto inGrid = [&](std::string_view paint, std::string_view color) {
        std::size_t n = 0;
        // The range takes in the top edge and leaves out the bottom one, and it looks at y only.
        // That is enough because the list of the large layout lies below the grid.
        for (const auto* node : nodes(all, "Circle", paint, color))
            if (node->frame[1] >= readers[0]->frame[1] && node->frame[1] < readers[0]->frame[1] + height) ++n;
        return n;
    };
    // The 10th: the overdue disc with a white number and one overdue dot.
    EXPECT_EQ(inGrid("fill", "#d82425ff"), 2u);
    // In the large English layout the list also has a text "10". The grid comes earlier in the
    // tree, so the first match is the number in the grid.
    EXPECT_EQ(nodes(all, "Text", "text", "10").at(0)->attribute("color"), "#ffffffff");
    // The 22nd: today's ring and three today dots.
    EXPECT_EQ(inGrid("strokeBorder", "#199198ff"), 1u);
    // One dot for each of the three open items of that day.
    EXPECT_EQ(inGrid("fill", "#199198ff"), 3u);
    // The 4th and 16th are all done.
    EXPECT_EQ(nodes(all, "Image", "color", "#647a46ff").size(), 2u);
    // The line above counts images by colour and this one by symbol. Together they show that the
    // two finished days carry the check mark and that no other day does.
    EXPECT_EQ(nodes(all, "Image", "name", "checkmark").size(), 2u);
    // Days without an entry in the snapshot must have a link as well. The number is padded to two
    // digits to match the day keys, and the text of 50 characters fits the buffer. The check asks
    // for at least one link, since the large layout adds a second for its listed days.
    for (int day = 1; day <= 30; ++day) {
        char url[64];
        std::snprintf(url, sizeof url, "plumeboard://calendar?view=calendar&day=2026-09-%02d", day);
        EXPECT_FALSE(nodes(all, "Link", "url", url).empty()) << url;
    }
    EXPECT_EQ(
        nodes(all, "accessibility", "label",
              korean ? "9월 마감 달력, 남은 마감 6개, 지남 1개" : "September deadlines, 6 due, 1 overdue")
            .size(),
        1u);
}

void expectMedium(const std::vector<DumpNode>& all, bool korean) {
    auto texts = dumpTexts(all);
    EXPECT_TRUE(contains(texts, korean ? "2026년 9월" : "September 2026"));
    EXPECT_TRUE(contains(texts, korean ? "지남 1" : "1 overdue"));
    EXPECT_TRUE(contains(texts, korean ? "마감 6" : "6 due"));
    // Compact means gaps of 1 between the rows, against 2 in the large layout. The cap of 28 is
    // the same for both.
    expectGrid(all, korean, true, 28);
}

void expectLarge(const std::vector<DumpNode>& all, bool korean) {
    expectGrid(all, korean, false, 28);
    // The grid may take at most 200 points of the large widget, which leaves the rest of the
    // height for the list below it.
    EXPECT_LE(nodes(all, "GeometryReader").at(0)->frame[3], 200);
    auto texts = dumpTexts(all);
    auto title = std::find(texts.begin(), texts.end(), korean ? "다가오는 마감" : "Coming up");
    ASSERT_NE(title, texts.end());
    // Takes every text after the title up to the end of the tree. The comparison therefore also
    // fails if anything is drawn after the list or if an extra day appears.
    std::vector<std::string> rows(title + 1, texts.end());
    // Each day gives a pair of texts, in date order with the overdue day first. Today is labelled
    // as such and not with its count of 3, and the finished 4th and 16th are left out.
    const std::vector<std::string> expected =
        korean
            ? std::vector<std::string>{"10일", "지남 1", "22일", "오늘", "25일", "마감 2", "29일", "마감 1"}
            : std::vector<std::string>{"10", "1 overdue", "22", "Today", "25", "2 due", "29", "1 due"};
    EXPECT_EQ(rows, expected);
    // Each row links to its day, beside the grid's own link.
    for (const char* day : {"10", "22", "25", "29"})
        EXPECT_EQ(
            nodes(all, "Link", "url", std::string("plumeboard://calendar?view=calendar&day=2026-09-") + day)
                .size(),
            2u)
            << day;
}

TEST(ExtensionProcess, CalendarTimelineOfAStoredMonth) {
    TempHome home;
    storeWithDesktop(home, monthSnapshot("en"));

    // The clock is 10:00 in Seoul, so half an hour later, 1790038800 + 1800 = 1790040600, is well
    // before midnight and applies as it stands.
    EXPECT_EQ(
        timelineAt(home, "1790038800"),
        R"({"kind":"app.plumeboard.desktop.widget.calendar","family":"systemSmall","entries":[)"
        R"({"date":1790038800.0,"content":"summary","redacted":false}],"reload":{"policy":"after","date":1790040600.0}})"
        "\n");
    auto receipt = files::read_file(home.group(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) /
                                    "widget-render-v1.json");
    ASSERT_TRUE(receipt.ok());
    EXPECT_EQ(*receipt,
              R"({"kind":"app.plumeboard.desktop.widget.calendar","at":1790038800000,"loaded":true})");
    // At 23:45 the half hour would end at 00:15, so the reload moves forward to midnight,
    // 1790089200.
    EXPECT_NE(timelineAt(home, "1790088300").find(R"("reload":{"policy":"after","date":1790089200.0})"),
              std::string::npos);

    // A day later the badge replaces the counts of the header and the small
    // layout's overdue text.
    for (bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "ko" : "en");
        // The second round stores a Korean snapshot over the English one, and the badge must
        // change with it, although the device languages passed below stay the same.
        if (korean) storeWithDesktop(home, monthSnapshot("ko", 1790035260000));
        const std::string badge = korean ? "9/22 기준" : "as of 9/22";
        // 10:00 on the 23rd. The snapshot is then 25 hours old, under the limit of 36, so it
        // counts as old only because its day has passed.
        auto small = dumpTexts(renderCalendar(home, "small", "light", "en", "1790125200"));
        EXPECT_TRUE(contains(small, badge));
        EXPECT_FALSE(contains(small, korean ? "지남 1" : "1 overdue"));
        // The count of items due stays in the small layout, while the medium header drops both of
        // its counts and keeps only the month.
        EXPECT_TRUE(contains(small, "6"));
        auto medium = dumpTexts(renderCalendar(home, "medium", "dark", "ko", "1790125200"));
        EXPECT_TRUE(contains(medium, badge));
        EXPECT_FALSE(contains(medium, korean ? "지남 1" : "1 overdue"));
        EXPECT_FALSE(contains(medium, korean ? "마감 6" : "6 due"));
        EXPECT_TRUE(contains(medium, korean ? "2026년 9월" : "September 2026"));
    }
}

// Each family in both schemes and under both device languages; the contents
// follow the snapshot's language, whatever the device's.
void expectRenders(const TempHome& home, bool korean) {
    // Six renders cover the three families in both schemes. Each family also meets both device
    // languages, one with each scheme, without drawing all twelve combinations.
    struct Render {
        const char* family;
        const char* scheme;
        const char* locale;
    } renders[] = {
        {"small", "light", "ko"}, {"small", "dark", "en"},  {"medium", "light", "en"},
        {"medium", "dark", "ko"}, {"large", "light", "ko"}, {"large", "dark", "en"},
    };
    for (const auto& r : renders) {
        SCOPED_TRACE(std::string(r.family) + " " + r.scheme + " --locale " + r.locale);
        auto all = renderCalendar(home, r.family, r.scheme, r.locale);
        expectMonthWidget(all, r.scheme);
        // The helpers hold ASSERTs that end only themselves, so one family that fails does not
        // keep the remaining renders from being checked.
        if (std::string(r.family) == "small") expectSmall(all, korean);
        if (std::string(r.family) == "medium") expectMedium(all, korean);
        if (std::string(r.family) == "large") expectLarge(all, korean);
    }
}

TEST(ExtensionProcess, CalendarOfAStoredMonthRenders) {
    TempHome home;
    storeWithDesktop(home, monthSnapshot("en"));
    expectRenders(home, false);
}

TEST(ExtensionProcess, CalendarOfAMonthStoredLaterInKorean) {
    TempHome home;
    storeWithDesktop(home, monthSnapshot("en"));
    // The second snapshot is sixty seconds newer. Every text expected below is Korean, so anything
    // left over from the English one would show.
    storeWithDesktop(home, monthSnapshot("ko", 1790035260000));
    expectRenders(home, true);
}

TEST(ExtensionProcess, CalendarAsksForTheApp) {
    {
        // Nothing stored: the needs-app view in the device's language.
        TempHome home;
        // From 23:50 the 900 seconds lead to 1790089500, which is 00:05 and past midnight. The
        // retry of the needs-app view is therefore not cut off at midnight the way the reload of a
        // drawn month is.
        EXPECT_NE(
            timelineAt(home, "1790088600")
                .find(
                    R"("content":"needsApp","redacted":false}],"reload":{"policy":"after","date":1790089500.0})"),
            std::string::npos);
        for (const char* locale : {"ko", "en"}) {
            auto all = renderCalendar(home, "small", "light", locale);
            // Compares the whole list, so the message must be the only text in the view.
            EXPECT_EQ(dumpTexts(all),
                      (std::vector<std::string>{std::string(locale) == "ko"
                                                    ? "앱을 열어 달력을 갱신하세요"
                                                    : "Open the app to refresh the calendar"}));
            EXPECT_EQ(nodes(all, "Image", "name", "calendar").size(), 1u);
            // With nothing stored there is no day to open, so the link has no day part.
            EXPECT_EQ(nodes(all, "widgetURL").at(0)->attribute("url"), "plumeboard://calendar?view=calendar");
        }
    }
    {
        // A snapshot without a month, as the demo session stores it.
        TempHome home;
        storeWithDesktop(
            home,
            R"({"version":1,"generatedAtMs":1790035200000,"timezone":"Asia/Seoul","dayKey":"2026-09-22",)"
            R"("dateLabel":"09월 22일","locale":"ko","counts":{"total":4,"completed":1,"inProgress":1,"scheduledMinutes":240},)"
            R"("blocks":[{"id":"b1","noteId":"n-b1","taskId":"t-b1","title":"아침 검토","noteTitle":"오늘 할 일",)"
            R"("startMinute":540,"endMinute":600,"done":true,"inProgress":false,"inherited":false,"color":"#4F7CFF"}],)"
            R"("unscheduled":[{"id":"u1","noteId":"n-u1","taskId":"t-u1","title":"메일 정리","done":false}],)"
            R"("deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22"})");
        // The snapshot is current and readable, but without its section the calendar asks for the
        // app in every family. The receipt checked after the loop still says loaded.
        for (const char* family : {"small", "medium", "large"}) {
            auto r = runProgram(home.root, kSeoul + kWidgets + " timeline --kind calendar --family " +
                                               family + " --now 1790038800");
            EXPECT_NE(r.out.find(R"("content":"needsApp")"), std::string::npos) << family << r.out;
        }
        auto receipt = files::read_file(
            home.group(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) / "widget-render-v1.json");
        ASSERT_TRUE(receipt.ok());
        EXPECT_NE(receipt->find(R"("loaded":true)"), std::string::npos);
    }
    {
        // The last representable day: the next midnight cannot be formed.
        TempHome home;
        // A month is stored here so that the half-hour interval applies: 99999999999500 + 1800 =
        // 100000000001300. Without a midnight to compare with, that sum is used unchanged.
        storeWithDesktop(home, monthSnapshot("en"));
        EXPECT_NE(timelineAt(home, "99999999999500", "env TZ=Pacific/Kiritimati ")
                      .find(R"("reload":{"policy":"after","date":100000000001300.0})"),
                  std::string::npos);
    }
    // The gallery texts follow the system language.
    TempHome home;
    for (auto [lang, name] :
         {std::pair{"ko_KR.UTF-8", "마감 달력"}, std::pair{"fr_FR.UTF-8", "Due calendar"}}) {
        auto r = runProgram(home.root, std::string("env LANG=") + lang + " " + kWidgets + " list");
        ASSERT_EQ(r.code, 0) << r.err;
        // Cuts the output down to the line of the calendar. Otherwise a name or family list of
        // another widget could satisfy the checks.
        auto line = r.out.substr(r.out.find(R"("kind":"app.plumeboard.desktop.widget.calendar")"));
        line = line.substr(0, line.find('\n'));
        EXPECT_NE(line.find(std::string(R"("name":")") + name + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(R"("families":["systemSmall","systemMedium","systemLarge"])"), std::string::npos)
            << line;
    }
}

// ---- the work dashboard ---------------------------------------------------------

std::string dashboardSnapshot(const std::string& locale) {
    // Only the titles and note names change with the language. All counts and days stay the same,
    // so both languages can share the numeric expectations.
    const bool ko = locale == "ko";
    // Writes one spotlight entry, whose id joins note and task, as in "n1:t1". A null due leaves
    // the field out altogether, which the entry in progress uses. The texts are not escaped, so
    // they must hold no quotes.
    auto entry = [](const char* note, const char* task, const std::string& title,
                    const std::string& noteTitle, const char* due, const char* state) {
        std::string s = std::string(R"({"id":")") + note + ":" + task + R"(","noteId":")" + note +
                        R"(","taskId":")" + task + R"(","title":")" + title + R"(","noteTitle":")" +
                        noteTitle + "\"";
        if (due) s += std::string(R"(,"due":")") + due + "\"";
        return s + R"(,"state":")" + state + "\"}";
    };
    // Numbers the renders are checked against: 8 done this week against 5 last week gives +3, and
    // the assignees add up to the totals, 14 + 8 + 4 = 26 and 9 + 3 + 1 = 13. The histories have
    // 14 and 7 values. The rate of 12.5 lies between two whole percentages on purpose of the
    // checks on "12%" and "13 percent".
    return R"({"version":1,"dayKey":"2026-09-22","timezone":"Asia/Seoul","generatedAtMs":1790035200000,)"
           R"("locale":")" +
           locale +
           R"(","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22","dashboard":{)"
           R"("total":26,"completed":13,"inProgress":3,"overdue":2,"dueToday":3,"dueSoon":7,)"
           R"("completedThisWeek":8,"completedLastWeek":5,"completionRate":12.5,)"
           R"("completedByDay":[1,0,2,1,3,0,1,2,1,0,2,1,1,3],"dueByDay":[3,1,0,2,1,0,0],)"
           R"("assignees":[{"name":"Jiwoo","total":14,"completed":9},{"name":"Minjun","total":8,"completed":3},)"
           R"({"name":"","total":4,"completed":1}],"spotlight":[)" +
           entry("n1", "t1", ko ? "시약 주문서 제출" : "Submit reagent order", ko ? "실험 준비" : "Prep",
                 "2026-09-19", "overdue") +
           "," +
           entry("n2", "t2", ko ? "랩 미팅 자료" : "Lab meeting slides", ko ? "회의" : "Meetings",
                 "2026-09-22", "today") +
           "," +
           entry("n3", "t3", ko ? "논문 초록 수정" : "Revise abstract", ko ? "논문" : "Paper", "2026-09-25",
                 "soon") +
           "," +
           entry("n1", "t4", ko ? "PCR 결과 정리" : "Summarize PCR results", ko ? "실험 준비" : "Prep",
                 nullptr, "progress") +
           "]}}";
}

// Shared by the plain and the parameterized dashboard tests. Each test gets its own home, so a
// test that stores nothing really starts without a snapshot.
class DashboardProcess : public ::testing::Test {
protected:
    // Stores through the desktop program's headless driver, as the page does.
    void store(const std::string& snapshot) {
        storeThroughDesktop(home.root, {snapshot}, "env TZ=Asia/Seoul ");
    }
    // The zone is a bare name here, unlike in timelineAt, because the env prefix is added in this
    // helper. The exit code is left for the caller to check.
    Output widgets(const std::string& args, const std::string& zone = "Asia/Seoul") {
        return runProgram(home.root, "env TZ=" + zone + " " + kWidgets + " " + args);
    }
    // The dump of one render; the PNG is checked and left in the temporary home.
    std::string render(const std::string& family, const std::string& scheme, const std::string& locale,
                       const std::string& now) {
        auto png = home.root / ("dashboard-" + family + "-" + scheme + "-" + locale + ".png");
        auto dump = home.root / ("dashboard-" + family + "-" + scheme + "-" + locale + ".json");
        auto r = widgets("render --kind dashboard --family " + family + " --scheme " + scheme + " --locale " +
                         locale + " --now " + now + " --out '" + png.string() + "' --dump '" + dump.string() +
                         "'");
        EXPECT_EQ(r.code, 0) << r.err;
        // Kept before the files are read, so the printed timeline is there for failure messages
        // even if the image or the dump is missing.
        renderedTimeline = r.out;
        auto bytes = files::read_file(png);
        EXPECT_TRUE(bytes.ok() && bytes->substr(1, 3) == "PNG") << family << " " << scheme;
        auto tree = files::read_file(dump);
        // A missing dump becomes an empty text, which would satisfy a check that something is
        // absent. The exit code and image checks above are what report such a render.
        return tree.ok() ? *tree : "";
    }

    TempHome home;
    // What the last render printed: the timeline it drew the first entry of.
    std::string renderedTimeline;
};

// A plain substring search over the raw dump. Pair it with quoted() when a short text could also
// occur inside a longer one.
bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// Gives the name and value as they stand in the dump, without a space after the colon:
// quoted("text", "13") is "text":"13". The closing quote keeps it from matching a longer text such
// as "131". Nothing is escaped.
std::string quoted(const std::string& name, const std::string& value) {
    return "\"" + name + "\":\"" + value + "\"";
}

// The bars of a dump (rounded rectangles of radius 1.5), in tree order: their
// fill and their height in points.
std::vector<std::pair<std::string, double>> bars(const std::string& dump) {
    std::vector<std::pair<std::string, double>> out;
    auto doc = json::Document::parse(dump);
    if (!doc.ok()) return out;
    // A lambda cannot name itself, so it is held in a std::function that it captures by reference
    // in order to call itself for the children.
    std::function<void(json::Element)> walk = [&](json::Element node) {
        // These views point into the parsed document, which ends with this function, so the fill
        // is copied into a string before it is returned.
        std::string_view kind, radius, fill;
        // Each get returns an error code and must succeed before its value is compared. A node
        // that lacks one of the attributes is skipped without a failure.
        if (!node["kind"].get(kind) && kind == "RoundedRectangle" &&
            !node["attributes"]["radius"].get(radius) && radius == "1.5" &&
            !node["attributes"]["fill"].get(fill)) {
            double height = 0;
            // A bar without a readable height gets -1. It still counts as a bar but cannot equal
            // an expected height.
            if (node["frame"].at(3).get(height)) height = -1;
            out.emplace_back(std::string(fill), height);
        }
        json::Array children;
        if (!node["children"].get(children))
            for (auto child : children) walk(child);
    };
    walk(doc->root());
    return out;
}

constexpr const char* kDashboardNine = "1790038800";  // 2026-09-22 10:00 in Seoul

TEST_F(DashboardProcess, TimelineAndReceipt) {
    store(dashboardSnapshot("en"));
    auto r = widgets(std::string("timeline --kind dashboard --now ") + kDashboardNine);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        R"({"kind":"app.plumeboard.desktop.widget.dashboard","family":"systemSmall","entries":[)"
        R"({"date":1790038800.0,"content":"summary","redacted":false}],"reload":{"policy":"after","date":1790040600.0}})"
        "\n");
    auto receipt = files::read_file(home.group(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) /
                                    "widget-render-v1.json");
    ASSERT_TRUE(receipt.ok());
    EXPECT_EQ(*receipt,
              R"({"kind":"app.plumeboard.desktop.widget.dashboard","at":1790038800000,"loaded":true})");
    // 23:45 on the same day: midnight at 1790089200 comes before the half hour is over.
    auto late = widgets("timeline --kind dashboard --now 1790088300");
    EXPECT_TRUE(has(late.out, R"("reload":{"policy":"after","date":1790089200.0})")) << late.out;
    // The last second of the zone database's range has no next midnight.
    auto edge = widgets("timeline --kind dashboard --now 99999999999500", "Pacific/Kiritimati");
    EXPECT_TRUE(has(edge.out, R"("reload":{"policy":"after","date":100000000001300.0})")) << edge.out;
}

TEST_F(DashboardProcess, WithoutASnapshotItAsksForTheApp) {
    auto none = widgets("timeline --kind dashboard --now 1790088600");
    ASSERT_EQ(none.code, 0) << none.err;
    EXPECT_TRUE(has(none.out, R"("content":"needsApp")")) << none.out;
    // Ten minutes before midnight the retry still waits the full 900 seconds, to 00:05, as it does
    // for the calendar.
    EXPECT_TRUE(has(none.out, R"("reload":{"policy":"after","date":1790089500.0})")) << none.out;
    for (const auto& [locale, text] :
         {std::pair<std::string, std::string>{"ko", "앱을 열어 업무 대시보드를 갱신하세요"},
          {"en", "Open the app to refresh the work dashboard"}}) {
        // No snapshot means no stored language, so the message follows the --locale option.
        auto tree = render("medium", "light", locale, kDashboardNine);
        EXPECT_TRUE(has(tree, quoted("text", text))) << locale;
        EXPECT_TRUE(has(tree, quoted("url", "plumeboard://dashboard")));
    }
}

TEST_F(DashboardProcess, ASnapshotWithoutADashboardAsksForTheApp) {
    // As the demo session stores it: no "dashboard" section.
    store(
        R"({"version":1,"generatedAtMs":1790035200000,"timezone":"Asia/Seoul","dayKey":"2026-09-22",)"
        R"("locale":"ko","counts":{"total":1,"completed":0,"inProgress":0,"scheduledMinutes":0},"blocks":[],)"
        R"("deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22"})");
    for (const char* family : {"small", "medium", "large"}) {
        auto tree = render(family, "dark", "en", kDashboardNine);
        EXPECT_TRUE(has(renderedTimeline, R"("content":"needsApp")")) << family << renderedTimeline;
        // The device is English and the message Korean. Once a snapshot is stored, its language
        // decides, even if its dashboard section is missing.
        EXPECT_TRUE(has(tree, quoted("text", "앱을 열어 업무 대시보드를 갱신하세요"))) << family;
    }
    // Reads the copy in the plain group, while TimelineAndReceipt reads the one in the team group.
    // Nothing but renders ran before this, so a render leaves a receipt just as the timeline
    // command does.
    auto receipt = files::read_file(home.group(app_identity::app_group_id) / "widget-render-v1.json");
    ASSERT_TRUE(receipt.ok());
    EXPECT_EQ(*receipt,
              R"({"kind":"app.plumeboard.desktop.widget.dashboard","at":1790038800000,"loaded":true})");
}

// The texts one snapshot language shows, whatever the device's language.
struct DashboardLanguage {
    const char* snapshot;
    // The spoken label of the ring rounds the rate of 12.5 up to 13, while the printed rate is
    // "12%" in the same language.
    const char* ring;
    const char* working;
    const char* workingSpoken;
    const char* completion;
    // The difference between the two weekly counts, 8 - 5, written with its sign.
    const char* delta;
    const char* inProgress;
    const char* overdue;
    const char* title;
    const char* workingOn;
    const char* note;
    // The leading 7 is the dueSoon count of the snapshot, not the length of the period that
    // follows it.
    const char* soonCaption;
    const char* assignees;
};

const DashboardLanguage kDashboardLanguages[] = {
    {"en", "13 of 26 completed, 13 percent", "Summarize PCR results", "Working on: Summarize PCR results",
     "Completion", "+3 vs last week", "In progress", "Overdue", "Work dashboard", "Working on", "Prep",
     "7 \u00b7 Next 7 days", "Assignees"},
    {"ko", "전체 26개 중 13개 완료, 13퍼센트", "PCR 결과 정리", "지금 하는 일: PCR 결과 정리", "완료율",
     "지난주 대비 +3", "진행 중", "지남", "업무 대시보드", "지금 하는 일", "실험 준비", "7 \u00b7 7일 안",
     "담당자"},
};

// One family in one snapshot language, drawn light and dark under both
// device languages.
class DashboardRender : public DashboardProcess,
                        public ::testing::WithParamInterface<std::tuple<int, std::string>> {};

TEST_P(DashboardRender, InTheSnapshotsLanguage) {
    // The parameter is an index into the table, 0 for English and 1 for Korean, so the table order
    // matters to the instantiation below.
    const DashboardLanguage& language = kDashboardLanguages[std::get<0>(GetParam())];
    const std::string& family = std::get<1>(GetParam());
    // Stored once for the four renders that follow, which differ only in device language and
    // scheme. The expected texts are therefore the same in all four.
    store(dashboardSnapshot(language.snapshot));
    for (const char* device : {"ko", "en"}) {
        for (const char* scheme : {"light", "dark"}) {
            SCOPED_TRACE(std::string(device) + " " + scheme);
            auto tree = render(family, scheme, device, kDashboardNine);
            EXPECT_TRUE(has(renderedTimeline, R"("content":"summary")")) << renderedTimeline;
            EXPECT_TRUE(has(tree, std::string(scheme) == "dark" ? "#18181bff" : "#f6f5f3ff"));
            EXPECT_TRUE(has(tree, quoted("url", "plumeboard://dashboard")));
            if (family == "small") {
                // Of 26 items 13 are completed, so 13 remain as well. This text alone cannot show
                // which of the two is drawn.
                EXPECT_TRUE(has(tree, quoted("text", "13")));
                EXPECT_TRUE(has(tree, quoted("label", language.ring)));
                // The title belongs to the spotlight entry in state "progress", the one without a
                // due date.
                EXPECT_TRUE(has(tree, quoted("text", language.working)));
                EXPECT_TRUE(has(tree, quoted("label", language.workingSpoken)));
                EXPECT_TRUE(has(tree, quoted("text", language.overdue)));
            } else if (family == "medium") {
                EXPECT_TRUE(has(tree, quoted("text", "/ 26")));
                EXPECT_TRUE(has(tree, quoted("text", "12%")));
                EXPECT_TRUE(has(tree, quoted("text", language.completion)));
                EXPECT_TRUE(has(tree, quoted("text", language.delta)));
                EXPECT_TRUE(has(tree, "#647a46ff"));
                auto history = bars(tree);
                ASSERT_EQ(history.size(), 14u);
                // The bars are scaled to the largest value, 3, which fills the full height of 26
                // points. The days run from oldest to newest, so the last bar is today and has a
                // colour the first one must not share.
                double tallest = 0;
                for (const auto& [fill, height] : history) tallest = std::max(tallest, height);
                EXPECT_EQ(tallest, 26);
                EXPECT_EQ(history.back().first, "#7cd56eff");
                EXPECT_NE(history.front().first, "#7cd56eff");
                EXPECT_TRUE(has(tree, quoted("text", language.inProgress)));
                EXPECT_TRUE(has(tree, quoted("text", "9/19")));
                EXPECT_TRUE(has(tree, "#d82425ff"));
                // The medium layout has room for the entry in progress, t4, and the overdue one,
                // t1. The one due today, t2, must not appear.
                EXPECT_TRUE(has(tree, quoted("url", "plumeboard://task?note=n1&task=t4")));
                EXPECT_TRUE(has(tree, quoted("url", "plumeboard://task?note=n1&task=t1")));
                EXPECT_FALSE(has(tree, quoted("url", "plumeboard://task?note=n2&task=t2")));
            } else {
                EXPECT_TRUE(has(tree, quoted("text", language.title)));
                EXPECT_TRUE(has(tree, quoted("text", "12%")));
                // Fourteen days of history, then the week ahead from today.
                auto charts = bars(tree);
                // 14 days of completed work and 7 days of due items. Indexes 0 to 13 are the
                // history, so 13 is today's completed bar and 14 is the first bar of the week
                // ahead.
                ASSERT_EQ(charts.size(), 21u);
                EXPECT_EQ(charts[13].first, "#7cd56eff");
                EXPECT_EQ(charts[14].first, "#199198ff");
                // Three items are due today, the most of the seven days, so this bar has the full
                // height of its chart.
                EXPECT_EQ(charts[14].second, 22);
                EXPECT_TRUE(has(tree, quoted("text", language.soonCaption)));
                EXPECT_TRUE(has(tree, quoted("text", language.workingOn)));
                EXPECT_TRUE(has(tree, quoted("text", language.note)));
                EXPECT_TRUE(has(tree, quoted("text", language.assignees)));
                // Completed and total for an assignee, 9 of 14 for the first and 3 of 8 for the
                // second, although it looks like the dates used elsewhere.
                EXPECT_TRUE(has(tree, quoted("text", "9/14")));
                EXPECT_TRUE(has(tree, quoted("text", "3/8")));
                // The large layout goes one entry further than the medium one and links the item
                // due today, but it stops before t3, which is due later.
                EXPECT_TRUE(has(tree, quoted("url", "plumeboard://task?note=n2&task=t2")));
                EXPECT_FALSE(has(tree, quoted("url", "plumeboard://task?note=n3&task=t3")));
            }
        }
    }
}

// Two languages and three families make six tests of four renders each. Every test has its own
// home, so they can run in any order.
INSTANTIATE_TEST_SUITE_P(LanguagesAndFamilies, DashboardRender,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(std::string("small"), std::string("medium"),
                                                              std::string("large"))));

TEST_F(DashboardProcess, AnOldSnapshotWearsTheBadge) {
    // All renders here use 10:00 on the 23rd, one day after the day of the snapshot. The small
    // layout then gives up the title in progress and the medium one the weekly difference, while
    // the large one shows the badge and keeps the difference.
    store(dashboardSnapshot("en"));
    auto small = render("small", "light", "ko", "1790125200");
    EXPECT_TRUE(has(small, quoted("text", "as of 9/22")));
    EXPECT_FALSE(has(small, quoted("text", "Summarize PCR results")));
    auto medium = render("medium", "light", "ko", "1790125200");
    EXPECT_TRUE(has(medium, quoted("text", "as of 9/22")));
    EXPECT_FALSE(has(medium, quoted("text", "+3 vs last week")));
    auto large = render("large", "light", "ko", "1790125200");
    EXPECT_TRUE(has(large, quoted("text", "as of 9/22")));
    EXPECT_TRUE(has(large, quoted("text", "+3 vs last week")));
    // This snapshot has the same generation time as the English one and differs only in its
    // language and titles. The Korean badge shows that it has taken the place of the first.
    store(dashboardSnapshot("ko"));
    EXPECT_TRUE(has(render("small", "dark", "en", "1790125200"), quoted("text", "9/22 기준")));
}

TEST_F(DashboardProcess, GalleryNameFollowsTheSystemLanguage) {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are emptied. Otherwise the
    // settings of the machine running the tests could decide the language.
    auto korean = runProgram(home.root, "env LC_ALL= LC_MESSAGES= LANG=ko_KR.UTF-8 " + kWidgets + " list");
    ASSERT_EQ(korean.code, 0) << korean.err;
    EXPECT_TRUE(has(korean.out, R"("kind":"app.plumeboard.desktop.widget.dashboard","name":"업무 대시보드")"))
        << korean.out;
    auto french = runProgram(home.root, "env LC_ALL= LC_MESSAGES= LANG=fr_FR.UTF-8 " + kWidgets + " list");
    // Name, description and families are matched as one piece, so they must belong to the same
    // widget and stand in this order. French has no texts of its own and gets the English ones.
    EXPECT_TRUE(has(
        french.out,
        R"("kind":"app.plumeboard.desktop.widget.dashboard","name":"Work dashboard",)"
        R"("description":"Remaining work, completion rate, overdue items and this week's pace at a glance.",)"
        R"("families":["systemSmall","systemMedium","systemLarge"]})"))
        << french.out;
}

}  // namespace
}  // namespace pb::macwidget
