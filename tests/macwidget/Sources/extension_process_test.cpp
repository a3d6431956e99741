// plumeboard-widgets as a program: the host's commands against a storage
// root, and a snapshot stored by plumeboard-desktop's headless driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <tuple>
#include <utility>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "macwidget/Sources/temp_home.hpp"

namespace pb::macwidget {
namespace {

using testing::TempHome;

struct Output {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs `command` under a shell with PB_HOME set, standard output and error
// captured. `timeout` keeps a stuck program from hanging the test. Leak
// checking stays on, with the suppressions for the font stack's caches, so a
// leak in the programs fails the run.
Output runProgram(const std::filesystem::path& home, const std::string& command,
                  const std::string& input = "") {
    auto errFile = home / "stderr.txt";
    std::string line = "PB_HOME='" + home.string() +
                       "' LSAN_OPTIONS='suppressions=" PB_TEST_SOURCE_DIR
                       "/lsan.supp' LANG=C LANGUAGE= timeout 60 " +
                       command + " 2>'" + errFile.string() + "'";
    if (!input.empty()) {
        auto in = home / "driver-input.jsonl";
        std::ofstream(in) << input;
        line += " < '" + in.string() + "'";
    }
    Output result;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (auto err = files::read_file(errFile); err.ok()) result.err = *err;
    return result;
}

const std::string kWidgets = PB_WIDGETS_EXE;
constexpr const char* kNoon = "1789009200";  // 2026-09-10 12:00 in Seoul

TEST(ExtensionProcess, ListsTheFiveWidgetsInBundleOrder) {
    TempHome home;
    auto r = runProgram(home.root, kWidgets + " list");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> kinds;
    std::size_t at = 0;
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
    auto suite = home.defaults->suite(app_identity::app_group_id);
    ASSERT_TRUE(suite);
    ASSERT_TRUE(suite
                    ->set_string("pb.timetableWidget.v1",
                                 R"({"version":1,"generatedAtMs":1789000000000,"dayKey":"2026-09-10",)"
                                 R"("deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})")
                    .ok());
    TempHome::uninstall();
    auto snapshot = runProgram(home.root, kWidgets + " snapshot --now " + kNoon);
    EXPECT_EQ(snapshot.code, 0) << snapshot.err;
    EXPECT_NE(snapshot.out.find(R"("source":"defaults:group.app.plumeboard.desktop")"), std::string::npos)
        << snapshot.out;
    EXPECT_NE(snapshot.out.find(R"("stale":false)"), std::string::npos) << snapshot.out;

