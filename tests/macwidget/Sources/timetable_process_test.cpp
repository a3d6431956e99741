// The timetable widget end to end: plumeboard-desktop's headless driver
// stores a snapshot, plumeboard-widgets answers timelines and renders every
// family and scheme from it, in Seoul time.

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "macwidget/Sources/widget_process.hpp"
#include "platform/ui/layout.hpp"

namespace pb::macwidget {
namespace {

using liveactivity::TimetableLocale;
using testing::runProgram;
using testing::storeThroughDesktop;
using testing::TempHome;

// The zone is set on the child's command line, so minutes of the day and midnight come out the
// same whatever zone the test machine uses.
const std::string kWidgets = std::string("env TZ=Asia/Seoul ") + PB_WIDGETS_EXE;

// 2026-09-10 10:20 in Seoul.
constexpr const char* kTenTwenty = "1789003200";

// Quotes without escaping, so the text must hold no quote, backslash or control character.
std::string jsonText(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// One block as the snapshot stores it. Start and end are minutes since midnight: 660 to 750 is
// 11:00–12:30.
std::string blockJSON(const std::string& id, const std::string& noteId, const std::string& taskId,
                      const std::string& title, const std::string& noteTitle, std::int64_t start,
                      std::int64_t end, bool done, bool inProgress, bool inherited,
                      const std::optional<std::string>& color) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    std::string out = "{\"id\":" + jsonText(id) + ",\"noteId\":" + jsonText(noteId) +
                      ",\"taskId\":" + jsonText(taskId) + ",\"title\":" + jsonText(title) +
                      ",\"noteTitle\":" + jsonText(noteTitle) + ",\"startMinute\":" + std::to_string(start) +
                      ",\"endMinute\":" + std::to_string(end) + ",\"done\":" + flag(done) +
                      ",\"inProgress\":" + flag(inProgress) + ",\"inherited\":" + flag(inherited);
    // Without a colour the key is left out altogether, not written as null.
    if (color) out += ",\"color\":" + jsonText(*color);
    return out + "}";
}

// Puts a snapshot together for the fixed day 2026-09-10. counts is a complete JSON object, while
// unscheduled is the inside of an array: elements already joined by commas, or an empty string for
// none.
std::string snapshotJSON(const std::string& locale, const std::string& dateLabel, const std::string& counts,
                         const std::vector<std::string>& blocks, const std::string& unscheduled) {
    std::string joined;
    for (const auto& b : blocks) joined += (joined.empty() ? "" : ",") + b;
    return R"({"version":1,"generatedAtMs":1788998400000,"timezone":"Asia/Seoul","dayKey":"2026-09-10","dateLabel":)" +
           jsonText(dateLabel) + ",\"locale\":" + jsonText(locale) + ",\"counts\":" + counts +
           ",\"blocks\":[" + joined + "],\"unscheduled\":[" + unscheduled +
           R"(],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})";
}

// The sample day of the widget gallery, as the page would store it.
std::string sampleSnapshot(TimetableLocale locale) {
    // Titles, ids, times and colours come from the model's own sample data, so a change there
    // shows up in the expected texts, links and timeline dates of the sample tests.
    const auto day = liveactivity::TimetableSampleData::day(locale, false);
    std::vector<std::string> blocks;
    for (const auto& b : day.blocks)
        blocks.push_back(blockJSON(b.id, b.noteId, b.taskId, b.title, b.noteTitle, b.startMinute, b.endMinute,
                                   b.done, b.inProgress, b.inherited, b.colorHex));
    std::string unscheduled;
    for (const auto& u : day.unscheduled)
        unscheduled += std::string(unscheduled.empty() ? "" : ",") + "{\"id\":" + jsonText(u.id) +
                       ",\"noteId\":" + jsonText(u.noteId) + ",\"taskId\":" + jsonText(u.taskId) +
                       ",\"title\":" + jsonText(u.title) + ",\"done\":false}";
    // The counts are written by hand and must agree with the sample day: five blocks and two
    // unscheduled tasks make 7, and the blocks last 60 + 90 + 60 + 60 + 60 = 330 minutes, shown as
    // 5h 30m.
    return snapshotJSON(locale == TimetableLocale::en ? "en" : "ko", day.dateLabel,
                        R"({"total":7,"completed":1,"inProgress":1,"scheduledMinutes":330})", blocks,
                        unscheduled);
}

// The demo session's day (scripts/run).
std::string demoSnapshot() {
    // Three blocks and one unscheduled task make the total of 4; 60 + 90 + 90 minutes make the 240
    // that the large family shows as four hours.
    return snapshotJSON(
        "ko", "9월 10일", R"({"total":4,"completed":1,"inProgress":1,"scheduledMinutes":240})",
        {blockJSON("b1", "n-b1", "t-b1", "아침 검토", "오늘 할 일", 540, 600, true, false, false, "#4F7CFF"),
         blockJSON("b2", "n-b2", "t-b2", "디자인 리뷰", "제품 노트", 660, 750, false, true, false, "#E35D70"),
         blockJSON("b3", "n-b3", "t-b3", "주간 계획", "팀 노트", 840, 930, false, false, false, "#2FB38A")},
        R"({"id":"u1","noteId":"n-u1","taskId":"t-u1","title":"메일 정리","done":false})");
}

// A laid-out tree read back from a render's dump.
ui::LayoutNode fromJSON(const json::Element& e) {
    // Rebuilds the tree depth first. Each node needs a kind and a frame, while attributes and
    // children may be absent. The strings are copied, so the result does not depend on the parsed
    // document staying alive.
    ui::LayoutNode node;
    node.kind = std::string(e["kind"].get_string().value());
    auto frame = e["frame"].get_array().value();
    std::vector<double> values;
    for (auto v : frame) values.push_back(v.get_double().value());
    // The four numbers are taken in the order of the frame's members; at() throws if the dump
    // gives fewer.
    node.frame = {values.at(0), values.at(1), values.at(2), values.at(3)};
    if (auto attributes = e["attributes"].get_object(); !attributes.error()) {
        for (auto field : attributes.value())
            node.add(std::string(field.key), std::string(field.value.get_string().value()));
    }
    if (auto children = e["children"].get_array(); !children.error()) {
        for (auto child : children.value()) node.children.push_back(fromJSON(child));
    }
    return node;
}

// Each test gets a fresh fixture, and with it an empty home. Nothing is installed in the test
// process itself: the desktop program and the widget program share state only through the files
// under home.root, so store() has to come before timeline() or render() when a test needs a
// snapshot.
class TimetableProcess : public ::testing::Test {
protected:
    // Stores the snapshot through the desktop program's command.
    void store(const std::string& snapshot) { storeThroughDesktop(home.root, {snapshot}); }

