// The today-note widget end to end: a snapshot stored by plumeboard-desktop's
// headless driver, then plumeboard-widgets' timeline and render commands in
// Seoul time.

#include <gtest/gtest.h>

#include "core/files.hpp"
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

// Runs the command-line programs in a private home and compares what they print, draw and leave on
// disk with literal text. Builder functions assemble snapshot JSON by hand, the fixture stores it
// and runs the widget commands, and the tests search the returned JSON for attributes. GoogleTest
// makes a new fixture, and so a new home, for each test, so a test has to store its snapshot
// before it asks for a timeline or render of it. Task titles, ids and counts appear both in the
// builders and in the expected values, so they have to change together.
const std::string kSeoul = "env TZ=Asia/Seoul ";
// 2026-09-22 10:00, 23:45 and 2026-09-24 10:00 in Seoul.
const std::string kTen = "1790038800";
// Fifteen minutes before local midnight, which is nearer than the half hour a reload waits at
// kTen.
const std::string kQuarterToMidnight = "1790088300";
// 172800 seconds, exactly 48 hours, after kTen, so the stored day 2026-09-22 is no longer today.
const std::string kTwoDaysLater = "1790211600";

// Ids, flags and counts are the same in both languages and only the titles differ. The total of 5
// and done of 1 are written out rather than counted from the items, so adding or finishing an item
// means editing them too.
std::string sampleNote(bool english) {
    // The flags are pasted in as raw JSON after the title, so they must be empty or start with a
    // comma: t1 ends up as an object with taskId, title and "done":true.
    auto item = [&](const char* id, const char* ko, const char* en, const char* flags) {
        return std::string(R"({"taskId":")") + id + R"(","title":")" + (english ? en : ko) + "\"" + flags +
               "}";
    };
    return std::string(R"({"noteId":"note-today","title":")") +
           (english ? "Tue, Sep 22, 2026" : "2026-09-22 (화)") +
           R"(","total":5,"done":1,"deepLink":"plumeboard://note?id=note-today","items":[)" +
           item("t1", "세포 배양 배지 교체", "Change culture medium", R"(,"done":true)") + "," +
           item("t2", "PCR 결과 정리", "Summarize PCR results", R"(,"inProgress":true)") + "," +
           item("t3", "랩 미팅 자료 마무리", "Finish lab meeting slides", "") + "," +
           item("t4", "시약 주문서 제출", "Submit reagent order", "") + "," +
           item("t5", "논문 초록 수정", "Revise abstract", "") + "]}";
}

// The extra text goes in just before the closing brace, so it must be empty or begin with a comma.
// Nothing is escaped here, so the locale and the extra text have to be valid JSON fragments
// already.
std::string snapshot(const std::string& locale, long long generatedAtMs, const std::string& extra) {
    return R"({"version":1,"dayKey":"2026-09-22","timezone":"Asia/Seoul","locale":")" + locale +
           R"(","generatedAtMs":)" + std::to_string(generatedAtMs) +
           R"(,"blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22")" + extra + "}";
}

// The English snapshot is stamped 60000 ms after the Korean one, which makes it the newer of the
// two when a test stores both in turn.
std::string sampleSnapshot(bool english) {
    return snapshot(english ? "en" : "ko", english ? 1790035260000 : 1790035200000,
                    R"(,"todayNote":)" + sampleNote(english));
}

// The demo day of scripts/run: blocks and an unscheduled task, no note.
std::string demoSnapshot() {
    // There is no todayNote key at all, which is what leads to the noNote content. The
    // generatedAtMs equals that of the Korean sample, so the English sample also counts as newer
    // than this day.
    return R"({"version":1,"generatedAtMs":1790035200000,"timezone":"Asia/Seoul","dayKey":"2026-09-22",)"
           R"("dateLabel":"09월 22일","locale":"ko","counts":{"total":4,"completed":1,"inProgress":1,)"
           R"("scheduledMinutes":240},"blocks":[{"id":"b1","noteId":"n-b1","taskId":"t-b1","title":"아침 검토",)"
           R"("noteTitle":"오늘 할 일","startMinute":540,"endMinute":600,"done":true,"inProgress":false,)"
           R"("inherited":false,"color":"#4F7CFF"}],"unscheduled":[{"id":"u1","noteId":"n-u1","taskId":"t-u1",)"
           R"("title":"메일 정리","done":false}],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22"})";
}

bool has(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// The closing quote makes this match a whole value: looking for "4" does not hit a text of "40".
// The text is not escaped, so it must hold no quotes or backslashes.
std::string textAttr(const std::string& text) {
    return R"("text":")" + text + "\"";
}

