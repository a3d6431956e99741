// The expanded summary: its layout in the smallest and the largest panel,
// the rows' completion marks, every text with its font and colour, and
// which callback each tap reaches.

#include "macnative/overlay/blob_expanded_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "macnative/overlay/overlay_view_fixtures.hpp"
#include "platform/ui/hit_test.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/ui/test_printers.hpp"

namespace pb::macnative {
namespace {

using testing::layFixed;
using testing::nodeWith;
using testing::nth;
using testing::snapshotWith;
using testing::task;
using testing::textNode;
using ui::Rect;

const ui::Color kAccent = ui::Color::srgb(1, 0, 0);

// Records which callback ran, with the item's task id where there is one.
struct Calls {
    std::vector<std::string> log;

    PBBlobExpandedView view(PBSnapshot snapshot, PBCompactProgress progress,
                            PBHandoffAttention attention = PBHandoffAttention::none()) {
        return PBBlobExpandedView{
            std::move(snapshot),
            progress,
            kAccent,
            std::move(attention),
            [this] { log.push_back("handoffs"); },
            [this](const PBTaskItem& item) { log.push_back("open " + item.taskId); },
            [this](const PBTaskItem& item) { log.push_back("toggle " + item.taskId); },
            [this] { log.push_back("today"); },
            [this] { log.push_back("collapse"); },
        };
    }
};

std::vector<PBTaskItem> openTasks(int n) {
    std::vector<PBTaskItem> out;
    for (int i = 0; i < n; ++i)
        out.push_back(task("t" + std::to_string(i), "Task " + std::to_string(i), PBTaskState::todo, "09:00"));
    return out;
}

// With no task the stack keeps its natural 123 points (header 38, divider 1,
// empty text 12 + 2 × 22, divider 1, footer 27) and is centred in the
// 148-point panel, 12.5 from the top. Header: ring 14, "9월 23일" 6 × 6 wide,
// "0%" 2 × 5.5 wide ending 8 before the 20-point close button, all centred
// on the 20-point row padded 12 / 10 / 8.
TEST(ExpandedLayout, EmptyDayInTheSmallestPanel) {
    Calls calls;
    const auto r = layFixed(calls.view(snapshotWith({}, {}), PBCompactProgress(0, 0)).body(), {340, 148});
    EXPECT_RECT(nth(r.root, "VStack", 0).frame, (Rect{0, 12.5, 340, 123}));
    EXPECT_RECT(nth(r.root, "HStack", 0).frame, (Rect{12, 22.5, 316, 20}));
    EXPECT_RECT(nth(r.root, "Circle", 0).frame, (Rect{12, 25.5, 14, 14}));
    EXPECT_RECT(textNode(r.root, "9월 23일").frame, (Rect{34, 26.5, 36, 12}));
    EXPECT_RECT(textNode(r.root, "0%").frame, (Rect{289, 27, 11, 11}));
    EXPECT_RECT(nth(r.root, "Button", 0).frame, (Rect{308, 22.5, 20, 20}));
    EXPECT_RECT(nth(r.root, "Divider", 0).frame, (Rect{0, 50.5, 340, 1}));
    // "오늘 할 일이 없어요": 11 scalars × 6, centred in the full width.
    EXPECT_RECT(textNode(r.root, "오늘 할 일이 없어요").frame, (Rect{137, 73.5, 66, 12}));
    EXPECT_TRUE(r.root.find_all("ScrollView").empty());
    EXPECT_RECT(nth(r.root, "Divider", 1).frame, (Rect{0, 107.5, 340, 1}));
    EXPECT_RECT(nth(r.root, "Button", 1).frame, (Rect{0, 108.5, 340, 27}));
    EXPECT_RECT(nth(r.root, "Image", 1).frame, (Rect{12, 117, 8.1, 10}));
    EXPECT_RECT(textNode(r.root, "오늘 노트 열기").frame, (Rect{26.1, 116.5, 44, 11}));
    EXPECT_EQ(nth(r.root, "clipShape", 0).attribute("radius"), "22");
}

// Twelve rows of 42.4 points (title 12, 2, meta 10.5, mark above the title's
// baseline, padded 6) need 516.8 with the list's padding, more than the 393
// that the 460-point panel leaves: the list takes those 393 and scrolls.
TEST(ExpandedLayout, TwelveRowsScrollInTheLargestPanel) {
    Calls calls;
    const auto r =
        layFixed(calls.view(snapshotWith(openTasks(12), {}), PBCompactProgress(0, 12)).body(), {340, 460});
    EXPECT_RECT(nth(r.root, "VStack", 0).frame, (Rect{0, 0, 340, 460}));
    EXPECT_RECT(nth(r.root, "HStack", 0).frame, (Rect{12, 10, 316, 20}));
    EXPECT_RECT(nth(r.root, "Divider", 0).frame, (Rect{0, 38, 340, 1}));
    const auto& scroll = nth(r.root, "ScrollView", 0);
    EXPECT_RECT(scroll.frame, (Rect{0, 39, 340, 393}));
    EXPECT_EQ(scroll.attribute("contentHeight"), "516.8");
    EXPECT_EQ(scroll.attribute("indicators"), "true");
    // Rows follow each other without spacing, the first 4 below the top.
    const auto& first = textNode(r.root, "Task 0");
    EXPECT_RECT(first.frame, (Rect{38, 54.9, 36, 12}));
    EXPECT_DOUBLE_EQ(textNode(r.root, "Task 11").frame.y, 54.9 + 11 * 42.4);
    EXPECT_RECT(nth(r.root, "Divider", 1).frame, (Rect{0, 432, 340, 1}));
    EXPECT_RECT(textNode(r.root, "오늘 노트 열기").frame, (Rect{26.1, 441, 44, 11}));
}

// The card under the header: capsule 18 × 18, the two lines 2 apart, the
// whole padded 12 / 8 over the hand-off colour at 0.1.
TEST(ExpandedLayout, HandoffCardBetweenHeaderAndDivider) {
    Calls calls;
    const auto r = layFixed(calls
                                .view(snapshotWith({}, {}), PBCompactProgress(0, 0),
                                      PBHandoffAttention(2, "h1", "Budget", "Mina"))
                                .body(),
                            {340, 460});
    const auto& card = nodeWith(r.root, "accessibility", "label", "받은 업무 전달 2건 열기");
    // 38 header + 43.4 card + 1 + 56 + 1 + 27 = 166.4, centred in 460.
    const double top = (460 - 166.4) / 2;
    EXPECT_RECT(card.frame, (Rect{0, top + 38, 340, 43.4}));
    EXPECT_RECT(nth(r.root, "Capsule", 0).frame, (Rect{12, top + 46, 18, 18}));
    EXPECT_RECT(textNode(r.root, "받은 업무 전달 — 답해 주세요").frame, (Rect{38, top + 48.4, 102, 12}));
    EXPECT_RECT(textNode(r.root, "Mina · Budget").frame, (Rect{38, top + 62.4, 71.5, 11}));
    EXPECT_EQ(nth(r.root, "Color", 0).attribute("color"), "#de593d1a");
    EXPECT_DOUBLE_EQ(nth(r.root, "Divider", 0).frame.y, top + 38 + 43.4);
}

// The mark's 18 × 18 hit area around the 13 × 13 ZStack, and its baseline:
// the open circle has none, so its bottom sits on the title's first
// baseline; the check symbol's own baseline lines up with the title's.
TEST(RowView, MarkHitAreaAndBaselines) {
    std::vector<std::string> log;
    const auto row = [&](PBTaskState state) {
        return PBBlobRowView{task("t", "Title", state), kAccent, [&] { log.push_back("open"); },
                             [&] { log.push_back("toggle"); }}
            .body()
            .frame({.width = 340});
    };
    struct Case {
        PBTaskState state;
        double height;
        Rect mark;  // the 18 × 18 frame
        Rect title;
    } cases[] = {
        // Above the baseline: the 13-point ZStack and 2.5 of its frame (15.5)
        // over the title's 9.6; below it 2.4 + 2 + 10.5 under the title.
        {PBTaskState::todo, 42.4, {12, 6, 18, 18}, {38, 11.9, 30, 12}},
        // The check's baseline is 3 + 5.6 into the ZStack: 11.1 with the frame.
        {PBTaskState::completed, 38, {12, 6, 18, 18}, {38, 7.5, 30, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.state));
        const auto r = layFixed(row(c.state), {340, c.height});
        EXPECT_RECT(nth(r.root, "Button", 0).frame, (Rect{0, 0, 340, c.height}));
        EXPECT_RECT(nth(r.root, "Button", 1).frame, c.mark);
        EXPECT_RECT(nth(r.root, "ZStack", 0).frame, (Rect{c.mark.x + 2.5, c.mark.y + 2.5, 13, 13}));
        const Rect title = textNode(r.root, "Title").frame;
        EXPECT_RECT(title, c.title);
        const double baseline = title.y + 0.8 * 12;
        if (c.state == PBTaskState::completed) {
            const Rect check = nodeWith(r.root, "Image", "name", "checkmark").frame;
            EXPECT_NEAR(check.y + 0.8 * 7, baseline, 1e-9);
        } else {
            const Rect circle = nth(r.root, "ZStack", 0).frame;
            EXPECT_NEAR(circle.y + circle.height, baseline, 1e-9);
        }

        // The whole 18 × 18 takes the toggle, even its corners outside the
        // circle; just beside it, and anywhere else in the row, the open.
        const struct {
            ui::Point at;
            const char* expected;
        } hits[] = {
            {{c.mark.x + 0.5, c.mark.y + 0.5}, "toggle"},
            {{c.mark.x + 17.5, c.mark.y + 17.5}, "toggle"},
            {{c.mark.x + 9, c.mark.y + 9}, "toggle"},
            {{c.mark.x - 0.5, c.mark.y + 9}, "open"},
            {{c.mark.x + 18.5, c.mark.y + 9}, "open"},
            {{c.title.x + 5, c.title.y + 5}, "open"},
            {{300, 2}, "open"},
        };
        for (const auto& h : hits) {
            log.clear();
            const ui::HitRegion* target = ui::tap_target_at(r, h.at);
            ASSERT_NE(target, nullptr) << h.at.x << "," << h.at.y;
            target->action();
            EXPECT_EQ(log, std::vector<std::string>{h.expected}) << h.at.x << "," << h.at.y;
        }
    }
}

// Every tap of the summary reaches its own callback, once, and no other.
TEST(ExpandedHits, EachElementCallsItsCallback) {
    Calls calls;
    const auto r =
        layFixed(calls
                     .view(snapshotWith({task("a", "Alpha")}, {task("b", "Beta", PBTaskState::completed)}),
                           PBCompactProgress(1, 2), PBHandoffAttention(1, "h1", "Budget", std::nullopt))
                     .body(),
                 {340, 300});
    const auto centre = [](const Rect& f) { return ui::Point{f.x + f.width / 2, f.y + f.height / 2}; };
    const auto& marks = r.root.find_all("ZStack");
    // The header ring is the first ZStack; then one mark per row.
    ASSERT_GE(marks.size(), 3u);
    const struct {
        const char* name;
        ui::Point at;
        std::vector<std::string> expected;
    } cases[] = {
        {"close", centre(nodeWith(r.root, "Image", "name", "xmark").frame), {"collapse"}},
        {"card text", centre(textNode(r.root, "Budget").frame), {"handoffs"}},
        {"card arrow", centre(nodeWith(r.root, "Image", "name", "arrow.up.right").frame), {"handoffs"}},
        {"first mark", centre(marks[1]->frame), {"toggle a"}},
        {"first title", centre(textNode(r.root, "Alpha").frame), {"open a"}},
        {"completed mark", centre(marks[2]->frame), {"toggle b"}},
        {"completed row's empty end", {320, centre(textNode(r.root, "Beta").frame).y}, {"open b"}},
        {"footer text", centre(textNode(r.root, "오늘 노트 열기").frame), {"today"}},
        {"footer's empty end", {320, centre(textNode(r.root, "오늘 노트 열기").frame).y}, {"today"}},
    };
    for (const auto& c : cases) {
        calls.log.clear();
        const ui::HitRegion* target = ui::tap_target_at(r, c.at);
        ASSERT_NE(target, nullptr) << c.name;
        target->action();
        EXPECT_EQ(calls.log, c.expected) << c.name;
    }
    // The header outside its close button catches nothing.
    EXPECT_EQ(ui::tap_target_at(r, centre(textNode(r.root, "9월 23일").frame)), nullptr);
}

TEST(ExpandedHits, UnsetCallbacksDoNothing) {
    const PBBlobExpandedView view{snapshotWith({task("a", "Alpha")}, {}), PBCompactProgress(0, 1), kAccent,
                                  PBHandoffAttention(3, std::nullopt, std::nullopt, std::nullopt)};
    const auto r = layFixed(view.body(), {340, 200});
    // The same regions as with callbacks set (close, card, mark, title,
    // footer), each with an action that an unset callback leaves harmless:
    // calling an empty one would throw.
    std::size_t actions = 0;
    for (const auto& region : r.regions) {
        if (!region.action) continue;
        ++actions;
        EXPECT_NO_THROW(region.action());
    }
    EXPECT_GE(actions, 5u);
}

TEST(ExpandedRows, ActiveThenCompletedCutToTwelve) {
    std::vector<PBTaskItem> active;
    std::vector<PBTaskItem> completed;
    for (int i = 0; i < 5; ++i) active.push_back(task("a" + std::to_string(i), "A"));
    for (int i = 0; i < 10; ++i)
        completed.push_back(task("c" + std::to_string(i), "C", PBTaskState::completed));
    std::vector<std::string> ids;
    for (const auto& item : expandedRows(snapshotWith(active, completed))) ids.push_back(item.taskId);
    EXPECT_EQ(ids, (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "c0", "c1", "c2", "c3", "c4", "c5",
                                             "c6"}));