    // Returns the program's standard output for an exact comparison. options is appended as it
    // stands, so it must begin with a space. A bad exit code is recorded without stopping, and the
    // output is still returned.
    std::string timeline(const std::string& now, const std::string& options = "") {
        auto r = runProgram(home.root, kWidgets + " timeline --kind timetable --now " + now + options);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }

    // Renders a family and gives the dump as a tree; the PNG must exist.
    ui::LayoutNode render(const std::string& family, const std::string& now,
                          const std::string& scheme = "light", const std::string& options = "") {
        // Family and scheme are both in the names, so renders of different families or schemes
        // within one test keep separate files.
        const auto png = home.root / (family + "-" + scheme + ".png");
        const auto dumpFile = home.root / (family + "-" + scheme + ".json");
        // An image left by an earlier render of the same family and scheme would otherwise satisfy
        // the check below.
        std::filesystem::remove(png);
        auto r = runProgram(home.root, kWidgets + " render --kind timetable --family " + family + " --now " +
                                           now + " --scheme " + scheme + options + " --out '" + png.string() +
                                           "' --dump '" + dumpFile.string() + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        auto bytes = files::read_file(png);
        // A PNG file starts with one non-ASCII byte followed by the letters PNG, hence the offset
        // of 1. EXPECT is used because the ASSERT macros cannot return from a function that gives
        // back a value.
        EXPECT_TRUE(bytes.ok() && bytes->substr(1, 3) == "PNG") << family;
        auto text = files::read_file(dumpFile);
        // A dump that cannot be read or parsed gives an empty node, so the failure surfaces in the
        // calling test's own lookups.
        if (!text.ok()) return {};
        auto document = json::Document::parse(*text);
        if (!document.ok()) return {};
        return fromJSON(document->root());
    }

    // The render receipt a group holds, or nullopt if it cannot be read; comparing that with an
    // expected string then fails as an ordinary mismatch.
    std::optional<std::string> receipt(std::string_view group) {
        auto bytes = files::read_file(home.group(group) / "widget-render-v1.json");
        if (!bytes.ok()) return std::nullopt;
        return *bytes;
    }

    TempHome home;
};

// Dates are whole seconds given as text. The added .0 matches the way the program prints them:
// 1789003200 becomes 1789003200.0. The entries all share one content and are unredacted.
std::string entriesJSON(const std::vector<std::string>& dates, const std::string& content) {
    std::string out;
    for (const auto& d : dates)
        out += std::string(out.empty() ? "" : ",") + R"({"date":)" + d + R"(.0,"content":")" + content +
               R"(","redacted":false})";
    return out;
}

