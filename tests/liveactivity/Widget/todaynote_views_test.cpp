// The today-note views laid out with the fixed-advance measurer: header ring
// and badge, item rows and the cut list, the small layout's count row, the
// family choice of the entry view, and the two empty states.

#include <gtest/gtest.h>

#include <cmath>

#include "liveactivity/Widget/PlumeboardTodayNoteViews.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"
#include "platform/ui/hit_test.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/widget_container.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace pb::liveactivity {
namespace {

using ui::LayoutNode;
using ui::LayoutResult;
using ui::WidgetFamily;
using Content = TodayNoteWidgetContent;

// A note of `total` and `done` whose items follow `states`: d done, p in
// progress, o open, b both done and in progress. Item i is "Item i" with
// task id "ki".
TodayNoteWidgetSummary note(std::int64_t total, std::int64_t done, std::string_view states,
                            bool stale = false, TimetableLocale locale = TimetableLocale::en) {
    // total and done are set apart from states, so a case can make the counts disagree with the
    // items. A letter outside d, p and b gives an open item, and an empty states gives a note
    // without items.
    TodayNoteWidgetSummary s;
    s.locale = locale;
    s.noteId = "n1";
    s.title = "Tue, Sep 22, 2026";
    s.total = total;
    s.done = done;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string id = "k" + std::to_string(i);
        // The two flags are worked out separately, so 'b' sets both: "dpob" gives done for items 0
        // and 3 and in progress for items 1 and 3. The link carries the same id as the item, which
        // lets tests match a row to its URL.
        s.items.push_back({id, "Item " + std::to_string(i), states[i] == 'd' || states[i] == 'b',
                           states[i] == 'p' || states[i] == 'b', links::taskLink("n1", id)});
    }
    s.deepLink = WidgetURL{"plumeboard://note?id=n1"};
    s.stale = stale;
    s.dayKey = "2026-09-22";
    return s;
}

// The entry laid out by the host in a family, as the widget draws it.
LayoutResult entryLayout(const Content& content, WidgetFamily family, bool redacted = false) {
    // The typed entry is wrapped the way the host expects it: the case name goes beside the value,
    // both taken from the same object so they cannot disagree. Layout then runs through the
    // widget's body, so margins, backdrop and widget URL are part of the result.
    ui::FixedAdvanceMeasurer measurer;
    widgetkit::HostEntry entry;
    TodayNoteWidgetEntry typed{1790038800.0, content, redacted};
    entry.content = typed.contentCase();
    entry.value = typed;
    return widgetkit::WidgetHost::layout_entry(PlumeboardTodayNoteWidget().body(), entry, family,
                                               ui::ColorScheme::light, measurer);
}

// Lays out one view without the widget around it, so no margins or widget URL come from the entry
// view. The default width of 336 is what a 364-point medium widget has left between two 14-point
// margins.
LayoutResult viewLayout(const ui::View& view, ui::Size size = {336, 300}) {
    ui::FixedAdvanceMeasurer measurer;
    return ui::layout(view, size, ui::Environment{}, measurer);
}

std::vector<std::string> texts(const LayoutNode& root) {
    // The order in which the nodes are found is kept, because the tests compare the whole vector.
    // A missing, extra or moved text therefore fails the comparison.
    std::vector<std::string> out;
    for (const auto* n : root.find_all("Text")) out.push_back(n->attribute("text"));
    return out;
}

std::vector<std::string> linkURLs(const LayoutNode& root) {
    std::vector<std::string> out;
    for (const auto* n : root.find_all("Link")) out.push_back(n->attribute("url"));
    return out;
}

std::vector<std::string> symbols(const LayoutNode& root) {
    std::vector<std::string> out;
    for (const auto* n : root.find_all("Image")) out.push_back(n->attribute("name"));
    return out;
}

const LayoutNode* text(const LayoutNode& root, const std::string& value) {
    // Gives null when no text node has this value. hasText relies on that, and tests that read the
    // node's frame or font check the pointer first.
    return root.find("Text", "text", value);
}

bool hasText(const LayoutNode& root, const std::string& value) {
    return text(root, value) != nullptr;
}

bool hasLabel(const LayoutNode& root, const std::string& label) {
    return root.find("accessibility", "label", label) != nullptr;
}

