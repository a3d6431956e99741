#pragma once
// The timeline-provider cases of the widgets whose entries hold a
// WidgetContent (the agenda and the calendar), against a temporary app-group
// container: which content each request gives, the receipt and the reload
// date. A widget's test file instantiates them with its traits:
//
//   Provider, Content        the provider and its content type
//   ten, midnight            10:00 on the snapshot's day in Seoul, the next midnight
//   snapshotJSON(locale, withSection, version = 1)
//                            a snapshot of that day, generated at 09:00, with
//                            or without the widget's section
//   storedReceipt            the receipt of a timeline at `ten` over a stored snapshot
//   sample(locale)           the widget's sample summary
//   expectStored(summary)    what the summary of snapshotJSON(…, true) shows
//   expectSample(summary)    what the sample summary shows

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Widget/provider_fixture.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "platform/foundation/device_locale.hpp"
#include "platform/widgetkit/timeline.hpp"

namespace pb::liveactivity::testing {

inline const foundation::DeviceLocale kEnglishDevice{{"en-US"}, "en-US"};
inline const foundation::DeviceLocale kFrenchDevice{{"fr-FR"}, "fr-FR"};

// A snapshot of `day` in Seoul with no blocks and `section` ("" for none)
// after them.
inline std::string daySnapshotJSON(std::string_view day, std::string_view generatedAtMs,
                                   std::string_view locale, std::string_view section, int version) {
    std::string s = R"({"version":)" + std::to_string(version) + R"(,"generatedAtMs":)" +
                    std::string(generatedAtMs) + R"(,"timezone":"Asia/Seoul","dayKey":")" + std::string(day) +
                    R"(","locale":")" + std::string(locale) +
                    R"(","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=)" +
                    std::string(day) + R"(")";
    if (!section.empty()) s += "," + std::string(section);
    return s + "}";
}

template <class Traits>
class SummaryProviderTest : public ProviderFixture<typename Traits::Provider> {};

TYPED_TEST_SUITE_P(SummaryProviderTest);

TYPED_TEST_P(SummaryProviderTest, TimelineOfAStoredSummary) {
    using T = TypeParam;
    this->home.install(T::ten, kFrenchDevice);
    this->store(T::snapshotJSON("en", true));
    auto t = this->timeline();
    ASSERT_EQ(t.entries.size(), 1u);
    const auto& entry = t.entries[0];
    EXPECT_EQ(entry.contentCase(), "summary");
    EXPECT_EQ(entry.date, T::ten);
    EXPECT_FALSE(entry.redacted);
    ASSERT_TRUE(entry.content.summary());
    EXPECT_EQ(entry.content.summary()->locale, TimetableLocale::en);
    EXPECT_FALSE(entry.content.summary()->stale);
    T::expectStored(*entry.content.summary());
    EXPECT_EQ(t.policy, widgetkit::TimelineReloadPolicy::after(T::ten + 1800));
    EXPECT_EQ(this->receipt(), T::storedReceipt);
}