    // Completed tasks may come first in neither list's order but the snapshot's.
    std::vector<PBTaskItem> many;
    for (int i = 0; i < 14; ++i) many.push_back(task("m" + std::to_string(i), "M"));
    EXPECT_EQ(expandedRows(snapshotWith(many, {task("late", "L", PBTaskState::completed)})).size(), 12u);
    EXPECT_EQ(expandedRows(snapshotWith(many, {})).back().taskId, "m11");
    EXPECT_TRUE(expandedRows(snapshotWith({}, {})).empty());
}

// A text of the dump: its font and colour as printed (light scheme, where
// the texts over the dark material take the dark scheme's colours).
struct Shown {
    std::string text;
    std::string font;
    std::string color;
};

struct DumpCase {
    const char* name;
    PBSnapshot snapshot;
    PBCompactProgress progress;
    PBHandoffAttention attention;
    std::vector<Shown> texts;
    std::vector<std::string> labels;  // spoken labels, in tree order
    std::vector<std::string> absent;  // texts that must not be shown ("" for an empty text)
};

constexpr const char* kPrimary = "#ffffffd9";
constexpr const char* kSecondary = "#ffffff8c";
constexpr const char* kWhite = "#ffffffff";

std::vector<DumpCase> dumpCases() {
    std::vector<PBTaskItem> five;
    std::vector<PBTaskItem> ten;
    for (int i = 0; i < 5; ++i) five.push_back(task("a" + std::to_string(i), "Active " + std::to_string(i)));
    for (int i = 0; i < 10; ++i)
        ten.push_back(task("c" + std::to_string(i), "Done " + std::to_string(i), PBTaskState::completed));

    return {
        {"no hand-off, empty day",
         snapshotWith({}, {}),
         PBCompactProgress(0, 0),
         PBHandoffAttention(0, "h", "Title", "Mina"),
         {{"9월 23일", "system 12 semibold", kPrimary},
          {"0%", "system 11 semibold tnum", kSecondary},
          {"오늘 할 일이 없어요", "system 12 regular", kSecondary},
          {"오늘 노트 열기", "system 11 semibold", kSecondary}},
         {"닫기"},
         {"받은 업무 전달 — 답해 주세요", "Mina · Title"}},
        {"150 hand-offs: the capsule says 99+, the label the full count",
         snapshotWith({}, {}),
         PBCompactProgress(0, 0),
         PBHandoffAttention(150, "h", "Budget review", "Mina"),
         {{"99+", "system 10 bold rounded tnum", kWhite},
          {"받은 업무 전달 — 답해 주세요", "system 12 semibold", kPrimary},
          {"Mina · Budget review", "system 11 regular", kSecondary}},
         {"닫기", "받은 업무 전달 150건 열기"},
         {}},
        {"title without a sender",
         snapshotWith({}, {}),
         PBCompactProgress(0, 0),
         PBHandoffAttention(1, "h", "Budget review", std::nullopt),
         {{"1", "system 10 bold rounded tnum", kWhite}, {"Budget review", "system 11 regular", kSecondary}},
         {"닫기", "받은 업무 전달 1건 열기"},
         {" · Budget review"}},
        {"empty title with a sender: first line only",
         snapshotWith({}, {}),
         PBCompactProgress(0, 0),
         PBHandoffAttention(2, "h", "", "Mina"),
         {{"받은 업무 전달 — 답해 주세요", "system 12 semibold", kPrimary}},
         {"닫기", "받은 업무 전달 2건 열기"},
         {"Mina", "Mina · "}},
        {"absent title with a sender: first line only",
         snapshotWith({}, {}),
         PBCompactProgress(0, 0),
         PBHandoffAttention(2, "h", std::nullopt, "Mina"),
         {{"받은 업무 전달 — 답해 주세요", "system 12 semibold", kPrimary}},
         {"닫기", "받은 업무 전달 2건 열기"},
         {"Mina"}},
        {"fifteen tasks: the five active, then the first seven completed",
         snapshotWith(five, ten),
         PBCompactProgress(10, 15),
         PBHandoffAttention::none(),
         {{"67%", "system 11 semibold tnum", kSecondary},
          {"Active 0", "system 12 semibold", kPrimary},
          {"Active 4", "system 12 semibold", kPrimary},
          {"Done 0", "system 12 semibold", kSecondary},
          {"Done 6", "system 12 semibold", kSecondary}},
         {"닫기", "완료로 표시", "완료로 표시", "완료로 표시", "완료로 표시", "완료로 표시", "완료 해제",
          "완료 해제", "완료 해제", "완료 해제", "완료 해제", "완료 해제", "완료 해제"},
         {"Done 7", "Done 9", "오늘 할 일이 없어요"}},
        {"empty text, empty due time, status never shown",
         snapshotWith({task("a", "", PBTaskState::inProgress, ""),
                       task("b", "Call", PBTaskState::failure, "14:30", "Meeting notes")},
                      {}),
         PBCompactProgress(0, 2),
         PBHandoffAttention::none(),
         {{"(빈 항목)", "system 12 semibold", kPrimary},
          {"Notes", "system 10.5 regular", kSecondary},
          {"14:30", "system 10.5 regular", kSecondary},
          {"Meeting notes", "system 10.5 regular", kSecondary}},
         {"닫기", "완료로 표시", "완료로 표시"},
         {"", "status label", "in_progress"}},
        {"empty date label",
         snapshotWith({}, {}, ""),
         PBCompactProgress(0, 0),
         PBHandoffAttention::none(),
         {{"", "system 12 semibold", kPrimary}, {"0%", "system 11 semibold tnum", kSecondary}},
         {"닫기"},
         {}},
    };
}

// Laid out and painted with the production faces, an emoji in a task title
// draws as a colour glyph inside the title's frame.
TEST(ExpandedPaint, EmojiInATitleDrawInColour) {
    const std::string title = "Ship it \U0001F680\U0001F389";
    Calls calls;
    ui::PangoMeasurer measurer;
    const auto r =
        ui::layout(calls.view(snapshotWith({task("a", title)}, {}), PBCompactProgress(0, 1)).body(),
                   {340, 148}, ui::Environment{}, measurer);
    const auto& text = textNode(r.root, title);
    const auto bitmap = ui::paint(r.draws, r.size, {.scale = 2, .background = ui::Rgba{1, 1, 1, 1}});
    ASSERT_TRUE(bitmap.ok());
    int coloured = 0;
    for (int y = static_cast<int>(text.frame.y * 2);
         y < static_cast<int>((text.frame.y + text.frame.height) * 2); ++y)
        for (int x = static_cast<int>(text.frame.x * 2);
             x < static_cast<int>((text.frame.x + text.frame.width) * 2); ++x) {
            const ui::Rgba p = bitmap->at(x, y);
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 0.25) ++coloured;
        }
    EXPECT_GT(coloured, 20);
}