    auto png = home.root / "calendar.png";
    auto dump = home.root / "calendar.json";
    auto r =
        runProgram(home.root, kWidgets + " render --kind calendar --family large --scheme dark --now " +
                                  kNoon + " --out '" + png.string() + "' --dump '" + dump.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("content":"summary")"), std::string::npos);
    auto bytes = files::read_file(png);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    auto tree = files::read_file(dump);
    ASSERT_TRUE(tree.ok());
    // The dark backdrop fills the 364x382 large widget.
    EXPECT_NE(tree->find(R"("frame":[0.0,0.0,364.0,382.0])"), std::string::npos);
    EXPECT_NE(tree->find("#18181bff"), std::string::npos);
}

#ifdef PB_DESKTOP_EXE
// The desktop program stores the snapshot; the extension finds it current.
// Only a missing executable skips: a desktop program that does not store the
// snapshot fails the test.
TEST(ExtensionProcess, FindsWhatTheDesktopProgramStored) {
    if (!std::filesystem::exists(PB_DESKTOP_EXE)) GTEST_SKIP() << "plumeboard-desktop is not built";
    TempHome home;
    const std::string snapshot =
        R"({"version":1,"generatedAtMs":1789000000000,"dayKey":"2026-09-10","timezone":"Asia/Seoul",)"
        R"("blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})";
    auto stored = runProgram(home.root, std::string(PB_DESKTOP_EXE) + " --headless",
                             R"({"id":1,"call":"widget_set_snapshot","args":{"snapshot":)" + snapshot +
                                 "}}\n" + R"({"wait":1})" + "\n");
    ASSERT_EQ(stored.code, 0) << stored.err;
    ASSERT_NE(stored.out.find(R"({"id":1,"ok":{"ok":true,"bytes":)"), std::string::npos)
        << stored.out << stored.err;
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
#endif

// ---- the work dashboard ---------------------------------------------------------

std::string dashboardSnapshot(const std::string& locale) {
    const bool ko = locale == "ko";
    auto entry = [](const char* note, const char* task, const std::string& title,
                    const std::string& noteTitle, const char* due, const char* state) {
        std::string s = std::string(R"({"id":")") + note + ":" + task + R"(","noteId":")" + note +
                        R"(","taskId":")" + task + R"(","title":")" + title + R"(","noteTitle":")" +
                        noteTitle + "\"";
        if (due) s += std::string(R"(,"due":")") + due + "\"";
        return s + R"(,"state":")" + state + "\"}";
    };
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

#ifdef PB_DESKTOP_EXE
class DashboardProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(PB_DESKTOP_EXE)) GTEST_SKIP() << "plumeboard-desktop is not built";
    }
    // Stores through the desktop program's headless driver, as the page does.
    void store(const std::string& snapshot) {
        auto stored =
            runProgram(home.root, "env TZ=Asia/Seoul " + std::string(PB_DESKTOP_EXE) + " --headless",
                       R"({"id":1,"call":"widget_set_snapshot","args":{"snapshot":)" + snapshot + "}}\n" +
                           R"({"wait":1})" + "\n");
        ASSERT_EQ(stored.code, 0) << stored.err;
        ASSERT_NE(stored.out.find(R"({"id":1,"ok":{"ok":true,"bytes":)"), std::string::npos)
            << stored.out << stored.err;
    }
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
        renderedTimeline = r.out;
        auto bytes = files::read_file(png);
        EXPECT_TRUE(bytes.ok() && bytes->substr(1, 3) == "PNG") << family << " " << scheme;
        auto tree = files::read_file(dump);
        return tree.ok() ? *tree : "";
    }

    TempHome home;
    // What the last render printed: the timeline it drew the first entry of.
    std::string renderedTimeline;
};

bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

std::string quoted(const std::string& name, const std::string& value) {
    return "\"" + name + "\":\"" + value + "\"";
}

