// The agenda widget end to end: the desktop program stores the sample day,
// and plumeboard-widgets answers its timelines and draws it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json/writer.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Widget/PlumeboardAgendaModel.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "macwidget/Sources/widget_process.hpp"
#include "platform/ui/color.hpp"

namespace pb::macwidget {
namespace {

using liveactivity::AgendaSampleData;
using liveactivity::PlumeboardWidgetSnapshot;
using liveactivity::TimetableLocale;
using testing::kWidgets;
using testing::runProgram;
using testing::storeThroughDesktop;
using testing::TempHome;

// 2026-09-23 in Seoul: generation at 09:00, now at 10:00.
constexpr std::int64_t kGeneratedAtMs = 1790121600000;
// One hour after generation: 1790121600 + 3600. It is in seconds and a string because it goes
// straight into a command line, while kGeneratedAtMs is in milliseconds.
const std::string kTen = "1790125200";

// The sample's calendar and agenda sections in a snapshot as the page sends
// it, in the given language.
std::string sampleSnapshot(TimetableLocale locale) {
    // The sample data takes seconds, so the milliseconds are divided by 1000 as a double.
    auto s = AgendaSampleData::snapshot(locale, static_cast<double>(kGeneratedAtMs) / 1000.0);
    // Written by hand, member by member, so that the text has the shape the stored file needs.
    // Calls have to nest correctly: each begin is matched by its end, and each key is followed by
    // one value.
    json::Writer w;
    w.begin_object();
    w.key("version").integer(1);
    w.key("generatedAtMs").integer(kGeneratedAtMs);
    w.key("timezone").string("Asia/Seoul");
    w.key("dayKey").string("2026-09-23");
    w.key("locale").string(locale == TimetableLocale::en ? "en" : "ko");
    // Left empty; what these tests look at comes from the calendar and agenda sections below.
    w.key("blocks").begin_array().end_array();
    w.key("deepLink").string("plumeboard://calendar?view=timegrid&day=2026-09-23");
    const auto& calendar = *s.calendar;
    w.key("calendar").begin_object();
    w.key("monthKey").string(calendar.monthKey);
    w.key("firstWeekday").integer(calendar.firstWeekday);
    w.key("daysInMonth").integer(calendar.daysInMonth);
    w.key("days").begin_array();
    for (const auto& d : calendar.days)
        w.begin_object()
            .key("day")
            .string(d.day)
            .key("open")
            .integer(d.open)
            .key("done")
            .integer(d.done)
            .end_object();
    w.end_array();
    w.key("deepLink").string(calendar.deepLink);
    w.end_object();
    w.key("agenda").begin_object();
    w.key("days").begin_array();
    for (const auto& d : s.agenda->days) {
        w.begin_object().key("day").string(d.day);
        // An absent optional is left out altogether and never written as null. The optional
        // members of an item below follow the same rule.
        if (d.holiday) w.key("holiday").string(*d.holiday);
        w.key("total").integer(d.total).key("overdue").integer(d.overdue);
        w.key("items").begin_array();
        for (const auto& i : d.items) {
            w.begin_object().key("id").string(i.id).key("kind").string(i.kind).key("title").string(i.title);
            if (i.noteId) w.key("noteId").string(*i.noteId);
            if (i.taskId) w.key("taskId").string(*i.taskId);
            if (i.startMinute) w.key("startMinute").integer(*i.startMinute);
            if (i.endMinute) w.key("endMinute").integer(*i.endMinute);
            w.key("done").boolean(i.done);
            if (i.color) w.key("color").string(*i.color);
            w.end_object();
        }
        w.end_array().end_object();
    }
    w.end_array();
    w.key("holidayDays").begin_array();
    for (const auto& h : s.agenda->holidayDays) w.string(h);
    w.end_array();
    w.end_object();
    w.end_object();
    // take() is called on the moved writer, which gives up its text; w is finished after this.
    return std::move(w).take();
}

// Runs the widget program as a separate process against a temporary home. A test first stores a
// snapshot, through the desktop program or as a plain file, and then reads what the program prints
// or writes.
class AgendaProcessTest : public ::testing::Test {
protected:
    std::string widgets(const std::string& args, const std::string& zone = "Asia/Seoul") {
        // The zone is set for the child process, so the midnights in the expectations do not
        // depend on the machine that runs the test.
        auto r = runProgram(home.root, "env TZ=" + zone + " " + kWidgets + " " + args);
        EXPECT_EQ(r.code, 0) << args << "\n" << r.err;
        return r.out;
    }
    // Draws one widget to a PNG and returns the dumped view tree, which the tests search as text.
    // If the dump cannot be read the result is empty, and the searches for expected texts then
    // fail.
    std::string render(const std::string& family, const std::string& scheme, const std::string& locale,
                       const std::string& now = kTen) {
        // Family, scheme and locale are part of the file name, so drawings made in one test do not
        // overwrite each other.
        auto png = home.root / ("agenda-" + family + "-" + scheme + "-" + locale + ".png");
        auto dump = home.root / ("agenda-" + family + "-" + scheme + "-" + locale + ".json");
        widgets("render --kind agenda --family " + family + " --now " + now + " --scheme " + scheme +
                " --locale " + locale + " --out '" + png.string() + "' --dump '" + dump.string() + "'");
        auto bytes = files::read_file(png);
        // A PNG file starts with one non-text byte followed by the letters PNG, hence the three
        // characters from position 1.
        EXPECT_TRUE(bytes.ok() && bytes->substr(1, 3) == "PNG") << png;
        auto tree = files::read_file(dump);
        return tree.ok() ? *tree : std::string();
    }
    void storeWithDesktop(const std::vector<std::string>& snapshots) {
        storeThroughDesktop(home.root, snapshots);
    }
    // Places a snapshot directly in the team group's container without the desktop program. This
    // lets a test store a text of its own choosing, such as one without an agenda.
    void storeFile(const std::string& text) {
        auto dir = home.group(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID);
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(files::replace_atomically(dir / "timetable-widget-v1.json", text).ok());
    }