class TodayNoteProcess : public ::testing::Test {
protected:
    // Call this before any render in a test; a second call stores over the first in the same home.
    void storeThroughTheDesktop(const std::string& text) { storeThroughDesktop(home.root, {text}, kSeoul); }

    // The env prefix sets the time zone for the child process alone, so the zone of the machine
    // running the tests does not shift day boundaries.
    Output widgets(const std::string& args) { return runProgram(home.root, kSeoul + kWidgets + " " + args); }

    // Leaves out --family, so the answer is for the family the command picks by itself. A failing
    // exit code is reported but does not stop the test, and the output is still returned.
    std::string timeline(const std::string& now, const std::string& extra = "") {
        auto r = widgets("timeline --kind todaynote --now " + now + extra);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }

    // The dump of one render; the PNG is checked and left in the home.
    std::string render(const std::string& family, const std::string& scheme, const std::string& now,
                       const std::string& extra = "") {
        // Family and scheme make up the file names, so a repeated pair in one test writes to the
        // same two files. The dump is read before returning, so earlier results stay intact.
        auto png = home.root / ("todaynote-" + family + "-" + scheme + ".png");
        auto dump = home.root / ("todaynote-" + family + "-" + scheme + ".json");
        auto r = widgets("render --kind todaynote --family " + family + " --scheme " + scheme + " --now " +
                         now + extra + " --out '" + png.string() + "' --dump '" + dump.string() + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        auto bytes = files::read_file(png);
        // A PNG file starts with one non-ASCII byte followed by the letters PNG, hence the offset
        // of 1.
        EXPECT_TRUE(bytes.ok() && bytes->substr(1, 3) == "PNG") << family << " " << scheme;
        auto tree = files::read_file(dump);
        // An unreadable dump becomes an empty string, which fails a search for expected text but
        // would satisfy a check that something is absent. Pair absence checks with at least one
        // presence check.
        return tree.ok() ? *tree : "";
    }

    std::optional<std::string> receipt(std::string_view group) {
        auto bytes = files::read_file(home.group(group) / "widget-render-v1.json");
        // No value means the receipt could not be read, and that compares unequal to any expected
        // string.
        if (!bytes.ok()) return std::nullopt;
        return *bytes;
    }

    TempHome home;
};

TEST_F(TodayNoteProcess, SampleNoteTimelineAndReceipt) {
    storeThroughTheDesktop(sampleSnapshot(false));
    // The reload falls 1800 seconds after the given time: 1790038800 + 1800 = 1790040600. The
    // comparison covers the whole output, including key order and the final newline.
    EXPECT_EQ(timeline(kTen), R"({"kind":"app.plumeboard.desktop.widget.todaynote","family":"systemSmall",)"
                              R"("entries":[{"date":1790038800.0,"content":"summary","redacted":false}],)"
                              R"("reload":{"policy":"after","date":1790040600.0}})"
                              "\n");
    const std::string expected =
        R"({"kind":"app.plumeboard.desktop.widget.todaynote","at":1790038800000,"loaded":true})";
    // The receipt carries the --now of its run in milliseconds, so it is compared here, before the
    // second timeline call with a later time. The same content is expected in both app groups.
    EXPECT_EQ(receipt(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID), expected);
    EXPECT_EQ(receipt(app_identity::app_group_id), expected);
    // Half an hour from 23:45 would be 00:15, but the reload comes at 1790089200, which is
    // midnight, because the note of the day changes then.
    EXPECT_TRUE(has(timeline(kQuarterToMidnight), R"("reload":{"policy":"after","date":1790089200.0})"));
}

// What the sample note draws in one language.
struct SampleTexts {
    // Title of the one task in progress, t2.
    const char* working;
    // The accessibility label, which puts words around the title that are not in the visible text.
    const char* spoken;
    const char* remaining;
    // Looked up as a label, not as visible text, in the small family.
    const char* progress;
    const char* more;
    // Display order rather than stored order: the task in progress leads, open tasks keep their
    // stored order, and the finished t1 goes last.
    std::vector<std::string> rows;  // t2, t3, t4, t5, t1
};

const SampleTexts kKoreanSample = {
    "PCR 결과 정리",
    "지금 하는 일: PCR 결과 정리",
    "남은 업무",
    "5개 중 1개 완료",
    "그리고 1개 더",
    {"PCR 결과 정리", "랩 미팅 자료 마무리", "시약 주문서 제출", "논문 초록 수정", "세포 배양 배지 교체"}};
const SampleTexts kEnglishSample = {"Summarize PCR results",
                                    "Working on: Summarize PCR results",
                                    "Remaining",
                                    "1 of 5 done",
                                    "and 1 more",
                                    {"Summarize PCR results", "Finish lab meeting slides",
                                     "Submit reagent order", "Revise abstract", "Change culture medium"}};

class TodayNoteSampleRenders : public TodayNoteProcess {
protected:
    // One colour scheme per test keeps each run of the programs short.
    void expectEveryFamily(const SampleTexts& language, const std::string& scheme) {
        // The link of the whole widget is the deepLink of the note, not the calendar link at the
        // top level of the snapshot.
        const std::string widgetURL = R"("attributes":{"url":"plumeboard://note?id=note-today"})";
        const std::string backdrop = scheme == "light" ? "#f6f5f3ff" : "#18181bff";

        auto small = render("small", scheme, kTen);
        EXPECT_TRUE(has(small, textAttr(language.working)));
        EXPECT_TRUE(has(small, R"("label":")" + std::string(language.spoken) + "\""));
        // Remaining work is total minus done, 5 - 1 = 4.
        EXPECT_TRUE(has(small, textAttr("4")));
        EXPECT_TRUE(has(small, textAttr(language.remaining)));
        EXPECT_TRUE(has(small, R"("label":")" + std::string(language.progress) + "\""));
        // The drawn share is done over total, 1 / 5 = 0.2.
        EXPECT_TRUE(has(small, R"("trim":"0-0.2")"));

