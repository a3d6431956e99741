// The agenda's timeline provider through the shared summary-provider cases.

#include <gtest/gtest.h>

#include <string>

#include "liveactivity/Widget/PlumeboardAgendaWidget.hpp"
#include "liveactivity/Widget/summary_provider_cases.hpp"

namespace pb::liveactivity {
namespace {

const char* kAgenda =
    R"("agenda":{"days":[{"day":"2026-09-23","total":1,)"
    R"("items":[{"id":"t1","title":"Send","noteId":"n1","taskId":"t1"}]}],"holidayDays":[]})";

struct AgendaTraits {
    using Provider = AgendaTimelineProvider;
    using Content = AgendaWidgetContent;

    // 2026-09-23 in Seoul: 10:00; the next midnight.
    static constexpr double ten = 1790125200.0;
    static constexpr double midnight = 1790175600.0;
    static constexpr const char* storedReceipt =
        R"({"kind":"app.plumeboard.desktop.widget.agenda","at":1790125200000,"loaded":true})";

    static std::string snapshotJSON(const std::string& locale, bool withAgenda, int version = 1) {
        return testing::daySnapshotJSON("2026-09-23", "1790121600000", locale, withAgenda ? kAgenda : "",
                                        version);
    }

    static AgendaWidgetSummary sample(TimetableLocale locale) { return AgendaSampleData::summary(locale); }
    // The stored agenda lists its one day.
    static void expectStored(const AgendaWidgetSummary& summary) { EXPECT_EQ(summary.days.size(), 1u); }
    // The sample lists a week.
    static void expectSample(const AgendaWidgetSummary& summary) { EXPECT_EQ(summary.days.size(), 7u); }
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Agenda, SummaryProviderTest, AgendaTraits);
}  // namespace testing

}  // namespace pb::liveactivity