// The full output line, newline included, since the tests compare it byte for byte. reload is
// whole seconds too and gets its .0 here.
std::string timelineJSON(const std::vector<std::string>& dates, const std::string& content,
                         const std::string& reload, const std::string& family = "systemSmall") {
    return R"({"kind":"app.plumeboard.desktop.widget.timetable","family":")" + family + R"(","entries":[)" +
           entriesJSON(dates, content) + R"(],"reload":{"policy":"after","date":)" + reload + ".0}}\n";
}

bool hasText(const ui::LayoutNode& root, std::string_view text) {
    return root.find("Text", "text", text) != nullptr;
}

// Gives an empty string when the tree has no widgetURL, so a comparison reports the difference
// instead of indexing an empty list.
std::string widgetURL(const ui::LayoutNode& root) {
    auto urls = root.find_all("widgetURL");
    return urls.empty() ? "" : urls[0]->attribute("url");
}

// The first entry is now, and the others are the block boundaries still ahead: 11:30, 13:00,
// 14:00, 15:00, 16:00, 16:30 and 17:30. Those at 9:00 and 10:00 have passed. The reload comes 1800
// seconds after now, at 10:50.
TEST_F(TimetableProcess, SampleDayTimelineAndReceipt) {
    store(sampleSnapshot(TimetableLocale::ko));
    EXPECT_EQ(timeline(kTenTwenty), timelineJSON({"1789003200", "1789007400", "1789012800", "1789016400",
                                                  "1789020000", "1789023600", "1789025400", "1789029000"},
                                                 "day", "1789005000"));
    // Both groups hold the same receipt, with the time in milliseconds: 1789003200 seconds times
    // 1000. It is read ahead of the 23:50 run, whose time would not match.
    const std::string expected =
        R"({"kind":"app.plumeboard.desktop.widget.timetable","at":1789003200000,"loaded":true})";
    EXPECT_EQ(receipt(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID), expected);
    EXPECT_EQ(receipt(app_identity::app_group_id), expected);
    // 23:50: nothing left before midnight, which is the reload.
    EXPECT_EQ(timeline("1789051800"), timelineJSON({"1789051800"}, "day", "1789052400"));
}

// After 10:20 the boundaries left are 11:00, 12:30, 14:00 and 15:30. The reload at 10:50 falls
// before the first of them, so reloading does not wait for a block to start or end.
TEST_F(TimetableProcess, DemoDayTimeline) {
    store(demoSnapshot());
    EXPECT_EQ(timeline(kTenTwenty),
              timelineJSON({"1789003200", "1789005600", "1789011000", "1789016400", "1789021800"}, "day",
                           "1789005000"));
}

// The texts each family must show for the sample day in one language, and the spoken label of the
// large family's rail.
struct SampleLanguage {
    TimetableLocale locale;
    std::vector<std::string> small, medium, large;
    std::string railLabel;
};

