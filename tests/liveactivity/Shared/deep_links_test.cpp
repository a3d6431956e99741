// Links the widgets open: built from parts, and stored texts with fallbacks.

#include <gtest/gtest.h>

#include <boost/url/parse.hpp>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/test_storage.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

// Gives a missing link a text of its own, so one string comparison covers both an absent link and
// a wrong one.
std::string text(const std::optional<WidgetURL>& url) {
    return url ? url->absoluteString : "<none>";
}

// The decoded query parameters of a link, in order.
std::vector<std::pair<std::string, std::string>> queryOf(const std::string& link) {
    auto url = boost::urls::parse_uri(link);
    EXPECT_TRUE(url) << link;
    std::vector<std::pair<std::string, std::string>> out;
    // params() yields decoded keys and values, which lets a test compare them with the ids that
    // went in.
    for (auto param : url->params()) out.emplace_back(param.key, param.value);
    return out;
}

// Values are percent-encoded as UTF-8 bytes, so the one Korean letter becomes three escapes.
// Hyphen and underscore stay as they are, while "&", "=", "+" and "#" are escaped, as they would
// otherwise split or end the query. The month and the agenda open the same calendar link with a
// different view, and an item without an id still writes its "task=" key.
TEST(DeepLinks, BuiltLinks) {
    Snapshot::TodayNote note;
    note.noteId = "n1";
    Snapshot::TodayNote::Item emptyTask;
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {text(Snapshot::MonthCalendar::dayDeepLink("2026-09-22")),
         "plumeboard://calendar?view=calendar&day=2026-09-22"},
        {text(Snapshot::Agenda::dayDeepLink("2026-09-22")),
         "plumeboard://calendar?view=timegrid&day=2026-09-22"},
        {Snapshot::TodayNote::noteDeepLink("note_1-a").absoluteString, "plumeboard://note?id=note_1-a"},
        {text(note.itemDeepLink(emptyTask)), "plumeboard://task?note=n1&task="},
        {links::taskLink("A", "B").absoluteString, "plumeboard://task?note=A&task=B"},
        {links::taskLink("a b", "한").absoluteString, "plumeboard://task?note=a%20b&task=%ED%95%9C"},
        {links::taskLink("x&task=y", "1+2=3#f").absoluteString,
         "plumeboard://task?note=x%26task%3Dy&task=1%2B2%3D3%23f"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(DeepLinks, EncodedValuesDecodeBackAndKeepTwoItems) {
    // These ids are full of characters that have a meaning in a URL. Left unescaped, the "&" in
    // "a&b" would start a third parameter, which the size check below catches.
    for (std::string id : {"a&b", "x=y", "50%", "a+b c", "/?#[]@!$'()*,;", "한글-id_~."}) {
        auto query = queryOf(links::taskLink("note", id).absoluteString);
        // Has to stop the test, because the lines below index both entries.
        ASSERT_EQ(query.size(), 2u) << id;
        EXPECT_EQ(query[0], (std::pair<std::string, std::string>{"note", "note"}));
        EXPECT_EQ(query[1].first, "task");
        EXPECT_EQ(query[1].second, id);
    }
}

// Both ids are needed for a link, and the kind "routine" never gets one. The kind is matched
// exactly, so "Routine" and unknown kinds such as "meeting" are linked like tasks.
TEST(DeepLinks, AgendaItemLinks) {
    auto item = [](std::string kind, std::optional<std::string> noteId, std::optional<std::string> taskId) {
        Snapshot::Agenda::Item i;
        i.kind = std::move(kind);
        i.noteId = std::move(noteId);
        i.taskId = std::move(taskId);
        return i;
    };
    EXPECT_EQ(text(item("routine", "A", "B").deepLink()), "<none>");
    EXPECT_EQ(text(item("task", "A", "B").deepLink()), "plumeboard://task?note=A&task=B");
    EXPECT_EQ(text(item("block", "A", "").deepLink()), "<none>");
    EXPECT_EQ(text(item("block", std::nullopt, "B").deepLink()), "<none>");
    EXPECT_EQ(text(item("meeting", "A", "B").deepLink()), "plumeboard://task?note=A&task=B");
    EXPECT_EQ(text(item("Routine", "A", "B").deepLink()), "plumeboard://task?note=A&task=B");
}

// A stored link is used unchanged when it parses as a URI reference; otherwise one is built from
// the record's own fields. The note and the dashboard can always build theirs, whereas the month
// and the snapshot return an optional.
TEST(DeepLinks, StoredTextsParseOrFallBack) {
    Snapshot::TodayNote note;
    note.noteId = "n 1";
    note.deepLink = "";
    // The built link escapes the note's id, so the space in "n 1" becomes %20.
    EXPECT_EQ(note.deepLinkURL().absoluteString, "plumeboard://note?id=n%201");
    note.deepLink = "plumeboard://note?id=n 1";  // not a URI reference
    EXPECT_EQ(note.deepLinkURL().absoluteString, "plumeboard://note?id=n%201");
    note.deepLink = "plumeboard://note?id=custom";
    EXPECT_EQ(note.deepLinkURL().absoluteString, "plumeboard://note?id=custom");
    note.deepLink = "relative/path?x=1";  // relative references are accepted as they are
    EXPECT_EQ(note.deepLinkURL().absoluteString, "relative/path?x=1");

    Snapshot::Dashboard dashboard;
    EXPECT_EQ(dashboard.deepLinkURL().absoluteString, "plumeboard://dashboard");
    dashboard.deepLink = "";
    EXPECT_EQ(dashboard.deepLinkURL().absoluteString, "plumeboard://dashboard");
    // A percent sign must be followed by two hex digits, so this text does not parse and the fixed
    // dashboard link is used.
    dashboard.deepLink = "%zz";
    EXPECT_EQ(dashboard.deepLinkURL().absoluteString, "plumeboard://dashboard");

    Snapshot::MonthCalendar month;
    month.monthKey = "2026-09";
    month.deepLink = "";
    // The month's fallback adds "-01" to the month key and so opens the first day of the month.
    EXPECT_EQ(text(month.deepLinkURL()), "plumeboard://calendar?view=calendar&day=2026-09-01");
    month.monthKey = "2026 09";  // the plainly joined fallback does not parse either
    EXPECT_EQ(text(month.deepLinkURL()), "<none>");

    Snapshot snapshot;
    snapshot.dayKey = "2026-09-10";
    snapshot.deepLink = "";
    EXPECT_EQ(text(snapshot.deepLinkURL()), "plumeboard://calendar?view=timegrid&day=2026-09-10");
    // The stored link wins even though its day, the 9th, differs from the snapshot's day key, the
    // 10th.
    snapshot.deepLink = "plumeboard://calendar?view=timegrid&day=2026-09-09";
    EXPECT_EQ(text(snapshot.deepLinkURL()), "plumeboard://calendar?view=timegrid&day=2026-09-09");
}

// Within a section a link that is missing, or of the wrong type like the number 5 here, falls back
// to the default and does not cost the section. The root's own deepLink is stricter: a number
// there rejects the whole document.
TEST(DeepLinks, DefaultsFromReading) {
    auto s = Snapshot::fromJSON(testing::minimalSnapshot(
        1, R"("calendar":{"monthKey":"2026-09"},"todayNote":{"noteId":"n1"},"dashboard":{"deepLink":5})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(text(s->calendar->deepLinkURL()), "plumeboard://calendar?view=calendar&day=2026-09-01");
    EXPECT_EQ(s->todayNote->deepLinkURL().absoluteString, "plumeboard://note?id=n1");
    EXPECT_EQ(s->dashboard->deepLinkURL().absoluteString, "plumeboard://dashboard");
}

}  // namespace
}  // namespace pb::liveactivity