        auto medium = render("medium", scheme, kTen);
        EXPECT_TRUE(has(medium, R"(,26.0,26.0],"attributes":{"width":"26","height":"26"})"));
        // The medium family has room for four rows. Row 0 is t2, so the task id is i + 2, running
        // up to t5 for row 3.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(has(medium, textAttr(language.rows[i])));
            EXPECT_TRUE(has(
                medium, R"("url":"plumeboard://task?note=note-today&task=t)" + std::to_string(i + 2) + "\""));
        }
        // The fifth row, the finished t1, is left out and counted in the "more" line instead: 5 -
        // 4 = 1.
        EXPECT_FALSE(has(medium, textAttr(language.rows[4])));
        EXPECT_TRUE(has(medium, textAttr(language.more)));

        auto large = render("large", scheme, kTen);
        EXPECT_TRUE(has(large, R"(,30.0,30.0],"attributes":{"width":"30","height":"30"})"));
        // Each search starts where the previous row was found, so the rows must appear in this
        // order and not merely be present.
        std::size_t at = 0;
        for (const auto& row : language.rows) {
            at = large.find(textAttr(row), at);
            EXPECT_NE(at, std::string::npos) << row;
        }
        EXPECT_FALSE(has(large, textAttr(language.more)));
        // Only the done row is struck through.
        const std::string struck =
            scheme == "light" ? R"("strikethrough":"#00000080")" : R"("strikethrough":")";
        // One match and no second one after it. In the dark scheme the pattern stops before the
        // colour, so a strikethrough of any colour counts.
        const auto first = large.find(struck);
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(large.find(struck, first + 1), std::string::npos);

        for (const auto* dump : {&small, &medium, &large}) {
            EXPECT_TRUE(has(*dump, widgetURL));
            EXPECT_TRUE(has(*dump, R"("color":")" + backdrop + "\""));
        }
    }
};

TEST_F(TodayNoteSampleRenders, KoreanSampleLight) {
    storeThroughTheDesktop(sampleSnapshot(false));
    expectEveryFamily(kKoreanSample, "light");
}

TEST_F(TodayNoteSampleRenders, KoreanSampleDark) {
    storeThroughTheDesktop(sampleSnapshot(false));
    expectEveryFamily(kKoreanSample, "dark");
}

// The English note is stored over the Korean one, as a newer snapshot.
TEST_F(TodayNoteSampleRenders, EnglishSampleStoredLaterLight) {
    storeThroughTheDesktop(sampleSnapshot(false));
    storeThroughTheDesktop(sampleSnapshot(true));
    expectEveryFamily(kEnglishSample, "light");
}

TEST_F(TodayNoteSampleRenders, EnglishSampleStoredLaterDark) {
    storeThroughTheDesktop(sampleSnapshot(false));
    storeThroughTheDesktop(sampleSnapshot(true));
    expectEveryFamily(kEnglishSample, "dark");
}