// The values follow from the sample day at 10:20: the block running from 10:00 to 11:30 has 70
// minutes left, one of seven tasks is done, and the rail spans the first start, 9:00, to the last
// end, 17:30.
const SampleLanguage kSampleLanguages[] = {
    {TimetableLocale::ko,
     {"9월 10일 (수)", "1", "지금", "PCR 돌리기", "10:00–11:30", "1시간 10분 남음", "완료 1/7"},
     {"오늘 시간표 · 9월 10일 (수)", "완료 1/7", "지금", "· 1시간 10분 남음", "랩 미팅", "젤 전기영동",
      "미배정 2"},
     {"오늘 시간표 · 9월 10일 (수)", "실험 준비", "미배정", "시약 주문", "세미나 신청", "완료 1/7",
      "· 5시간 30분"},
     "하루 9:00–17:30, 지금 10:20"},
    {TimetableLocale::en,
     {"Wed, Sep 10", "1", "Now", "Run PCR", "10:00–11:30", "1h 10m left", "1/7 done"},
     {"Today · Wed, Sep 10", "1/7 done", "Now", "· 1h 10m left", "Lab meeting", "Gel electrophoresis",
      "2 unscheduled"},
     {"Today · Wed, Sep 10", "Prep experiment", "Unscheduled", "Order reagents", "Register seminar",
      "1/7 done", "· 5h 30m"},
     "Day 9:00–17:30, now 10:20"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SampleLanguage. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const SampleLanguage& language, std::ostream* os) {
    *os << liveactivity::rawValue(language.locale);
}

// Each language and scheme on its own, so each test stays short.
class TimetableSampleRenders : public TimetableProcess,
                               public ::testing::WithParamInterface<std::tuple<SampleLanguage, std::string>> {
};

// Stores the sample day once and renders all three families from it at 10:20. Colours are compared
// as lower-case hex with alpha, the form the dump uses.
TEST_P(TimetableSampleRenders, EveryFamily) {
    const auto& [language, scheme] = GetParam();
    store(sampleSnapshot(language.locale));
    const bool english = language.locale == TimetableLocale::en;
    const bool dark = scheme == "dark";
    const std::string backdrop = dark ? "#323232ff" : "#ecececff";
    const std::string label = (english ? "en " : "ko ") + scheme;

    auto small = render("small", kTenTwenty, scheme);
    for (const auto& text : language.small) EXPECT_TRUE(hasText(small, text)) << label << " " << text;
    EXPECT_TRUE(small.find("Color", "color", backdrop)) << label;
    // The accessibility label spells the count out in words, where the visible text is the short
    // 1/7.
    EXPECT_TRUE(small.find("accessibility", "label", english ? "1 of 7 completed" : "전체 7개 중 1개 완료"));
    EXPECT_TRUE(small.find("Circle", "fill", "#0ea5e9ff")) << label;
    EXPECT_EQ(widgetURL(small), "plumeboard://calendar?view=timegrid&day=2026-09-10");

    auto medium = render("medium", kTenTwenty, scheme);
    for (const auto& text : language.medium) EXPECT_TRUE(hasText(medium, text)) << label << " " << text;
    EXPECT_TRUE(medium.find("Image", "name", "tray"));
    EXPECT_TRUE(medium.find("Color", "color", backdrop)) << label;

    auto large = render("large", kTenTwenty, scheme);
    for (const auto& text : language.large) EXPECT_TRUE(hasText(large, text)) << label << " " << text;
    EXPECT_TRUE(large.find("accessibility", "label", language.railLabel)) << label;
    const auto links = large.find_all("Link");
    // One link for each of the five scheduled blocks; the two unscheduled tasks add none. This has
    // to be an ASSERT, because the loop below indexes a five-element array by the number of links.
    ASSERT_EQ(links.size(), 5u) << label;
    const char* urls[] = {"plumeboard://task?note=n1&task=t1", "plumeboard://task?note=n1&task=t2",
                          "plumeboard://task?note=n2&task=t3", "plumeboard://task?note=n1&task=t4",
                          "plumeboard://task?note=n3&task=t5"};
    for (std::size_t i = 0; i < links.size(); ++i) EXPECT_EQ(links[i]->attribute("url"), urls[i]);
    // The first block is the completed one, so its title is struck through and it carries a check
    // mark, in a green that differs between light and dark.
    const auto* first = links[0]->find("Text", "text", english ? "Prep experiment" : "실험 준비");
    ASSERT_TRUE(first);
    EXPECT_NE(first->attribute("strikethrough"), "");
    const auto* check = links[0]->find("Image", "name", "checkmark");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->attribute("color"), dark ? "#32d74bff" : "#28cd41ff");
    EXPECT_EQ(widgetURL(large), "plumeboard://calendar?view=timegrid&day=2026-09-10");
}

