// Each widget's timeline request reads the stored snapshot once, for the
// render receipt and the content alike: the file's opens are counted by the
// kernel (inotify) while the request runs.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "liveactivity/Widget/PlumeboardAgendaWidget.hpp"
#include "liveactivity/Widget/PlumeboardCalendarWidget.hpp"
#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"
#include "liveactivity/Widget/TimetableWidget.hpp"
#include "liveactivity/Widget/provider_fixture.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "support/files.hpp"

namespace pb::liveactivity {
namespace {

using macwidget::testing::TempHome;

// The demo day, with a section for every widget (so none asks for the app,
// whose language is read from the stored files on their own).
std::string demoDay() {
    return pb::testing::file_text(std::string(PB_TEST_SOURCE_DIR) +
                                  "/liveactivity/Widget/golden/demo-day-ko.json");
}

// The opens of the snapshot file in either group's container while `run` runs.
int snapshotOpens(const TempHome& home, const std::function<void()>& run) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) throw std::runtime_error("no inotify");
    for (auto group : PlumeboardWidgetSnapshot::appGroupIDs) {
        std::filesystem::create_directories(home.group(group));
        if (::inotify_add_watch(fd, home.group(group).c_str(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch a container");
    }
    run();
    // The kernel queued every open before the call returned.
    int opens = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len && std::string(e->name) == PlumeboardWidgetSnapshot::fileName) ++opens;
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(fd);
    return opens;
}

template <class Provider>
int opensPerTimeline() {
    TempHome home;
    home.install(1790038800.0, foundation::DeviceLocale{{"ko-KR"}, "ko-KR"});
    testing::storeSnapshot(home, demoDay());
    Provider provider;
    return snapshotOpens(home, [&] { (void)testing::timelineOf(provider); });
}

TEST(WidgetTimeline, EachWidgetReadsTheStoredSnapshotOncePerTimeline) {
    EXPECT_EQ(opensPerTimeline<TimetableTimelineProvider>(), 1) << "timetable";
    EXPECT_EQ(opensPerTimeline<TodayNoteTimelineProvider>(), 1) << "today's note";
    EXPECT_EQ(opensPerTimeline<AgendaTimelineProvider>(), 1) << "agenda";
    EXPECT_EQ(opensPerTimeline<CalendarTimelineProvider>(), 1) << "calendar";
    EXPECT_EQ(opensPerTimeline<DashboardTimelineProvider>(), 1) << "dashboard";
}

}  // namespace
}  // namespace pb::liveactivity
