// The agenda's timeline provider against a temporary app-group container:
// which content each request gives, the receipt and the reload date.

#include <gtest/gtest.h>

#include <string>

#include "core/files.hpp"
#include "liveactivity/Widget/PlumeboardAgendaWidget.hpp"
#include "macwidget/Sources/temp_home.hpp"

namespace pb::liveactivity {
namespace {

using macwidget::testing::TempHome;
using widgetkit::TimelineReloadPolicy;

// 2026-09-23 in Seoul: 10:00, 23:40 and 23:55; the next midnight.
constexpr double kTen = 1790125200.0;
// Twenty minutes before kMidnight, so a reload 1800 s later would fall on the next day.
constexpr double kTwentyForty = 1790174400.0;
// Five minutes before kMidnight, so even the shorter 900 s wait crosses it.
constexpr double kTwentyFiftyFive = 1790175300.0;
constexpr double kMidnight = 1790175600.0;

const foundation::DeviceLocale kEnglish{{"en-US"}, "en-US"};
// Neither English nor Korean, so an English result under this locale must come from the stored
// tag, and a Korean one can show the fallback.
const foundation::DeviceLocale kFrench{{"fr-FR"}, "fr-FR"};

// Builds the smallest snapshot the tests need, with one entry when the agenda is wanted. The
// locale is pasted in without escaping, so it must be a plain tag. There is no calendar, which the
// adapter accepts.
std::string snapshotJSON(const std::string& locale, bool withAgenda, int version = 1) {
    std::string s =
        R"({"version":)" + std::to_string(version) +
        R"(,"generatedAtMs":1790121600000,"timezone":"Asia/Seoul","dayKey":"2026-09-23","locale":")" +
        locale + R"(","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-23")";
    if (withAgenda)
        s += R"(,"agenda":{"days":[{"day":"2026-09-23","total":1,)"
             R"("items":[{"id":"t1","title":"Send","noteId":"n1","taskId":"t1"}]}],"holidayDays":[]})";
    return s + "}";
}

// The fixture does not install the home itself. A test calls home.install first, which sets the
// clock and the device locale that the provider's answers depend on.
class AgendaProviderTest : public ::testing::Test {
protected:
    void store(const std::string& text) {
        auto dir = home.group(app_identity::team_app_group_id);
        std::filesystem::create_directories(dir);
        // A failed ASSERT inside a helper returns from the helper alone, so the test goes on and
        // then fails on the missing snapshot.
        ASSERT_TRUE(files::replace_atomically(dir / "timetable-widget-v1.json", text).ok());
    }
    // An unreadable file gives an empty optional, which lets a test check that no receipt was
    // written.
    std::optional<std::string> receipt() {
        auto bytes = files::read_file(home.group(app_identity::team_app_group_id) / "widget-render-v1.json");
        if (!bytes.ok()) return std::nullopt;
        return *bytes;
    }
    // Collects the answers in a vector, so a callback that runs twice or not at all is caught. The
    // lambda captures a local by reference, so the provider has to answer before getTimeline
    // returns. at(0) throws on no answer instead of reading an empty vector.
    widgetkit::Timeline<AgendaWidgetEntry> timeline() {
        std::vector<widgetkit::Timeline<AgendaWidgetEntry>> answers;
        provider.getTimeline(
            {}, [&](widgetkit::Timeline<AgendaWidgetEntry> t) { answers.push_back(std::move(t)); });
        EXPECT_EQ(answers.size(), 1u);
        return answers.at(0);
    }
    // Works like timeline(), with preview telling a gallery request from one for current content.
    AgendaWidgetEntry snapshot(bool preview) {
        std::vector<AgendaWidgetEntry> answers;
        provider.getSnapshot({widgetkit::WidgetFamily::system_medium, {364, 170}, preview},
                             [&](AgendaWidgetEntry e) { answers.push_back(std::move(e)); });
        EXPECT_EQ(answers.size(), 1u);
        return answers.at(0);
    }

    TempHome home;
    AgendaTimelineProvider provider;
};

TEST_F(AgendaProviderTest, TimelineOfAStoredAgenda) {
    home.install(kTen, kFrench);
    store(snapshotJSON("en", true));
    auto t = timeline();
    ASSERT_EQ(t.entries.size(), 1u);
    const auto& entry = t.entries[0];
    EXPECT_EQ(entry.contentCase(), "summary");
    EXPECT_EQ(entry.date, kTen);
    EXPECT_FALSE(entry.redacted);
    ASSERT_TRUE(entry.content.summary());
    EXPECT_EQ(entry.content.summary()->locale, TimetableLocale::en);
    EXPECT_EQ(entry.content.summary()->days.size(), 1u);
    // Half an hour after 10:00 is well before midnight, so the reload date is not cut short.
    EXPECT_EQ(t.policy, TimelineReloadPolicy::after(kTen + 1800));
    EXPECT_EQ(receipt(),
              R"({"kind":"app.plumeboard.desktop.widget.agenda","at":1790125200000,"loaded":true})");
}