// The bars of a dump (rounded rectangles of radius 1.5), in tree order: their
// fill and their height in points.
std::vector<std::pair<std::string, double>> bars(const std::string& dump) {
    std::vector<std::pair<std::string, double>> out;
    auto doc = json::Document::parse(dump);
    if (!doc.ok()) return out;
    std::function<void(json::Element)> walk = [&](json::Element node) {
        std::string_view kind, radius, fill;
        if (!node["kind"].get(kind) && kind == "RoundedRectangle" &&
            !node["attributes"]["radius"].get(radius) && radius == "1.5" &&
            !node["attributes"]["fill"].get(fill)) {
            double height = 0;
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
    auto receipt = files::read_file(home.group(app_identity::team_app_group_id) / "widget-render-v1.json");
    ASSERT_TRUE(receipt.ok());
    EXPECT_EQ(*receipt,
              R"({"kind":"app.plumeboard.desktop.widget.dashboard","at":1790038800000,"loaded":true})");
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
    EXPECT_TRUE(has(none.out, R"("reload":{"policy":"after","date":1790089500.0})")) << none.out;
    for (const auto& [locale, text] :
         {std::pair<std::string, std::string>{"ko", "앱을 열어 업무 대시보드를 갱신하세요"},
          {"en", "Open the app to refresh the work dashboard"}}) {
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
        EXPECT_TRUE(has(tree, quoted("text", "앱을 열어 업무 대시보드를 갱신하세요"))) << family;
    }
    auto receipt = files::read_file(home.group(app_identity::app_group_id) / "widget-render-v1.json");
    ASSERT_TRUE(receipt.ok());
    EXPECT_EQ(*receipt,
              R"({"kind":"app.plumeboard.desktop.widget.dashboard","at":1790038800000,"loaded":true})");
}

// The texts one snapshot language shows, whatever the device's language.
struct DashboardLanguage {
    const char* snapshot;
    const char* ring;
    const char* working;
    const char* workingSpoken;
    const char* completion;
    const char* delta;
    const char* inProgress;
    const char* overdue;
    const char* title;
    const char* workingOn;
    const char* note;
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
    const DashboardLanguage& language = kDashboardLanguages[std::get<0>(GetParam())];
    const std::string& family = std::get<1>(GetParam());
    store(dashboardSnapshot(language.snapshot));
    for (const char* device : {"ko", "en"}) {
        for (const char* scheme : {"light", "dark"}) {
            SCOPED_TRACE(std::string(device) + " " + scheme);
            auto tree = render(family, scheme, device, kDashboardNine);
            EXPECT_TRUE(has(renderedTimeline, R"("content":"summary")")) << renderedTimeline;
            EXPECT_TRUE(has(tree, std::string(scheme) == "dark" ? "#18181bff" : "#f6f5f3ff"));
            EXPECT_TRUE(has(tree, quoted("url", "plumeboard://dashboard")));
            if (family == "small") {
                EXPECT_TRUE(has(tree, quoted("text", "13")));
                EXPECT_TRUE(has(tree, quoted("label", language.ring)));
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
                double tallest = 0;
                for (const auto& [fill, height] : history) tallest = std::max(tallest, height);
                EXPECT_EQ(tallest, 26);
                EXPECT_EQ(history.back().first, "#7cd56eff");
                EXPECT_NE(history.front().first, "#7cd56eff");
                EXPECT_TRUE(has(tree, quoted("text", language.inProgress)));
                EXPECT_TRUE(has(tree, quoted("text", "9/19")));
                EXPECT_TRUE(has(tree, "#d82425ff"));
                EXPECT_TRUE(has(tree, quoted("url", "plumeboard://task?note=n1&task=t4")));
                EXPECT_TRUE(has(tree, quoted("url", "plumeboard://task?note=n1&task=t1")));
                EXPECT_FALSE(has(tree, quoted("url", "plumeboard://task?note=n2&task=t2")));
            } else {
                EXPECT_TRUE(has(tree, quoted("text", language.title)));
                EXPECT_TRUE(has(tree, quoted("text", "12%")));
                // Fourteen days of history, then the week ahead from today.
                auto charts = bars(tree);
                ASSERT_EQ(charts.size(), 21u);
                EXPECT_EQ(charts[13].first, "#7cd56eff");
                EXPECT_EQ(charts[14].first, "#199198ff");
                EXPECT_EQ(charts[14].second, 22);
                EXPECT_TRUE(has(tree, quoted("text", language.soonCaption)));
                EXPECT_TRUE(has(tree, quoted("text", language.workingOn)));
                EXPECT_TRUE(has(tree, quoted("text", language.note)));
                EXPECT_TRUE(has(tree, quoted("text", language.assignees)));
                EXPECT_TRUE(has(tree, quoted("text", "9/14")));
                EXPECT_TRUE(has(tree, quoted("text", "3/8")));
                EXPECT_TRUE(has(tree, quoted("url", "plumeboard://task?note=n2&task=t2")));
                EXPECT_FALSE(has(tree, quoted("url", "plumeboard://task?note=n3&task=t3")));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndFamilies, DashboardRender,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(std::string("small"), std::string("medium"),
                                                              std::string("large"))));

TEST_F(DashboardProcess, AnOldSnapshotWearsTheBadge) {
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
    store(dashboardSnapshot("ko"));
    EXPECT_TRUE(has(render("small", "dark", "en", "1790125200"), quoted("text", "9/22 기준")));
}

TEST_F(DashboardProcess, GalleryNameFollowsTheSystemLanguage) {
    auto korean = runProgram(home.root, "env LC_ALL= LC_MESSAGES= LANG=ko_KR.UTF-8 " + kWidgets + " list");
    ASSERT_EQ(korean.code, 0) << korean.err;
    EXPECT_TRUE(has(korean.out, R"("kind":"app.plumeboard.desktop.widget.dashboard","name":"업무 대시보드")"))
        << korean.out;
    auto french = runProgram(home.root, "env LC_ALL= LC_MESSAGES= LANG=fr_FR.UTF-8 " + kWidgets + " list");
    EXPECT_TRUE(has(
        french.out,
        R"("kind":"app.plumeboard.desktop.widget.dashboard","name":"Work dashboard",)"
        R"("description":"Remaining work, completion rate, overdue items and this week's pace at a glance.",)"
        R"("families":["systemSmall","systemMedium","systemLarge"]})"))
        << french.out;
}
#endif

}  // namespace
}  // namespace pb::macwidget