// Two languages times two schemes give four tests. GoogleTest wants unique names made of letters,
// digits and underscores, which the pair of language and scheme provides.
INSTANTIATE_TEST_SUITE_P(LanguagesAndSchemes, TimetableSampleRenders,
                         ::testing::Combine(::testing::ValuesIn(kSampleLanguages),
                                            ::testing::Values(std::string("light"), std::string("dark"))),
                         [](const auto& param) {
                             return std::string(liveactivity::rawValue(std::get<0>(param.param).locale)) +
                                    "_" + std::get<1>(param.param);
                         });

// At 10:20 no block is running: the first ended at 10:00 and the second starts at 11:00. The small
// family therefore shows the coming block with 40 minutes to go, even though that block is already
// marked as in progress.
TEST_F(TimetableProcess, DemoDayRenders) {
    store(demoSnapshot());
    auto small = render("small", kTenTwenty);
    for (const char* text : {"다음", "디자인 리뷰", "11:00–12:30", "40분 후", "완료 1/4"})
        EXPECT_TRUE(hasText(small, text)) << text;
    // The block's own colour, stored as #E35D70, comes back in lower case with full alpha.
    EXPECT_TRUE(small.find("Circle", "fill", "#e35d70ff"));
    auto medium = render("medium", kTenTwenty, "dark");
    EXPECT_TRUE(hasText(medium, "미배정 1"));
    EXPECT_TRUE(hasText(medium, "아침 검토"));
    EXPECT_TRUE(hasText(medium, "주간 계획"));
    EXPECT_TRUE(hasText(medium, "다음"));
    auto large = render("large", kTenTwenty);
    EXPECT_TRUE(large.find("accessibility", "label", "하루 9:00–15:30, 지금 10:20"));
    EXPECT_TRUE(hasText(large, "· 4시간"));
    const auto links = large.find_all("Link");
    ASSERT_EQ(links.size(), 3u);
    // The second link in the list is the block b2, and its URL carries both the note id and the
    // task id.
    EXPECT_EQ(links[1]->attribute("url"), "plumeboard://task?note=n-b2&task=t-b2");
    EXPECT_TRUE(links[1]->find("Circle", "fill", "#6366f2ff"));  // in progress: the accent dot
}

// Checks the rail's geometry with blocks at the edges of the day. The span is 540 to 1080 minutes,
// so a minute is w/540 wide. The snapshot is also sparse: no date label, only a total in the
// counts, and blocks without a colour.
TEST_F(TimetableProcess, RailFramesRelativeToItsReader) {
    store(snapshotJSON("en", "", R"({"total":3})",
                       {blockJSON("a", "n", "a", "A", "", 540, 600, false, false, false, std::nullopt),
                        blockJSON("b", "n", "b", "B", "", 1070, 1080, false, false, false, std::nullopt),
                        blockJSON("c", "n", "c", "C", "", 1079, 1080, false, false, false, std::nullopt)},
                       ""));
    auto large = render("large", "1789014600");  // 13:30
    const auto readers = large.find_all("GeometryReader");
    ASSERT_EQ(readers.size(), 1u);
    const auto& reader = readers[0]->frame;
    const double w = reader.width;
    const auto capsules = readers[0]->find_all("Capsule");
    // Three blocks but four capsules: the first is not a block, which is why the loop below reads
    // from i + 1.
    ASSERT_EQ(capsules.size(), 4u);
    // A segment is at least 3 wide, and the last is moved left to stay inside the rail. With w =
    // 324 the first is 36 wide at 0, the second 6 wide at 318, and the third, whose one minute
    // would be 0.6 wide at 323.4, is 3 wide at 321.
    struct Segment {
        double x, width;
    } expected[] = {{0, std::max(w * 60 / 540, 3.0)},
                    {w * 530 / 540, std::max(w * 10 / 540, 3.0)},
                    {std::min(w * 539 / 540, w - 3), 3}};
    // Dumps round frames to two decimals.
    for (std::size_t i = 0; i < 3; ++i) {
        // The dumped x is not relative to the reader, so the reader's own x is subtracted first.
        EXPECT_NEAR(capsules[i + 1]->frame.x - reader.x, expected[i].x, 0.01) << i;
        EXPECT_NEAR(capsules[i + 1]->frame.width, expected[i].width, 0.01) << i;
    }
    const auto* tick = readers[0]->find("RoundedRectangle", "radius", "1");
    ASSERT_TRUE(tick);
    // 13:30 is minute 810, and (810 − 540) / 540 is one half, so the tick's left edge lies one
    // unit before the middle of the rail.
    EXPECT_NEAR(tick->frame.x - reader.x, w / 2 - 1, 0.01);
    EXPECT_TRUE(large.find("accessibility", "label", "Day 9:00–18:00, now 13:30"));
}

