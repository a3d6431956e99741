// The dashboard's timeline provider against a storage root: one entry, the
// reload rule, the receipt, and the sample in the gallery and placeholder.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/files.hpp"
#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"
#include "liveactivity/Widget/provider_fixture.hpp"
#include "macwidget/Sources/temp_home.hpp"

namespace pb::liveactivity {
namespace {

using macwidget::testing::TempHome;
using widgetkit::TimelineReloadPolicy;

// Drives the dashboard's timeline provider with a fixed clock, a chosen device locale and a
// hand-written JSON snapshot, then checks what comes back. Each case installs a temporary home
// first, since that sets the time and the language the provider sees, then stores a snapshot if it
// needs one, and only then makes its request. Entries and reload policies count Unix seconds,
// while the snapshot and the receipt hold milliseconds.
constexpr double kMidnight = 1790089200.0;        // 2026-09-23 00:00 in Seoul
constexpr double kTen = kMidnight - 14 * 3600.0;  // 2026-09-22 10:00
const foundation::DeviceLocale kKorean{{"ko-KR"}, "ko-KR"};
const foundation::DeviceLocale kEnglish{{"en-US"}, "en-US"};

// generatedAtMs is 09:00, an hour before kTen, which is recent enough at 10:00 not to count as
// stale. The dashboard section brings its own leading comma, so the JSON stays valid with or
// without it.
std::string snapshotText(int version, bool withDashboard, const std::string& locale = "en") {
    std::string s = R"({"version":)" + std::to_string(version) +
                    R"(,"generatedAtMs":1790035200000,"dayKey":"2026-09-22","timezone":"Asia/Seoul",)"
                    R"("locale":")" +
                    locale +
                    R"(","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22")";
    if (withDashboard) s += R"(,"dashboard":{"total":4,"completed":1})";
    return s + "}";
}

class DashboardProviderTest : public testing::ProviderFixture<DashboardTimelineProvider> {
protected:
    DashboardProviderTest() { snapshotContext = {widgetkit::WidgetFamily::system_small, {170, 170}}; }
};

// With a usable snapshot the reload comes after 30 minutes or at the next midnight, whichever is
// earlier: 23:45 plus 30 minutes would be 00:15, so midnight wins. Without one the wait is 15
// minutes and midnight does not cut it short: 23:50 gives 00:05.
TEST_F(DashboardProviderTest, OneEntryAndTheReloadRule) {
    struct Case {
        double now;
        bool stored;
        const char* content;
        double reload;
        const char* what;
    } cases[] = {
        {kTen, true, "summary", kTen + 1800, "10:00 reloads at 10:30"},
        {kMidnight - 900, true, "summary", kMidnight, "23:45 reloads at midnight, not 00:15"},
        {kMidnight - 600, false, "needsApp", kMidnight + 300, "23:50 without a snapshot reloads at 00:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, because the last one relies on finding no snapshot from the
        // cases before it.
        TempHome caseHome;
        caseHome.install(c.now, kKorean);
        if (c.stored) {
            testing::storeSnapshot(caseHome, snapshotText(1, true));
        }
        auto t = timeline();
        ASSERT_EQ(t.entries.size(), 1u);
        EXPECT_EQ(t.entries[0].date, c.now);
        EXPECT_EQ(t.entries[0].contentCase(), c.content);
        EXPECT_FALSE(t.entries[0].redacted);
        EXPECT_EQ(t.policy, TimelineReloadPolicy::after(c.reload));
    }
}

TEST_F(DashboardProviderTest, ASummaryOfTheStoredSnapshot) {
    home.install(kTen, kKorean);
    store(snapshotText(1, true, "en"));
    auto t = timeline();
    const auto& content = t.entries.at(0).content;
    ASSERT_EQ(content.contentCase(), DashboardWidgetContent::Case::summary);
    ASSERT_TRUE(content.summary());
    EXPECT_EQ(content.summary()->locale, TimetableLocale::en);
    EXPECT_EQ(content.summary()->remaining(), 3);
    EXPECT_FALSE(content.summary()->stale);
    // The receipt's time is the installed clock in milliseconds, 1790038800 times 1000, and not
    // the snapshot's generatedAtMs.
    EXPECT_EQ(receipt(app_identity::app_group_id),
              R"({"kind":"app.plumeboard.desktop.widget.dashboard","at":1790038800000,"loaded":true})");
}

// The receipt says loaded for both, although neither can be shown: the flag tells that a snapshot
// was read, not that it was usable. The reload follows the 15-minute wait, so 10:00 gives 10:15.
TEST_F(DashboardProviderTest, UnusableSnapshotsLoadButAskForTheApp) {
    struct Case {
        int version;
        bool withDashboard;
        const char* what;
    } cases[] = {{2, true, "another version"}, {1, false, "no dashboard section"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome caseHome;
        caseHome.install(kTen, kEnglish);
        testing::storeSnapshot(caseHome, snapshotText(c.version, c.withDashboard, "ko"));
        auto t = timeline();
        ASSERT_EQ(t.entries.size(), 1u);
        // The stored tag, not the device, chooses the language.
        EXPECT_EQ(t.entries[0].content, DashboardWidgetContent::needsApp(TimetableLocale::ko));
        EXPECT_EQ(t.policy, TimelineReloadPolicy::after(kTen + 900));
        auto bytes = testing::readReceipt(caseHome);
        ASSERT_TRUE(bytes);
        EXPECT_NE(bytes->find(R"("loaded":true)"), std::string::npos) << *bytes;
    }
}

TEST_F(DashboardProviderTest, NoSnapshotSpeaksTheDeviceLanguageAndReceiptSaysNotLoaded) {
    home.install(kTen, kEnglish);
    auto t = timeline();
    EXPECT_EQ(t.entries.at(0).content, DashboardWidgetContent::needsApp(TimetableLocale::en));
    EXPECT_EQ(receipt(app_identity::app_group_id),
              R"({"kind":"app.plumeboard.desktop.widget.dashboard","at":1790038800000,"loaded":false})");
}

TEST_F(DashboardProviderTest, PlaceholderAndGalleryShowTheSample) {
    home.install(kTen, kEnglish);
    store(snapshotText(1, true, "ko"));
    auto placeholder = provider.placeholder({});
    EXPECT_TRUE(placeholder.redacted);
    EXPECT_EQ(placeholder.date, kTen);
    // The stored tag decides the sample's language; samples are never stale.
    EXPECT_EQ(placeholder.content,
              DashboardWidgetContent::sample(DashboardSampleData::summary(TimetableLocale::ko, false)));

    // The gallery's request returns the placeholder's sample without the redaction. The request
    // with false reads the stored snapshot instead, which is where the total of 4 comes from.
    auto gallery = snapshot(true);
    EXPECT_FALSE(gallery.redacted);
    EXPECT_EQ(gallery.content, placeholder.content);
    auto current = snapshot(false);
    EXPECT_FALSE(current.redacted);
    EXPECT_EQ(current.contentCase(), "summary");
    EXPECT_EQ(current.content.summary()->total, 4);
    // Neither request leaves a receipt.
    EXPECT_FALSE(receipt(app_identity::app_group_id));
}

}  // namespace
}  // namespace pb::liveactivity