TEST(ExpandedDump, TextsFontsColoursAndSpokenLabels) {
    for (const auto& c : dumpCases()) {
        SCOPED_TRACE(c.name);
        Calls calls;
        const auto r = layFixed(calls.view(c.snapshot, c.progress, c.attention).body(), {340, 460});
        for (const auto& t : c.texts) {
            const auto& n = textNode(r.root, t.text);
            EXPECT_EQ(n.attribute("font"), t.font) << t.text;
            EXPECT_EQ(n.attribute("color"), t.color) << t.text;
        }
        std::vector<std::string> labels;
        for (const auto* n : r.root.find_all("accessibility")) labels.push_back(n->attribute("label"));
        EXPECT_EQ(labels, c.labels);
        for (const auto& a : c.absent)
            EXPECT_EQ(r.root.find("Text", "text", a), nullptr) << "shown: '" << a << "'";
    }
}

TEST(ExpandedDump, MarksTitlesAndSymbols) {
    Calls calls;
    const auto r =
        layFixed(calls
                     .view(snapshotWith({task("a", "Open")}, {task("b", "Closed", PBTaskState::completed)}),
                           PBCompactProgress(0, 0), PBHandoffAttention(1, "h", "T", "F"))
                     .body(),
                 {340, 300});
    // The accent is only in the marks: outline inside the circle at full
    // opacity, fill at 0.55 under a white heavy check.
    const auto circles = r.root.find_all("Circle");
    ASSERT_EQ(circles.size(), 4u);  // ring track and arc, then the two marks
    EXPECT_EQ(circles[2]->attribute("stroke"), "#ff0000ff");
    EXPECT_EQ(circles[2]->attribute("lineWidth"), "1.5");
    EXPECT_EQ(circles[2]->attribute("inset"), "0.75");
    EXPECT_EQ(circles[3]->attribute("fill"), "#ff00008c");
    const auto& check = nodeWith(r.root, "Image", "name", "checkmark");
    EXPECT_EQ(check.attribute("font"), "system 7 heavy");
    EXPECT_EQ(check.attribute("color"), kWhite);
    EXPECT_EQ(nodeWith(r.root, "Image", "name", "xmark").attribute("font"), "system 10 bold");
    EXPECT_EQ(nodeWith(r.root, "Image", "name", "arrow.up.right").attribute("font"), "system 10 semibold");
    EXPECT_EQ(nodeWith(r.root, "Image", "name", "note.text").attribute("font"), "system 10 semibold");
    EXPECT_EQ(nodeWith(r.root, "Image", "name", "note.text").attribute("color"), kSecondary);
    // The completed title is dimmed; the open one is not.
    const auto opacities = r.root.find_all("opacity");
    std::vector<std::string> values;
    for (const auto* o : opacities) values.push_back(o->attribute("value"));
    EXPECT_EQ(values, (std::vector<std::string>{"0.5", "1", "0.55", "0.5"}));
    EXPECT_EQ(textNode(r.root, "받은 업무 전달 — 답해 주세요").attribute("lineLimit"), "");
    EXPECT_EQ(textNode(r.root, "F · T").attribute("lineLimit"), "1");
    const auto& shadow = nth(r.root, "shadow", 0);
    EXPECT_EQ(shadow.attribute("color"), "#00000038");
    EXPECT_EQ(shadow.attribute("radius"), "18");
    EXPECT_EQ(shadow.attribute("y"), "8");
    EXPECT_EQ(nth(r.root, "frame", 0).attribute("width"), "340");
}

