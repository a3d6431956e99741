// The calendar's timeline provider through the shared summary-provider
// cases, and the widget's configuration.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liveactivity/Widget/PlumeboardCalendarWidget.hpp"
#include "liveactivity/Widget/summary_provider_cases.hpp"

namespace pb::liveactivity {
namespace {

using testing::kEnglishDevice;
using testing::kFrenchDevice;

// 2026-09-22 in Seoul: 10:00; the next midnight.
constexpr double kTen = 1790038800.0;
// Fourteen hours after kTen: 1790089200 - 1790038800 = 50400 seconds.
constexpr double kMidnight = 1790089200.0;

// A bare JSON member without outer braces, to be placed inside a snapshot; the adjacent literals
// join into one string. Seen from 2026-09-22, the 10th is past and its item overdue, which leaves
// the 3 open on the 22nd.
const char* kSection = R"("calendar":{"monthKey":"2026-09","firstWeekday":2,"daysInMonth":30,)"
                       R"("deepLink":"plumeboard://calendar?view=calendar&day=2026-09-22","days":[)"
                       R"({"day":"2026-09-10","open":1},{"day":"2026-09-22","open":3,"done":1}]})";

// Plugs the calendar into the shared provider suite. The suite looks these members up by name at
// compile time, so renaming one stops the build.
struct CalendarTraits {
    using Provider = CalendarTimelineProvider;
    using Content = CalendarWidgetContent;

    static constexpr double ten = kTen;
    static constexpr double midnight = kMidnight;
    // "at" is kTen in milliseconds, 1790038800 * 1000, and the kind has to equal the one the
    // configuration test expects.
    static constexpr const char* storedReceipt =
        R"({"kind":"app.plumeboard.desktop.widget.calendar","at":1790038800000,"loaded":true})";

    // Lets the shared cases ask for a snapshot without the month, or with a version other than 1.
    static std::string snapshotJSON(const std::string& locale, bool withCalendar, int version = 1) {
        return testing::daySnapshotJSON("2026-09-22", "1790035200000", locale, withCalendar ? kSection : "",
                                        version);
    }

    static CalendarWidgetSummary sample(TimetableLocale locale) {
        return CalendarSampleData::summary(locale, false);
    }
    // The stored month has three items open from today on.
    static void expectStored(const CalendarWidgetSummary& summary) { EXPECT_EQ(summary.openThisMonth, 3); }
    // The sample month has three due days ahead.
    static void expectSample(const CalendarWidgetSummary& summary) { EXPECT_EQ(summary.upcoming.size(), 3u); }
};

using CalendarProviderTest = testing::ProviderFixture<CalendarTimelineProvider>;

// The texts follow the device and not the stored snapshot, which is English even when the Korean
// names are expected. French has no texts of its own and gets the English ones.
TEST_F(CalendarProviderTest, Configuration) {
    struct Case {
        foundation::DeviceLocale device;
        const char* name;
        const char* description;
    } cases[] = {
        {{{"ko-KR"}, "ko-KR"},
         "마감 달력",
         "이번 달 날짜마다 마감이 몇 개인지 달력으로 봐요. 날짜를 누르면 그날 캘린더가 열려요."},
        {kEnglishDevice, "Due calendar",
         "See how many tasks are due on each day this month. Tap a day to open it in the calendar."},
        {kFrenchDevice, "Due calendar",
         "See how many tasks are due on each day this month. Tap a day to open it in the calendar."},
    };
    store(CalendarTraits::snapshotJSON("en", true));
    for (const auto& c : cases) {
        home.install(kTen, c.device);
        // Built anew after each install, because the texts depend on the device in place at that
        // moment.
        auto body = PlumeboardCalendarWidget().body();
        EXPECT_EQ(body.kind(), "app.plumeboard.desktop.widget.calendar");
        EXPECT_EQ(body.displayName(), c.name);
        EXPECT_EQ(body.descriptionText(), c.description);
        // Extra large is not offered here, although the entry view can draw it.
        EXPECT_EQ(body.families(),
                  (std::vector<widgetkit::WidgetFamily>{widgetkit::WidgetFamily::system_small,
                                                        widgetkit::WidgetFamily::system_medium,
                                                        widgetkit::WidgetFamily::system_large}));
    }
}

}  // namespace

namespace testing {
// GoogleTest wants a typed suite instantiated in the namespace that defines it, hence the step
// into testing.
INSTANTIATE_TYPED_TEST_SUITE_P(Calendar, SummaryProviderTest, CalendarTraits);
}  // namespace testing

}  // namespace pb::liveactivity