// The ring's arc: the second circle, trimmed unless full.
std::vector<const LayoutNode*> circles(const LayoutNode& root) {
    // Index 0 is the track and index 1 the arc. A header without a ring gives an empty vector,
    // which is how the tests tell that the badge or nothing at all stands in its place.
    return root.find_all("Circle");
}

// A one-line text's baseline: 0.8 of its line height below its top.
double baselineY(const LayoutNode& n) {
    // Texts in different font sizes have different tops and heights even when they sit on one
    // line, so rows are compared by this value instead of by frame. A text at y 10 with height 20
    // has its baseline at 26.
    return n.frame.y + 0.8 * n.frame.height;
}

// In "five, one done" the arc ends at 1/5 = 0.2. The states "dpooo" put the item in progress first
// and the done Item 0 last, so the four-row cut drops Item 0 and the last line counts 5 - 4 = 1
// more. A done count of 4 out of 3 is drawn like a finished note, with a full arc and the
// checkmark.
TEST(TodayNoteViews, HeaderRingAndListOfAMediumNote) {
    struct Case {
        const char* name;
        TodayNoteWidgetSummary summary;
        const char* arcTrim;  // "" for a full arc
        const char* centre;   // the ring's count, or "checkmark"
        const char* notice;   // "" for none
        std::vector<std::string> rows;
        const char* more;  // "" for none
    } cases[] = {
        {"five, one done",
         note(5, 1, "dpooo"),
         "0-0.2",
         "1",
         "",
         {"Item 1", "Item 2", "Item 3", "Item 4"},
         "and 1 more"},
        {"all done",
         note(5, 5, "ddddd"),
         "",
         "checkmark",
         "All done in today's note",
         {"Item 0", "Item 1", "Item 2", "Item 3"},
         "and 1 more"},
        {"more done than total",
         note(3, 4, "ddd"),
         "",
         "checkmark",
         "All done in today's note",
         {"Item 0", "Item 1", "Item 2"},
         ""},
        // The more line counts from the total: 2 - 4 is below zero.
        {"total below the items",
         note(2, 0, "oooo"),
         "0-0",
         "0",
         "",
         {"Item 0", "Item 1", "Item 2", "Item 3"},
         ""},
        {"nine open",
         note(9, 0, "ooooooooo"),
         "0-0",
         "0",
         "",
         {"Item 0", "Item 1", "Item 2", "Item 3"},
         "and 5 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = entryLayout(Content::summary(c.summary), WidgetFamily::system_medium);
        auto rings = circles(r.root);
        // Fatal on purpose: the lines below index both circles.
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(rings[0]->frame.width, 26);
        EXPECT_EQ(rings[0]->frame.height, 26);
        // 0.18 of 255 is 45.9, which rounds to 46, or 2e in the alpha byte.
        EXPECT_EQ(rings[0]->attribute("stroke"), "#7cd56e2e");  // the track at 0.18
        EXPECT_EQ(rings[1]->attribute("stroke"), "#7cd56eff");
        // A full arc has no trim attribute, and an absent attribute reads as an empty string, so
        // "" in the table stands for the full circle.
        EXPECT_EQ(rings[1]->attribute("trim"), c.arcTrim);
        // The expected label is built with the same function and the raw counts, so this checks
        // that the label is attached to the ring. The wording itself is checked in the small
        // layout test as "2 of 5 done".
        EXPECT_TRUE(
            hasLabel(r.root, todayNoteProgress(TimetableLocale::en, c.summary.done, c.summary.total)));
        // The cast makes this a comparison of characters. Two const char pointers would be
        // compared by address.
        if (std::string(c.centre) == "checkmark") {
            const auto* check = r.root.find("Image", "name", "checkmark");
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->attribute("color"), "#647a46ff");
            EXPECT_EQ(check->attribute("font"), "system 10 bold");
        } else {
            const auto* count = text(r.root, c.centre);
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->attribute("font"), "system 9 bold rounded tnum");
        }
        // The first character is the terminator when the string is empty, so this reads as "if a
        // notice is expected".
        if (*c.notice) {
            EXPECT_TRUE(hasText(r.root, c.notice));
        }
        // The expected list is built in drawing order: heading, date, ring count, notice, rows,
        // more line. The checkmark is an image, so a finished note adds no text for the ring's
        // centre.
        std::vector<std::string> expected = {"Today's note", "Tue, Sep 22, 2026"};
        if (std::string(c.centre) != "checkmark") expected.push_back(c.centre);
        if (*c.notice) expected.push_back(c.notice);
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        if (*c.more) expected.push_back(c.more);
        EXPECT_EQ(texts(r.root), expected);
        // Done rows are struck through in the secondary colour, under the
        // notice's own checkmark.
        const bool finished = std::string(c.centre) == "checkmark";
        // Each match adds one, as a true comparison counts as 1. A finished note with four visible
        // rows gives 4 + 1 = 5. The unfinished cases expect zero because the only done item among
        // them is cut from the list, so a new case with a visible done row needs another expected
        // count.
        std::size_t checks = 0;
        for (const auto& name : symbols(r.root)) checks += name == "checkmark.circle.fill";
        EXPECT_EQ(checks, finished ? c.rows.size() + 1 : 0u);
        for (const auto& row : c.rows)
            EXPECT_EQ(text(r.root, row)->attribute("strikethrough"), finished ? "#00000080" : "") << row;
        std::vector<std::string> urls;
        // Dropping the five characters of "Item " leaves the item's index, so "Item 3" gives task
        // k3. This holds for indexes of more than one digit too.
        for (const auto& row : c.rows) urls.push_back("plumeboard://task?note=n1&task=k" + row.substr(5));
        // Equality in order shows that the rows are the only links and that each one opens the
        // task at its own place in the sorted list.
        EXPECT_EQ(linkURLs(r.root), urls);
    }
}