// The material behind the summary is dark in both schemes, so its texts are
// light in both: the contrast of each text against the material (the text
// blended over it at its alpha) is that of readable text.
double channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double relativeLuminance(const ui::Rgba& c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
ui::Rgba fromHex(const std::string& hex) {
    const auto byte = [&](std::size_t at) { return std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0; };
    return {byte(1), byte(3), byte(5), hex.size() >= 9 ? byte(7) : 1.0};
}
double contrastOver(const ui::Rgba& text, const ui::Rgba& ground) {
    const ui::Rgba blended{text.r * text.a + ground.r * (1 - text.a),
                           text.g * text.a + ground.g * (1 - text.a),
                           text.b * text.a + ground.b * (1 - text.a), 1};
    const double a = relativeLuminance(blended), b = relativeLuminance(ground);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(ExpandedDump, TextsAreLightOnTheDarkMaterialInBothSchemes) {
    for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ui::ColorScheme::light ? "light" : "dark");
        Calls calls;
        ui::Environment env;
        env.color_scheme = scheme;
        ui::FixedAdvanceMeasurer measurer;
        const auto r = ui::layout(
            calls
                .view(snapshotWith({task("a", "Open")}, {task("b", "Closed", PBTaskState::completed)}),
                      PBCompactProgress(1, 2))
                .body(),
            {340, 300}, env, measurer);
        const ui::Rgba material = fromHex(nth(r.root, "VisualEffectView", 0).attribute("color"));
        // The material: dark, whichever the scheme.
        EXPECT_LT(relativeLuminance(material), 0.05);
        const auto& title = textNode(r.root, "Open");
        const ui::Rgba ink = fromHex(title.attribute("color"));
        EXPECT_GT(relativeLuminance(ink), 0.9) << title.attribute("color");
        EXPECT_GE(contrastOver(ink, material), 7.0) << title.attribute("color");
        // The date, the percentage and the footer stay readable too.
        EXPECT_GE(contrastOver(fromHex(textNode(r.root, "9월 23일").attribute("color")), material), 7.0);
        EXPECT_GE(contrastOver(fromHex(textNode(r.root, "50%").attribute("color")), material), 4.5);
        EXPECT_GE(contrastOver(fromHex(textNode(r.root, "오늘 노트 열기").attribute("color")), material),
                  4.5);
    }
}

}  // namespace
}  // namespace pb::macnative