    TempHome home;
};

// Looks for each text anywhere in the tree. Neither the order nor the number of occurrences is
// checked.
void expectAll(const std::string& tree, const std::vector<std::string>& needles, const std::string& what) {
    for (const auto& n : needles) EXPECT_NE(tree.find(n), std::string::npos) << what << ": " << n;
}

// The fills of the week rows' shading (the rounded rectangles of radius 5).
std::vector<std::string> weekShades(const std::string& tree) {
    std::vector<std::string> out;
    // Starts with the quote that closes the fill value, so it matches where radius directly
    // follows fill and ends the object.
    const std::string tail = R"(","radius":"5"})";
    for (std::size_t at = tree.find(tail); at != std::string::npos; at = tree.find(tail, at + 1)) {
        // Searches backwards for the nearest fill. The 8 added below is the length of "fill":"
        // with its quotes, so "fill":"#00000000","radius":"5"} yields #00000000.
        auto start = tree.rfind(R"("fill":")", at);
        if (start == std::string::npos) continue;
        start += 8;
        out.push_back(tree.substr(start, at - start));
    }
    return out;
}

// Includes both quotes, so the match covers the whole text: a search for S does not find Sep.
std::string textAttr(const std::string& text) {
    return R"("text":")" + text + R"(")";
}

// With a stored agenda the next reload comes half an hour after now, or at midnight if that is
// sooner. At 10:00 this is 1790125200 + 1800 = 1790127000. At 23:40 midnight is 1200 seconds away
// and wins with 1790175600. For 99999999999500 the half hour gives 100000000001300.
TEST_F(AgendaProcessTest, TimelinesOfTheStoredAgenda) {
    storeWithDesktop({sampleSnapshot(TimetableLocale::en)});
    EXPECT_EQ(widgets("timeline --kind agenda --now " + kTen),
              R"({"kind":"app.plumeboard.desktop.widget.agenda","family":"systemMedium","entries":[)"
              R"({"date":1790125200.0,"content":"summary","redacted":false}],)"
              R"("reload":{"policy":"after","date":1790127000.0}})"
              "\n");
    // Answering a timeline also leaves a receipt in the team group's container. Its time is in
    // milliseconds, so now appears there as 1790125200 * 1000.
    auto receipt = files::read_file(home.group(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) /
                                    "widget-render-v1.json");
    ASSERT_TRUE(receipt.ok());
    EXPECT_EQ(*receipt,
              R"({"kind":"app.plumeboard.desktop.widget.agenda","at":1790125200000,"loaded":true})");
    // 23:40 in Seoul: the next midnight comes before half an hour.
    EXPECT_NE(widgets("timeline --kind agenda --now 1790174400")
                  .find(R"("reload":{"policy":"after","date":1790175600.0})"),
              std::string::npos);
    // Far in the future, where the zone has no midnight within half an hour.
    EXPECT_NE(widgets("timeline --kind agenda --now 99999999999500", "Pacific/Kiritimati")
                  .find(R"("reload":{"policy":"after","date":100000000001300.0})"),
              std::string::npos);
}