TEST(TodayNoteViews, RowIconsStylesAndOneTitleColumn) {
    // The list of the large layout: full rows, in progress first, done last.
    auto r = entryLayout(Content::summary(note(4, 1, "dpob")), WidgetFamily::system_large);
    // The states "dpob" sort to Item 1, Item 2, Item 0, Item 3. Item 3 has both flags and counts
    // as done: it gets the checkmark and goes to the end, behind Item 0.
    EXPECT_EQ(symbols(r.root), (std::vector<std::string>{"circle.lefthalf.filled", "circle",
                                                         "checkmark.circle.fill", "checkmark.circle.fill"}));
    const auto images = r.root.find_all("Image");
    EXPECT_EQ(images[0]->attribute("color"), "#5f8dc7ff");
    // Secondary is black at one half, so 0.5 * 0.7 = 0.35, and 0.35 of 255 rounds to 89, or 59 in
    // the alpha byte.
    EXPECT_EQ(images[1]->attribute("color"), "#00000059");  // secondary at 0.7
    EXPECT_EQ(images[2]->attribute("color"), "#647a46ff");
    // The first title sets the column and the others must match it exactly, so a row's symbol must
    // not shift its title sideways.
    std::optional<double> titleX;
    for (const char* title : {"Item 1", "Item 2", "Item 0", "Item 3"}) {
        const auto* t = text(r.root, title);
        ASSERT_NE(t, nullptr) << title;
        if (!titleX) titleX = t->frame.x;
        EXPECT_EQ(t->frame.x, *titleX) << title;
        EXPECT_EQ(t->attribute("privacySensitive"), "true");
        EXPECT_EQ(t->attribute("lineLimit"), "1");
        // These are the items marked 'd' and 'b'. Done wins over in progress for the text style as
        // it does for the icon.
        const bool done = std::string(title) == "Item 0" || std::string(title) == "Item 3";
        EXPECT_EQ(t->attribute("strikethrough"), done ? "#00000080" : "") << title;
        EXPECT_EQ(t->attribute("color"), done ? "#00000080" : "#000000d9") << title;
    }

    // Compact rows: caption icon and title, 6 points apart; full rows 8.
    for (bool compact : {true, false}) {
        // The row is laid out alone so that both densities can be asked for directly, without
        // going through the choice a whole layout makes.
        auto row = viewLayout(TodayNoteItemRow(note(1, 0, "o").items[0], compact));
        const auto* icon = row.root.find("Image", "name", "circle");
        const auto* title = text(row.root, "Item 0");
        ASSERT_TRUE(icon && title);
        EXPECT_EQ(title->attribute("font"), std::string(compact ? "system 10 regular" : "system 11 regular"));
        EXPECT_EQ(icon->attribute("font"), std::string(compact ? "system 10 medium" : "system 11 medium"));
        // The icon sits in a fixed frame 16 points wide. The gap is measured from that frame's
        // right edge and not from the symbol, whose own width does not decide where the title
        // starts.
        const auto* column = row.root.find("frame", "width", "16");
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(title->frame.x - (column->frame.x + 16), compact ? 6 : 8);
    }
}