TYPED_TEST_P(SummaryProviderTest, ReloadDates) {
    using T = TypeParam;
    struct Case {
        const char* name;
        double now;
        bool stored;
        const char* content;
        double reload;
    } cases[] = {
        {"10:00 with a summary: half an hour", T::ten, true, "summary", T::ten + 1800},
        {"23:40 with a summary stops at midnight", T::midnight - 1200, true, "summary", T::midnight},
        {"23:45 with a summary stops at midnight", T::midnight - 900, true, "summary", T::midnight},
        {"23:50 without a snapshot: 15 minutes, past midnight", T::midnight - 600, false, "needsApp",
         T::midnight + 300},
        {"23:55 without a snapshot: 15 minutes, past midnight", T::midnight - 300, false, "needsApp",
         T::midnight + 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        macwidget::testing::TempHome fresh;
        fresh.install(c.now, kEnglishDevice);
        if (c.stored) {
            storeSnapshot(fresh, T::snapshotJSON("ko", true));
        }
        typename T::Provider own;
        auto t = timelineOf(own);
        ASSERT_EQ(t.entries.size(), 1u);
        EXPECT_EQ(t.entries[0].contentCase(), c.content);
        EXPECT_EQ(t.policy, widgetkit::TimelineReloadPolicy::after(c.reload));
    }
}

TYPED_TEST_P(SummaryProviderTest, UnusableSnapshotsAskForTheApp) {
    using T = TypeParam;
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool loaded;
        TimetableLocale locale;
    } cases[] = {
        // The stored tag decides the needs-app language, also when the
        // snapshot has no section for the widget; without one, French gives ko.
        {"nothing stored, a French device", std::nullopt, false, TimetableLocale::ko},
        {"another version", T::snapshotJSON("en", true, 2), true, TimetableLocale::en},
        {"version 1 without the widget's section", T::snapshotJSON("en", false), true, TimetableLocale::en},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        macwidget::testing::TempHome fresh;
        fresh.install(T::ten, kFrenchDevice);
        if (c.stored) {
            storeSnapshot(fresh, *c.stored);
        }
        typename T::Provider own;
        auto t = timelineOf(own);
        const auto& entry = t.entries.at(0);
        EXPECT_EQ(entry.contentCase(), "needsApp");
        EXPECT_EQ(entry.content, T::Content::needsApp(c.locale));
        EXPECT_FALSE(entry.content.summary());
        EXPECT_EQ(entry.content.locale(), c.locale);
        EXPECT_EQ(t.policy, widgetkit::TimelineReloadPolicy::after(T::ten + 900));
        auto bytes = readReceipt(fresh);
        ASSERT_TRUE(bytes);
        EXPECT_NE(bytes->find(c.loaded ? R"("loaded":true)" : R"("loaded":false)"), std::string::npos)
            << *bytes;
    }
}

TYPED_TEST_P(SummaryProviderTest, PlaceholderAndGalleryShowTheSample) {
    using T = TypeParam;
    this->home.install(T::ten, kEnglishDevice);
    this->store(T::snapshotJSON("ko", true));
    // The placeholder and the gallery show the sample in the stored tag's
    // language, over the device's; only the placeholder is redacted.
    auto placeholder = this->provider.placeholder({});
    EXPECT_EQ(placeholder.contentCase(), "sample");
    EXPECT_TRUE(placeholder.redacted);
    EXPECT_EQ(placeholder.date, T::ten);
    ASSERT_TRUE(placeholder.content.summary());
    EXPECT_EQ(placeholder.content.summary()->locale, TimetableLocale::ko);
    EXPECT_EQ(*placeholder.content.summary(), T::sample(TimetableLocale::ko));

    auto gallery = this->snapshot(true);
    EXPECT_EQ(gallery.contentCase(), "sample");
    EXPECT_FALSE(gallery.redacted);
    ASSERT_TRUE(gallery.content.summary());
    EXPECT_FALSE(gallery.content.summary()->stale);
    T::expectSample(*gallery.content.summary());

    auto current = this->snapshot(false);
    EXPECT_EQ(current.contentCase(), "summary");
    EXPECT_FALSE(current.redacted);
    EXPECT_EQ(current.date, T::ten);
    ASSERT_TRUE(current.content.summary());
    T::expectStored(*current.content.summary());
    EXPECT_FALSE(this->receipt()) << "only the timeline request writes the receipt";
}

TYPED_TEST_P(SummaryProviderTest, ContentComparesByCaseAndPayload) {
    using T = TypeParam;
    using Content = typename T::Content;
    this->home.install(T::ten, kEnglishDevice);
    auto sample = T::sample(TimetableLocale::en);
    EXPECT_EQ(Content::sample(sample), Content::sample(sample));
    EXPECT_NE(Content::sample(sample), Content::summaryOf(sample));
    EXPECT_NE(Content::needsApp(TimetableLocale::en), Content::needsApp(TimetableLocale::ko));
    auto other = sample;
    other.stale = true;
    EXPECT_NE(Content::summaryOf(sample), Content::summaryOf(other));
    // A sample or summary speaks its summary's language.
    EXPECT_EQ(Content::sample(sample).locale(), TimetableLocale::en);
    EXPECT_EQ(Content::summaryOf(sample).locale(), TimetableLocale::en);
}

REGISTER_TYPED_TEST_SUITE_P(SummaryProviderTest, TimelineOfAStoredSummary, ReloadDates,
                            UnusableSnapshotsAskForTheApp, PlaceholderAndGalleryShowTheSample,
                            ContentComparesByCaseAndPayload);

}  // namespace pb::liveactivity::testing