// Without an agenda to show the wait is 900 seconds, and midnight does not shorten it: 1790175300
// + 900 = 1790176200, which is ten minutes past midnight in Seoul.
TEST_F(AgendaProcessTest, WithoutAnAgendaOrASnapshot) {
    // No snapshot at 23:55: a quarter of an hour, across midnight.
    EXPECT_NE(widgets("timeline --kind agenda --now 1790175300").find(R"("date":1790176200.0})"),
              std::string::npos);
    // A day without an agenda section loads but asks for the app.
    storeFile(
        R"({"version":1,"generatedAtMs":1790121600000,"timezone":"Asia/Seoul","dayKey":"2026-09-23",)"
        R"("locale":"ko","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-23"})");
    // The snapshot is valid but has no agenda section, so the content is needsApp and the short
    // wait applies: 1790125200 + 900 = 1790126100.
    auto out = widgets("timeline --kind agenda --now " + kTen);
    EXPECT_NE(out.find(R"("content":"needsApp")"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("date":1790126100.0})"), std::string::npos) << out;
    auto receipt = files::read_file(home.group(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) /
                                    "widget-render-v1.json");
    ASSERT_TRUE(receipt.ok());
    // loaded tells that a snapshot was read, not that there was an agenda to show, so it is true
    // here despite needsApp.
    EXPECT_NE(receipt->find(R"("loaded":true)"), std::string::npos);
}

struct RenderCase {
    const char* family;
    const char* scheme;
};

// GoogleTest finds this function through the parameter's namespace and uses it to name the case in
// its output. It has to stay in the same namespace as RenderCase.
void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.family << " " << c.scheme;
}

// One case per family and scheme, so no single test renders all eight.
class AgendaRenderTest : public AgendaProcessTest, public ::testing::WithParamInterface<RenderCase> {};

// The stored snapshot is English, and the device language passed to the program varies. The
// drawing has to be in English both times, since the language comes from the snapshot.
TEST_P(AgendaRenderTest, DrawsTheSnapshotsLanguageWhateverTheDevice) {
    storeWithDesktop({sampleSnapshot(TimetableLocale::en)});
    const std::string family = GetParam().family;
    const std::string scheme = GetParam().scheme;
    // The links for the calendar view, the day's time grid and a single task. A change of the
    // address format breaks whatever opens them, so they are compared as whole attributes.
    const std::vector<std::string> links = {
        R"("url":"plumeboard://calendar?view=calendar&day=2026-09-23")",
        R"("url":"plumeboard://calendar?view=timegrid&day=2026-09-23")",
        R"("url":"plumeboard://task?note=n1&task=t1")",
    };
    for (const std::string device : {"en", "ko"}) {
        auto tree = render(family, scheme, device);
        std::string what = family + " " + scheme + " " + device;
        expectAll(tree,
                  {textAttr("Sep"), textAttr("2026"), textAttr("S"), textAttr("M"), textAttr("W"),
                   textAttr("F"), textAttr("Today"), textAttr("Wed 23"), textAttr("Tomorrow"),
                   textAttr("Chuseok"), textAttr("2 late")},
                  what);
        expectAll(tree, links, what);
        // The Korean word for today would show that the device language had leaked into the
        // drawing.
        EXPECT_EQ(tree.find(textAttr("오늘")), std::string::npos) << what;
        // The first colour depends on the scheme; the other two are the same in light and dark.
        // Each ends in ff, which is full opacity.
        expectAll(tree, {scheme == "light" ? "#f6f5f3ff" : "#18181bff", "#199198ff", "#d82425ff"}, what);
        // Six week rows, the fourth (today's) shaded.
        auto resolved = [&](double opacity) {
            return ui::to_hex(ui::Color::primary().opacity(opacity).resolve(
                scheme == "light" ? ui::ColorScheme::light : ui::ColorScheme::dark));
        };
        // 1 September 2026 is a Tuesday, so the 23rd falls in the fourth week row, index 3,
        // whether weeks start on Sunday or Monday. The other five rows are present with an opacity
        // of 0, which is why the list has six entries.
        std::vector<std::string> expected(6, resolved(0));
        expected[3] = resolved(0.075);
        EXPECT_EQ(weekShades(tree), expected) << what;
    }
}