TEST(TodayNoteViews, EmptyNoteNoticeAndStaleHeader) {
    struct Case {
        const char* name;
        TodayNoteWidgetSummary summary;
        bool linked;
    } cases[] = {
        {"with the note's link", note(0, 0, ""), true},
        {"without a link",
         [] {
             // The lambda copies the note and clears its link, as note() always sets one.
             auto s = note(0, 0, "");
             s.deepLink.reset();
             return s;
         }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The medium view is laid out without the entry view, so the link found below belongs to
        // the notice itself and not to the widget as a whole.
        auto r = viewLayout(TodayNoteMediumView(c.summary));
        EXPECT_TRUE(circles(r.root).empty());
        EXPECT_EQ(texts(r.root),
                  (std::vector<std::string>{"Today's note", "Tue, Sep 22, 2026", "Today's note is empty",
                                            "Tap to open the note and add today's work"}));
        // Without a deep link the notice keeps its texts and loses only the link, so the view must
        // not depend on the optional being set.
        EXPECT_EQ(linkURLs(r.root), c.linked ? std::vector<std::string>{"plumeboard://note?id=n1"}
                                             : std::vector<std::string>{});
        // The notice's two lines are combined into one accessibility element, so they are read out
        // together.
        const auto* notice = r.root.find("accessibility", "element", "combine");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->find("Text", "text", "Today's note is empty"));
    }
    // A negative total: no ring, no notice, the rows alone.
    auto negative = viewLayout(TodayNoteMediumView(note(-3, 0, "oo")));
    EXPECT_TRUE(circles(negative.root).empty());
    EXPECT_EQ(texts(negative.root),
              (std::vector<std::string>{"Today's note", "Tue, Sep 22, 2026", "Item 0", "Item 1"}));

    // Stale: the badge takes the ring's place, also when all is done; the
    // list is unchanged.
    for (const auto& summary : {note(5, 1, "dpooo", true), note(5, 5, "ddddd", true)}) {
        // Both summaries are needed: the first would show a count in the ring and the second a
        // checkmark, and the badge must replace either.
        auto r = viewLayout(TodayNoteHeader(summary, 30));
        EXPECT_TRUE(circles(r.root).empty());
        // The badge writes the day 2026-09-22 as month and day, without the year or a leading
        // zero.
        EXPECT_TRUE(hasText(r.root, "as of 9/22"));
        EXPECT_FALSE(r.root.find("Image", "name", "checkmark"));
    }
    // The medium list keeps its finished notice on a stale note. The small layout drops it in the
    // same state and shows its count row instead.
    auto staleList = viewLayout(TodayNoteMediumView(note(5, 5, "ddddd", true)));
    EXPECT_TRUE(hasText(staleList.root, "All done in today's note"));
}