// With an agenda the reload is the earlier of now + 1800 and midnight: 1790174400 + 1800 =
// 1790176200 lies past 1790175600, so midnight wins. Without one it is now + 900, and 1790175300 +
// 900 is kept although it also passes midnight.
TEST_F(AgendaProviderTest, ReloadDates) {
    struct Case {
        const char* name;
        double now;
        bool stored;
        const char* content;
        double reload;
    } cases[] = {
        {"10:00 with an agenda", kTen, true, "summary", kTen + 1800},
        {"23:40 with an agenda stops at midnight", kTwentyForty, true, "summary", kMidnight},
        {"23:55 without a snapshot: 15 minutes, past midnight", kTwentyFiftyFive, false, "needsApp",
         kTwentyFiftyFive + 900},
    };
    for (const auto& c : cases) {
        // A new home for each row, so a snapshot stored by one row can't be read by the next. The
        // fixture's own home and provider are not used here.
        TempHome fresh;
        fresh.install(c.now, kEnglish);
        if (c.stored) {
            auto dir = fresh.group(app_identity::team_app_group_id);
            std::filesystem::create_directories(dir);
            ASSERT_TRUE(
                files::replace_atomically(dir / "timetable-widget-v1.json", snapshotJSON("ko", true)).ok());
        }
        AgendaTimelineProvider p;
        std::vector<widgetkit::Timeline<AgendaWidgetEntry>> answers;
        p.getTimeline({}, [&](auto t) { answers.push_back(std::move(t)); });
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0].entries.at(0).contentCase(), c.content) << c.name;
        EXPECT_EQ(answers[0].policy, TimelineReloadPolicy::after(c.reload)) << c.name;
    }
}

// loaded in the receipt tells whether a snapshot was read, not whether it was usable: version 2
// and a missing agenda both give true and still end in needsApp. With nothing stored the device
// decides, and French falls back to Korean.
TEST_F(AgendaProviderTest, UnusableSnapshotsAskForTheApp) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool loaded;
        TimetableLocale locale;
    } cases[] = {
        // The stored tag decides the needs-app language, also when the
        // snapshot has no agenda.
        {"version 1 without an agenda", snapshotJSON("en", false), true, TimetableLocale::en},
        {"version 2", snapshotJSON("en", true, 2), true, TimetableLocale::en},
        {"nothing stored, a French device", std::nullopt, false, TimetableLocale::ko},
    };
    for (const auto& c : cases) {
        TempHome fresh;
        fresh.install(kTen, kFrench);
        if (c.stored) {
            auto dir = fresh.group(app_identity::team_app_group_id);
            std::filesystem::create_directories(dir);
            ASSERT_TRUE(files::replace_atomically(dir / "timetable-widget-v1.json", *c.stored).ok());
        }
        AgendaTimelineProvider p;
        std::vector<widgetkit::Timeline<AgendaWidgetEntry>> answers;
        p.getTimeline({}, [&](auto t) { answers.push_back(std::move(t)); });
        ASSERT_EQ(answers.size(), 1u);
        const auto& entry = answers[0].entries.at(0);
        EXPECT_EQ(entry.content, AgendaWidgetContent::needsApp(c.locale)) << c.name;
        EXPECT_EQ(answers[0].policy, TimelineReloadPolicy::after(kTen + 900)) << c.name;
        auto bytes = files::read_file(fresh.group(app_identity::team_app_group_id) / "widget-render-v1.json");
        ASSERT_TRUE(bytes.ok()) << c.name;
        // Looks for the one field, since the rest of the receipt is compared in full by another
        // test.
        EXPECT_NE(bytes->find(c.loaded ? R"("loaded":true)" : R"("loaded":false)"), std::string::npos)
            << c.name << ": " << *bytes;
    }
}

TEST_F(AgendaProviderTest, PlaceholderAndGalleryShowTheSample) {
    home.install(kTen, kEnglish);
    // Stores a one-day Korean agenda on an English device, so the checks below can tell the sample
    // from the stored content and the stored language from the device's.
    store(snapshotJSON("ko", true));
    auto placeholder = provider.placeholder({});
    EXPECT_TRUE(placeholder.redacted);
    EXPECT_EQ(placeholder.contentCase(), "sample");
    // The stored tag wins over the device for the sample's language.
    EXPECT_EQ(placeholder.content.summary()->locale, TimetableLocale::ko);

    auto gallery = snapshot(true);
    EXPECT_EQ(gallery.contentCase(), "sample");
    EXPECT_FALSE(gallery.redacted);
    EXPECT_FALSE(gallery.content.summary()->stale);
    // Seven days mean the sample, as the stored agenda has one.
    EXPECT_EQ(gallery.content.summary()->days.size(), 7u);

    auto current = snapshot(false);
    EXPECT_EQ(current.contentCase(), "summary");
    EXPECT_FALSE(current.redacted);
    EXPECT_EQ(current.date, kTen);
    // Holds because this test never calls timeline(); adding such a call above would write the
    // file.
    EXPECT_FALSE(receipt()) << "only the timeline request writes the receipt";
}

TEST(AgendaWidgetContent, ComparesByCaseAndPayload) {
    auto sample = AgendaSampleData::summary(TimetableLocale::en);
    EXPECT_EQ(AgendaWidgetContent::sample(sample), AgendaWidgetContent::sample(sample));
    // The same summary under two cases must differ, so equality can't look at the payload alone.
    EXPECT_NE(AgendaWidgetContent::sample(sample), AgendaWidgetContent::summaryOf(sample));
    EXPECT_NE(AgendaWidgetContent::needsApp(TimetableLocale::en),
              AgendaWidgetContent::needsApp(TimetableLocale::ko));
    // A copy that differs in a single flag shows that the payload is compared as well as the case.
    auto other = sample;
    other.stale = true;
    EXPECT_NE(AgendaWidgetContent::summaryOf(sample), AgendaWidgetContent::summaryOf(other));
}

}  // namespace
}  // namespace pb::liveactivity