// Two families times two schemes give four cases, and each draws twice, once per device language.
INSTANTIATE_TEST_SUITE_P(Families, AgendaRenderTest,
                         ::testing::Values(RenderCase{"medium", "light"}, RenderCase{"medium", "dark"},
                                           RenderCase{"large", "light"}, RenderCase{"large", "dark"}));

TEST_F(AgendaProcessTest, KoreanSnapshotStoredLater) {
    // The two snapshots are stored one after the other. The later, Korean one has to replace the
    // English one, although the device language below is English.
    storeWithDesktop({sampleSnapshot(TimetableLocale::en), sampleSnapshot(TimetableLocale::ko)});
    for (const std::string family : {"medium", "large"}) {
        auto tree = render(family, "light", "en");
        expectAll(tree,
                  {textAttr("9월"), textAttr("2026년"), textAttr("일"), textAttr("월"), textAttr("토"),
                   textAttr("오늘"), textAttr("23 수"), textAttr("내일"), textAttr("추석 연휴"),
                   textAttr("지남 2")},
                  family);
        // English text here would mean that the first snapshot was still in use or that the device
        // language was followed.
        EXPECT_EQ(tree.find(textAttr("Today")), std::string::npos) << family;
    }
}

TEST_F(AgendaProcessTest, StaleBadgeEndsTheMonthTitle) {
    storeFile(sampleSnapshot(TimetableLocale::en));
    // The time is 1790121600 + 90000, or 25 hours after generation: 10:00 on 24 September in
    // Seoul. The snapshot is for the 23rd, so the drawing has to say how old it is.
    auto tree = render("medium", "light", "en", "1790211600");
    expectAll(tree, {textAttr("as of 9/23"), R"("label":"Out of date, as of 9/23")"}, "en");
    // Replaces the English file in the same container, so the next drawing reads the Korean
    // snapshot.
    storeFile(sampleSnapshot(TimetableLocale::ko));
    tree = render("large", "dark", "ko", "1790211600");
    // The badge shows a short text, while the label attribute holds a longer sentence that also
    // says the data is out of date.
    expectAll(tree, {textAttr("9/23 기준"), R"("label":"오래된 정보, 9/23 기준")"}, "ko");
}

// Nothing is stored, so there is no snapshot language to follow and the device language decides.
// The link leads to the time grid without naming a day.
TEST_F(AgendaProcessTest, EmptyContainerAsksForTheApp) {
    struct Case {
        const char* locale;
        const char* message;
    } cases[] = {{"ko", "앱을 열어 일정을 불러오세요"}, {"en", "Open the app to load your agenda"}};
    for (const auto& c : cases) {
        auto tree = render("medium", "light", c.locale);
        expectAll(tree, {textAttr(c.message), R"("url":"plumeboard://calendar?view=timegrid")"}, c.locale);
    }
}

TEST_F(AgendaProcessTest, GalleryTextsFollowTheSystemLanguage) {
    struct Case {
        const char* lang;
        const char* name;
    } cases[] = {
        {"ko_KR.UTF-8", "한눈에 보기"}, {"fr_FR.UTF-8", "At a glance"}, {"en_US.UTF-8", "At a glance"}};
    for (const auto& c : cases) {
        // The list command takes its language from LANG, not from a --locale argument. French has
        // no text of its own and falls back to English.
        auto r = runProgram(home.root, std::string("env LANG=") + c.lang + " " + kWidgets + " list");
        ASSERT_EQ(r.code, 0) << r.err;
        auto at = r.out.find("app.plumeboard.desktop.widget.agenda");
        ASSERT_NE(at, std::string::npos);
        // Cuts the output down to the widget's own line, so the name and the families are not
        // matched in the line of another widget.
        auto line = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_NE(line.find(std::string("\"") + c.name + "\""), std::string::npos) << c.lang << ": " << line;
        EXPECT_NE(line.find(R"(["systemMedium","systemLarge"])"), std::string::npos) << line;
    }
    // The configuration offers medium and large only.
    auto small = runProgram(home.root, kWidgets + " render --kind agenda --family small --out '" +
                                           (home.root / "small.png").string() + "'");
    // A family that the widget does not offer ends the program with exit code 2. runProgram is
    // called directly here, because widgets() expects code 0.
    EXPECT_EQ(small.code, 2);
    auto extraLarge = runProgram(home.root, kWidgets + " render --kind agenda --family extraLarge --out '" +
                                                (home.root / "xl.png").string() + "'");
    EXPECT_EQ(extraLarge.code, 2);
}

}  // namespace
}  // namespace pb::macwidget