TEST(TodayNoteViews, LargeAndExtraLargeRowLimits) {
    // Twenty open items, the most a case below asks for. Each case cuts its own number of items
    // from the front.
    std::string states(20, 'o');
    struct Case {
        // The total and the number of stored items vary separately, because the more line counts
        // from the total. A large widget with total 20 and 12 items shows 10 rows and "and 10
        // more", where counting the items would give 2.
        WidgetFamily family;
        std::int64_t total;
        std::size_t items;
        std::size_t rows;
        const char* more;
        double ring;
    } cases[] = {
        {WidgetFamily::system_large, 20, 12, 10, "and 10 more", 30},
        {WidgetFamily::system_large, 10, 10, 10, "", 30},
        {WidgetFamily::system_extra_large, 20, 20, 18, "and 2 more", 30},
        {WidgetFamily::system_medium, 20, 12, 4, "and 16 more", 26},
        // Families the widget does not offer draw the medium layout.
        {WidgetFamily::accessory_rectangular, 20, 12, 4, "and 16 more", 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ui::to_string(c.family));
        // With every item open the sort has nothing to move, so only the family's row limit
        // decides how many rows stay.
        auto r = entryLayout(Content::summary(note(c.total, 0, states.substr(0, c.items))), c.family);
        EXPECT_EQ(linkURLs(r.root).size(), c.rows);
        // When no more line is expected, this looks for an empty text and expects none, so a line
        // left blank fails as well.
        EXPECT_EQ(hasText(r.root, c.more), *c.more != 0);
        if (!*c.more) {
            EXPECT_FALSE(hasText(r.root, "and 0 more"));
        }
        ASSERT_FALSE(circles(r.root).empty());
        // Nothing is done in these notes, yet the track is still drawn at full size. Its width
        // tells which header the family got: 26 for the medium layout, 30 for the larger ones.
        EXPECT_EQ(circles(r.root)[0]->frame.width, c.ring);
    }
}