// The widget draws a calendar link for the day in place of the snapshot's own deepLink, which asks
// for the timegrid view.
TEST_F(TodayNoteProcess, DemoDayWithoutANote) {
    storeThroughTheDesktop(demoSnapshot());
    EXPECT_TRUE(has(timeline(kTen), R"("content":"noNote")"));
    EXPECT_TRUE(has(timeline(kTen), R"("reload":{"policy":"after","date":1790040600.0})"));
    for (const std::string family : {"small", "medium", "large"}) {
        auto dump = render(family, "light", kTen);
        EXPECT_TRUE(has(dump, textAttr("오늘 노트가 없어요"))) << family;
        EXPECT_TRUE(has(dump, "plumeboard://calendar?view=calendar&day=2026-09-22")) << family;
        // This word is part of the Korean stale badge, which must not show while the snapshot is
        // from today.
        EXPECT_FALSE(has(dump, "기준")) << family;
    }
}

// The badge date comes from the stored day, 9/22, although the render is for 9/24.
TEST_F(TodayNoteProcess, StaleBadgeTwoDaysLater) {
    storeThroughTheDesktop(demoSnapshot());
    EXPECT_TRUE(has(render("medium", "light", kTwoDaysLater), textAttr("9/22 기준")));
    storeThroughTheDesktop(sampleSnapshot(true));
    auto small = render("small", "light", kTwoDaysLater);
    EXPECT_TRUE(has(small, textAttr("as of 9/22")));
    // Searched without an attribute name, so the old progress may appear neither as text nor as a
    // label.
    EXPECT_FALSE(has(small, "1 of 5 done"));
    auto medium = render("medium", "dark", kTwoDaysLater);
    EXPECT_TRUE(has(medium, textAttr("as of 9/22")));
    EXPECT_FALSE(has(medium, "1 of 5 done"));
}

// Nothing is stored at first, so --locale is what selects the language of the prompt.
TEST_F(TodayNoteProcess, WithoutAUsableSnapshot) {
    struct Case {
        const char* locale;
        const char* text;
    } cases[] = {{"ko", "앱을 열어 오늘 노트를 불러오세요"}, {"en", "Open the app to load today's note"}};
    for (const auto& c : cases) {
        // With no snapshot the next try comes after 900 seconds, 1790039700 - 1790038800, half the
        // wait used when one is loaded.
        EXPECT_TRUE(has(
            timeline(kTen, std::string(" --locale ") + c.locale),
            R"("content":"needsApp","redacted":false}],"reload":{"policy":"after","date":1790039700.0})"));
        auto dump = render("medium", "light", kTen, std::string(" --locale ") + c.locale);
        EXPECT_TRUE(has(dump, textAttr(c.text))) << c.locale;
        // The link has no day parameter, since there is no snapshot to take a day from.
        EXPECT_TRUE(has(dump, R"("url":"plumeboard://calendar?view=calendar")")) << c.locale;
    }
    EXPECT_TRUE(
        has(*receipt(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID), R"("loaded":false)"));

    // Another version, written straight into the container: its own tag
    // decides the language, and it counts as loaded.
    auto file =
        home.group(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) / "timetable-widget-v1.json";
    std::filesystem::create_directories(file.parent_path());
    std::string v2 = sampleSnapshot(true);
    // The 11 characters replaced are exactly the "version":1 pair with its quotes, so the rest of
    // the JSON stays as it was.
    v2.replace(v2.find(R"("version":1)"), 11, R"("version":2)");
    ASSERT_TRUE(files::replace_atomically(file, v2).ok());
    // The prompt is English despite --locale ko, because the file itself says "en".
    EXPECT_TRUE(has(render("small", "light", "1790039000", " --locale ko"),
                    textAttr("Open the app to load today's note")));
    EXPECT_TRUE(has(*receipt(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID), R"("loaded":true)"));
}

TEST_F(TodayNoteProcess, GalleryNameAndOfferedFamilies) {
    auto ko = runProgram(home.root, "env LANG=ko_KR.UTF-8 " + kWidgets + " list");
    EXPECT_TRUE(has(ko.out, "오늘 노트")) << ko.out;
    // French has no name of its own in the list and falls back to the English one.
    auto fr = runProgram(home.root, "env LANG=fr_FR.UTF-8 " + kWidgets + " list");
    EXPECT_TRUE(has(fr.out, "Today's note")) << fr.out;
    auto png = home.root / "x.png";
    auto r = widgets("render --kind todaynote --family extraLarge --out '" + png.string() + "'");
    // An unoffered family is refused with exit code 2 rather than drawn in another size.
    EXPECT_EQ(r.code, 2);
}

}  // namespace
}  // namespace pb::macwidget
