// The today-note view model: display order, the item being worked on, the
// widget's tap link, the count phrases and the sample note.

#include <gtest/gtest.h>

#include "liveactivity/Widget/PlumeboardTodayNoteModel.hpp"

namespace pb::liveactivity {
namespace {

using Content = TodayNoteWidgetContent;

// Reduces items to their ids in the given order, so a failed comparison prints a short list.
std::vector<std::string> ids(const std::vector<TodayNoteWidgetItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.taskId);
    return out;
}

// Filled by position, so it depends on the order of the item's fields. The last one, the link,
// stays empty, and the title is the same throughout, which leaves the id to tell items apart.
TodayNoteWidgetItem item(std::string id, bool done, bool inProgress) {
    return {std::move(id), "title", done, inProgress, std::nullopt};
}

// openFirst sorts into three groups: in progress, open, done. Within a group the stored order
// holds, so d1, o1, p1, d2, o2 becomes p1, o1, o2, d1, d2.
TEST(TodayNoteModel, OpenFirstOrderAndWorkingItem) {
    struct Case {
        const char* name;
        std::vector<TodayNoteWidgetItem> items;
        std::vector<std::string> openFirst;
        // The id of the first item that is in progress and not done, or nullopt. An open item that
        // was not started does not stand in for it.
        std::optional<std::string> working;
    } cases[] = {
        {"sample",
         TodayNoteSampleData::summary(TimetableLocale::ko, false).items,
         {"t2", "t3", "t4", "t5", "t1"},
         "t2"},
        {"groups keep their order",
         {item("d1", true, false), item("o1", false, false), item("p1", false, true), item("d2", true, false),
          item("o2", false, false)},
         {"p1", "o1", "o2", "d1", "d2"},
         "p1"},
        // Both flags count as done and never as the working item.
        {"done and in progress",
         {item("both", true, true), item("open", false, false)},
         {"open", "both"},
         std::nullopt},
        {"first of two in progress",
         {item("a", false, false), item("p1", false, true), item("p2", false, true)},
         {"p1", "p2", "a"},
         "p1"},
        {"nothing in progress", {item("a", false, false), item("b", true, false)}, {"a", "b"}, std::nullopt},
        {"empty", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        TodayNoteWidgetSummary summary;
        // Only the items are set. The done and total counts keep their defaults, so order and
        // working item must come from the items' own flags.
        summary.items = c.items;
        EXPECT_EQ(ids(summary.openFirst()), c.openFirst) << c.name;
        auto working = summary.workingItem();
        // Compares ids and turns a missing item into nullopt, so that one comparison covers both
        // outcomes. Both branches need the same optional type for the conditional to compile.
        EXPECT_EQ(working ? std::optional<std::string>(working->taskId) : std::nullopt, c.working) << c.name;
    }
}

TEST(TodayNoteModel, CountPhrases) {
    struct Case {
        TimetableLocale locale;
        // The order is done, then total in both languages, although the Korean phrase names the
        // total first: 1 and 5 become "5개 중 1개 완료". Swapped arguments would still compile, as both
        // are 64-bit integers.
        std::int64_t done, total;
        const char* progress;
    } progress[] = {
        {TimetableLocale::en, 1, 5, "1 of 5 done"},
        {TimetableLocale::ko, 1, 5, "5개 중 1개 완료"},
        {TimetableLocale::en, 0, 0, "0 of 0 done"},
        {TimetableLocale::ko, 0, 0, "0개 중 0개 완료"},
        // Shown unchanged, also when done exceeds total or is negative.
        {TimetableLocale::en, 4, 3, "4 of 3 done"},
        {TimetableLocale::ko, -2, INT64_MIN, "-9223372036854775808개 중 -2개 완료"},
    };
    for (const auto& c : progress)
        EXPECT_EQ(todayNoteProgress(c.locale, c.done, c.total), c.progress) << c.progress;

    // The English phrase has no plural form, so 1 reads like 2, and zero or negative counts are
    // printed as they are. Leaving the line out when nothing remains is therefore up to the
    // caller.
    struct More {
        TimetableLocale locale;
        std::int64_t count;
        const char* text;
    } more[] = {
        {TimetableLocale::en, 0, "and 0 more"},    {TimetableLocale::en, 1, "and 1 more"},
        {TimetableLocale::en, 2, "and 2 more"},    {TimetableLocale::en, 10, "and 10 more"},
        {TimetableLocale::en, -1, "and -1 more"},  {TimetableLocale::ko, 0, "그리고 0개 더"},
        {TimetableLocale::ko, 1, "그리고 1개 더"}, {TimetableLocale::ko, 2, "그리고 2개 더"},
    };
    for (const auto& c : more) EXPECT_EQ(todayNoteMore(c.locale, c.count), c.text) << c.text;

    // An empty title keeps the prefix with its colon and trailing space; the function does not
    // drop the label.
    EXPECT_EQ(workingOn(TimetableLocale::en, ""), "Working on: ");
    EXPECT_EQ(workingOn(TimetableLocale::ko, ""), "지금 하는 일: ");
    EXPECT_EQ(workingOn(TimetableLocale::en, "Summarize PCR results"), "Working on: Summarize PCR results");
}

TEST(TodayNoteModel, WidgetURLByCase) {
    auto withoutLink = TodayNoteSampleData::summary(TimetableLocale::en, false);
    // Models a summary that has a note but no link to it.
    withoutLink.deepLink.reset();
    struct Case {
        Content content;
        const char* caseName;
        // The sample and a summary pass on their own deep link, and a summary without one gives no
        // URL instead of falling back to the calendar. noNote builds a calendar link from its day
        // key, while needsApp has no day and leaves that parameter out.
        std::optional<std::string> url;
    } cases[] = {
        {Content::sample(TodayNoteSampleData::summary(TimetableLocale::ko, false)), "sample",
         "plumeboard://note?id=note-today"},
        {Content::summary(TodayNoteSampleData::summary(TimetableLocale::en, true)), "summary",
         "plumeboard://note?id=note-today"},
        {Content::summary(withoutLink), "summary", std::nullopt},
        {Content::noNote(TimetableLocale::ko, "2026-09-22", false), "noNote",
         "plumeboard://calendar?view=calendar&day=2026-09-22"},
        {Content::needsApp(TimetableLocale::en), "needsApp", "plumeboard://calendar?view=calendar"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.content.caseName(), c.caseName);
        auto url = c.content.widgetURL();
        EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString) : std::nullopt, c.url) << c.caseName;
        // Checks the predicate in both directions: true for needsApp and false for the other three
        // kinds of content.
        EXPECT_EQ(c.content.isNeedsApp(), std::string(c.caseName) == "needsApp");
    }
}