// One language per test, so each test stays short.
class TimetableProcessIn : public TimetableProcess, public ::testing::WithParamInterface<TimetableLocale> {};

// The time is 172800 seconds after 10:20 on the snapshot's day, which makes it 10:20 on 12
// September. The stored day is still drawn, but each family must mark it with its date in orange.
TEST_P(TimetableProcessIn, StaleDayShowsTheBadge) {
    constexpr const char* later = "1789176000";  // two days on
    const char* text = GetParam() == TimetableLocale::en ? "as of 9/10" : "9/10 기준";
    store(sampleSnapshot(GetParam()));
    for (const char* family : {"small", "medium", "large"}) {
        auto tree = render(family, later);
        const auto* badge = tree.find("Text", "text", text);
        ASSERT_TRUE(badge) << family;
        EXPECT_EQ(badge->attribute("color"), "#ff9500ff") << family;
    }
}

// Nothing is stored here, so the language has to come from the command line instead of the
// snapshot. The timeline has a single entry and reloads after 900 seconds, half the 1800 used when
// a day is loaded.
TEST_P(TimetableProcessIn, WithoutASnapshotTheAppMustBeOpened) {
    const bool english = GetParam() == TimetableLocale::en;
    const std::string locale = english ? " --locale en" : " --locale ko";
    const char* text =
        english ? "Open the app to load today's timetable" : "앱을 열어 오늘 시간표를 불러오세요";
    EXPECT_EQ(timeline(kTenTwenty, locale), timelineJSON({"1789003200"}, "needsApp", "1789004100"));
    for (const char* family : {"small", "medium", "large"}) {
        auto tree = render(family, kTenTwenty, "light", locale);
        EXPECT_TRUE(hasText(tree, text)) << family;
        // With no snapshot there is no day to open, so the link leaves out the day parameter.
        EXPECT_EQ(widgetURL(tree), "plumeboard://calendar?view=timegrid");
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TimetableProcessIn,
                         ::testing::Values(TimetableLocale::ko, TimetableLocale::en),
                         [](const auto& param) { return std::string(liveactivity::rawValue(param.param)); });

// The message is checked along with exit code 2, so that a refusal for some other reason, such as
// a mistyped option, does not pass for this one.
TEST_F(TimetableProcess, AnUnofferedFamilyIsRefused) {
    auto refused = runProgram(home.root, kWidgets + " render --kind timetable --family extraLarge --out '" +
                                             (home.root / "x.png").string() + "'");
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("does not offer the family extraLarge"), std::string::npos) << refused.err;
}

// Each run sets its own LANG, so the machine's setting does not decide the result. French stands
// for a language without a translation here and must get the English name.
TEST_F(TimetableProcess, GalleryNameFollowsTheLanguage) {
    auto korean = runProgram(home.root, "env LANG=ko_KR.UTF-8 " + std::string(PB_WIDGETS_EXE) + " list");
    EXPECT_EQ(korean.code, 0);
    EXPECT_NE(korean.out.find("오늘 시간표"), std::string::npos) << korean.out;
    auto french = runProgram(home.root, "env LANG=fr_FR.UTF-8 " + std::string(PB_WIDGETS_EXE) + " list");
    EXPECT_EQ(french.code, 0);
    EXPECT_NE(french.out.find("Today's timetable"), std::string::npos) << french.out;
}

}  // namespace
}  // namespace pb::macwidget