// The big number is what is left, 5 - 2 = 3, while the ring shows what is done, the 2, with its
// arc ending at 2/5 = 0.4. The two numbers differ in each case so that a swap cannot pass.
TEST(TodayNoteViews, SmallCountRowSharesOneBaseline) {
    struct Case {
        const char* name;
        TodayNoteWidgetSummary summary;
        const char* working;  // "" without a working item
        bool stale;
    } cases[] = {
        {"working, fresh", note(5, 2, "ddpoo"), "Item 2", false},
        {"no working item", note(5, 2, "ddooo"), "", false},
        {"working, stale", note(5, 2, "ddpoo", true), "Item 2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = entryLayout(Content::summary(c.summary), WidgetFamily::system_small);
        const auto* count = text(r.root, "3");
        const auto* label = text(r.root, "Remaining");
        ASSERT_TRUE(count && label);
        EXPECT_EQ(count->attribute("font"), "system 34 semibold rounded tnum");
        EXPECT_EQ(count->attribute("tracking"), "-1");
        // The label and the count have different fonts, so aligning their tops, centres or bottoms
        // would break this. The ring's number and the badge are held to the same baseline below.
        EXPECT_DOUBLE_EQ(baselineY(*label), baselineY(*count));
        if (c.stale) {
            EXPECT_TRUE(circles(r.root).empty());
            // The badge takes the ring's place at the end of the row and must line up in the same
            // way, so the row keeps its look when a note goes stale.
            const auto* badge = text(r.root, "as of 9/22");
            ASSERT_NE(badge, nullptr);
            EXPECT_DOUBLE_EQ(baselineY(*badge), baselineY(*count));
        } else {
            const auto* done = text(r.root, "2");
            ASSERT_NE(done, nullptr);
            EXPECT_DOUBLE_EQ(baselineY(*done), baselineY(*count));
            auto rings = circles(r.root);
            ASSERT_EQ(rings.size(), 2u);
            EXPECT_EQ(rings[0]->frame.width, 26);
            EXPECT_EQ(rings[1]->attribute("trim"), "0-0.4");
            EXPECT_TRUE(hasLabel(r.root, "2 of 5 done"));
        }
        if (*c.working) {
            // The focus is found by its spoken label, and the checks that follow search inside
            // that node, so the title and symbol must belong to this element and not merely be
            // somewhere in the widget.
            const auto* focus =
                r.root.find("accessibility", "label", "Working on: " + std::string(c.working));
            ASSERT_NE(focus, nullptr);
            // One element: the title and the symbol are not spoken apart.
            EXPECT_TRUE(focus->find("accessibility", "element", "ignore"));
            EXPECT_TRUE(focus->find("Image", "name", "circle.lefthalf.filled"));
            EXPECT_TRUE(focus->find("Text", "text", c.working));
            // The working item takes the place of the date title; the two are not shown together.
            EXPECT_FALSE(hasText(r.root, "Tue, Sep 22, 2026"));
        } else {
            const auto* title = text(r.root, "Tue, Sep 22, 2026");
            ASSERT_NE(title, nullptr);
            // The date title may wrap to a second line, unlike the one-line titles in the list
            // rows.
            EXPECT_EQ(title->attribute("lineLimit"), "2");
            EXPECT_FALSE(r.root.find("Image", "name", "circle.lefthalf.filled"));
        }
        // The small layout lists no rows.
        EXPECT_TRUE(linkURLs(r.root).empty());
    }
}

// Remaining is held at zero: a total of 2 with 7 done would give -5 and shows "0". The negative
// total shows "0" twice, first as the remaining count and then as the done count inside the ring.
TEST(TodayNoteViews, SmallStatusLines) {
    struct Case {
        const char* name;
        TodayNoteWidgetSummary summary;
        std::vector<std::string> status;  // the texts after the focus
        bool ring;
    } cases[] = {
        {"finished", note(5, 5, "ddddd"), {"All done in today's note"}, false},
        // A stale note never shows the finished label.
        {"finished but stale", note(5, 5, "ddddd", true), {"0", "Remaining", "as of 9/22"}, false},
        {"empty", note(0, 0, ""), {"Today's note is empty"}, false},
        // Below zero: the counts line with nothing remaining and an empty ring.
        {"negative total", note(-1, 0, ""), {"0", "Remaining", "0"}, true},
        {"done above total", note(2, 7, "dd", true), {"0", "Remaining", "as of 9/22"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = entryLayout(Content::summary(c.summary), WidgetFamily::system_small);
        // No case here has an item in progress, so the date title fills the focus place and the
        // status texts follow it directly.
        std::vector<std::string> expected = {"Today's note", "Tue, Sep 22, 2026"};
        expected.insert(expected.end(), c.status.begin(), c.status.end());
        EXPECT_EQ(texts(r.root), expected);
        // A ring is two circles, track and arc. The finished and empty cases have neither because
        // a single label replaces the whole count row.
        EXPECT_EQ(circles(r.root).size(), c.ring ? 2u : 0u);
    }
    // The comparison above sees only texts, so the finished label's symbol, colour and spoken
    // label are checked apart.
    auto finished = entryLayout(Content::summary(note(5, 5, "ddddd")), WidgetFamily::system_small);
    const auto* check = finished.root.find("Image", "name", "checkmark.circle.fill");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->attribute("color"), "#647a46ff");
    EXPECT_TRUE(hasLabel(finished.root, "All done in today's note"));
}

// A missing note still has a day, so its link opens the calendar on that day. The needs-app state
// holds no day and links to the plain calendar. The texts follow the language stored in the
// content.
TEST(TodayNoteViews, EntryViewLinksBackdropAndEmptyStates) {
    struct Case {
        const char* name;
        Content content;
        WidgetFamily family;
        const char* widgetURL;
        std::vector<std::string> texts;
    } cases[] = {
        {"missing note",
         Content::noNote(TimetableLocale::ko, "2026-09-22", false),
         WidgetFamily::system_small,
         "plumeboard://calendar?view=calendar&day=2026-09-22",
         {"오늘 노트가 없어요", "앱에서 오늘 노트를 만들면 여기에 보여요"}},
        {"missing note, stale",
         Content::noNote(TimetableLocale::en, "2026-09-22", true),
         WidgetFamily::system_large,
         "plumeboard://calendar?view=calendar&day=2026-09-22",
         {"as of 9/22", "No note for today yet", "Create today's note in the app and it shows up here"}},
        {"needs the app",
         Content::needsApp(TimetableLocale::ko),
         WidgetFamily::system_medium,
         "plumeboard://calendar?view=calendar",
         {"앱을 열어 오늘 노트를 불러오세요"}},
        {"needs the app, English",
         Content::needsApp(TimetableLocale::en),
         WidgetFamily::system_small,
         "plumeboard://calendar?view=calendar",
         {"Open the app to load today's note"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = entryLayout(c.content, c.family);
        EXPECT_EQ(texts(r.root), c.texts);
        // The first widget URL is used, or null when there is none, so a missing URL fails the
        // assertion below instead of indexing an empty vector.
        const auto* url = r.root.find_all("widgetURL").empty() ? nullptr : r.root.find_all("widgetURL")[0];
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->attribute("url"), c.widgetURL);
        // The symbol starts at the content's top-left corner, inside the
        // widget's 14-point margins.
        const auto* doc = r.root.find("Image", "name", "doc.text");
        ASSERT_NE(doc, nullptr);
        // Both coordinates equal the margin, so the message is laid out from the top left and not
        // centred, in the small, medium and large families alike.
        EXPECT_EQ(doc->frame.x, 14);
        EXPECT_EQ(doc->frame.y, 14);
        EXPECT_EQ(doc->attribute("color"), "#199198ff");
        EXPECT_TRUE(r.root.find("Color", "color", "#f6f5f3ff"));
    }
    // The badge ends the missing view's first line, level with the symbol.
    auto stale =
        entryLayout(Content::noNote(TimetableLocale::en, "2026-09-22", true), WidgetFamily::system_medium);
    const auto* badge = text(stale.root, "as of 9/22");
    ASSERT_NE(badge, nullptr);
    // The medium widget is 364 points wide, so the right edge of the content lies at 350. The
    // badge must end there whatever its text width.
    EXPECT_EQ(badge->frame.x + badge->frame.width, 364 - 14);
}

TEST(TodayNoteViews, TapsOpenTheRowOrTheWidget) {
    auto r = entryLayout(Content::summary(note(3, 0, "ooo")), WidgetFamily::system_medium);
    const auto* title = text(r.root, "Item 1");
    ASSERT_NE(title, nullptr);
    // Two points in from the title's left edge and halfway down its height, so the tap lands
    // inside the row's link without depending on the exact text width.
    const ui::Point onRow{title->frame.x + 2, title->frame.y + title->frame.height / 2};
    EXPECT_EQ(ui::url_at(r, onRow), "plumeboard://task?note=n1&task=k1");
    // No spacer in a row: beside a short title the widget's own link opens.
    const ui::Point beside{title->frame.x + title->frame.width + 40, onRow.y};
    // A tap that no row link covers falls through to the widget URL, here the note's own link. If
    // the row were stretched to the full width, this point would open the task instead.
    EXPECT_EQ(ui::url_at(r, beside), "plumeboard://note?id=n1");

    // A summary without a link sets no widget URL.
    auto unlinked = note(3, 0, "ooo");
    // The entry view must cope with an empty link by leaving the modifier out, rather than setting
    // a blank URL.
    unlinked.deepLink.reset();
    EXPECT_TRUE(entryLayout(Content::summary(unlinked), WidgetFamily::system_small)
                    .root.find_all("widgetURL")
                    .empty());
}

TEST(TodayNoteViews, PlaceholderIsRedactedAndOlderSystemsPadTheBackdrop) {
    auto sample = Content::sample(TodayNoteSampleData::summary(TimetableLocale::en, false));
    auto placeholder = entryLayout(sample, WidgetFamily::system_medium, true);
    // Every text must carry the redaction, the header's as well as the rows', so that a
    // placeholder does not show sample words as real ones.
    for (const auto* t : placeholder.root.find_all("Text")) EXPECT_EQ(t->attribute("redacted"), "true");
    auto gallery = entryLayout(sample, WidgetFamily::system_medium, false);
    for (const auto* t : gallery.root.find_all("Text")) EXPECT_EQ(t->attribute("redacted"), "");

    // The version is shared by the whole process. It goes back to 14 straight after the layout and
    // before the assertion below, which could leave the test early and let 13 reach the tests that
    // follow.
    ui::set_os_version_for_testing({13, 0});
    auto old = entryLayout(sample, WidgetFamily::system_medium);
    ui::set_os_version_for_testing({14, 0});
    // Before 14 the backdrop sits behind 14 more points of padding.
    const auto* title = text(old.root, "Today's note");
    ASSERT_NE(title, nullptr);
    // 14 points of margin plus the 14 of padding make 28. The gallery entry, laid out before the
    // version was changed, has the margin alone.
    EXPECT_EQ(title->frame.x, 28);
    EXPECT_TRUE(old.root.find("Color", "color", "#f6f5f3ff"));
    EXPECT_EQ(text(gallery.root, "Today's note")->frame.x, 14);
}

}  // namespace
}  // namespace pb::liveactivity