TEST(TodayNoteModel, SampleNote) {
    // The two samples differ in both language and the stale flag, so the checks below cover each
    // argument once with either value.
    auto ko = TodayNoteSampleData::summary(TimetableLocale::ko, false);
    auto en = TodayNoteSampleData::summary(TimetableLocale::en, true);
    EXPECT_EQ(ko.title, "2026-09-22 (화)");
    EXPECT_EQ(en.title, "Tue, Sep 22, 2026");
    EXPECT_EQ(ko.noteId, "note-today");
    EXPECT_EQ(ko.dayKey, "2026-09-22");
    EXPECT_EQ(ko.total, 5);
    // Agrees with the items below, where only the first is done. Code that changes the sample's
    // items has to keep both counts in step.
    EXPECT_EQ(ko.done, 1);
    EXPECT_FALSE(ko.stale);
    EXPECT_TRUE(en.stale);
    const char* koTitles[] = {"세포 배양 배지 교체", "PCR 결과 정리", "랩 미팅 자료 마무리",
                              "시약 주문서 제출", "논문 초록 수정"};
    const char* enTitles[] = {"Change culture medium", "Summarize PCR results", "Finish lab meeting slides",
                              "Submit reagent order", "Revise abstract"};
    // Fatal on purpose: the loop indexes both lists up to 4, which would read out of bounds if one
    // were shorter.
    ASSERT_EQ(ko.items.size(), 5u);
    ASSERT_EQ(en.items.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string id = "t" + std::to_string(i + 1);
        EXPECT_EQ(ko.items[i].taskId, id);
        EXPECT_EQ(ko.items[i].title, koTitles[i]);
        EXPECT_EQ(en.items[i].title, enTitles[i]);
        // t1 is done and t2 is in progress. This is why the order test above expects the sample as
        // t2, t3, t4, t5, t1 with t2 as the working item.
        EXPECT_EQ(ko.items[i].done, i == 0);
        EXPECT_EQ(ko.items[i].inProgress, i == 1);
        // Stops the test before the link is dereferenced on the next line.
        ASSERT_TRUE(ko.items[i].link);
        // The link names both the note and the task, so it must change together with noteId and
        // the task ids.
        EXPECT_EQ(ko.items[i].link->absoluteString, "plumeboard://task?note=note-today&task=" + id);
    }
    // Summaries that differ only in staleness are different values.
    EXPECT_NE(TodayNoteSampleData::summary(TimetableLocale::ko, true), ko);
    // Two separate calls give equal values, so the sample depends on its arguments alone and not
    // on the current date.
    EXPECT_EQ(TodayNoteSampleData::summary(TimetableLocale::ko, false), ko);
}

}  // namespace
}  // namespace pb::liveactivity
