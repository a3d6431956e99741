/*
 * Supplies widget configurations that share one provider and one simple view, differing in kind,
 * texts, families and the name of their summary case. The provider turns the stored snapshot, or
 * sample content, into an entry; the view prints the title and that entry's content case. Each
 * request loads the snapshot afresh, so the provider keeps nothing between calls but its two
 * strings.
 */
#include "macwidget/Sources/placeholder_widgets.hpp"

#include <memory>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "platform/ui/font.hpp"

namespace pb::macwidget {

using liveactivity::PlumeboardWidgetSnapshot;
using widgetkit::WidgetFamily;

std::string PlaceholderEntry::contentCase() const {
    switch (content) {
        case PlaceholderContent::sample:
            return "sample";
        case PlaceholderContent::summary:
            return summaryCase;
        case PlaceholderContent::needsApp:
            return "needsApp";
    }
    // Reached only if content holds a value outside the enumerators; it then reads as needsApp.
    return "needsApp";
}

PlaceholderProvider::PlaceholderProvider(std::string kind, std::string summaryCase)
    : m_kind(std::move(kind)), m_summaryCase(std::move(summaryCase)) {}

// Reads no snapshot, so the entry's snapshot stays empty and its language comes from the device.
PlaceholderEntry PlaceholderProvider::sample(double now, bool redacted) const {
    PlaceholderEntry entry;
    entry.date = now;
    entry.content = PlaceholderContent::sample;
    entry.locale = liveactivity::deviceLocale();
    entry.redacted = redacted;
    entry.summaryCase = m_summaryCase;
    return entry;
}

// Loads the snapshot and picks between summary and needsApp. The date set here is provisional, as
// both callers overwrite it with their own time.
PlaceholderEntry PlaceholderProvider::currentContent() const {
    PlaceholderEntry entry;
    entry.date = liveactivity::currentDate();
    entry.summaryCase = m_summaryCase;
    auto snapshot = PlumeboardWidgetSnapshot::load();
    // A snapshot that loads but has an unsupported version is treated like none at all, so its
    // locale is not used either.
    if (!snapshot || !snapshot->isSupportedVersion()) {
        entry.content = PlaceholderContent::needsApp;
        entry.locale = liveactivity::deviceLocale();
        return entry;
    }
    entry.content = PlaceholderContent::summary;
    // The locale has to be read before the next line moves the snapshot into the entry.
    entry.locale = liveactivity::timetableLocaleForTag(snapshot->locale);
    entry.snapshot = std::move(snapshot);
    return entry;
}

PlaceholderEntry PlaceholderProvider::placeholder(const widgetkit::TimelineProviderContext&) {
    return sample(liveactivity::currentDate(), true);
}

void PlaceholderProvider::getSnapshot(const widgetkit::TimelineProviderContext& context,
                                      const std::function<void(PlaceholderEntry)>& completion) {
    double now = liveactivity::currentDate();
    // A preview gets the sample unredacted, unlike placeholder(), which redacts it.
    PlaceholderEntry entry = context.isPreview ? sample(now, false) : currentContent();
    entry.date = now;
    completion(std::move(entry));
}

void PlaceholderProvider::getTimeline(
    const widgetkit::TimelineProviderContext&,
    const std::function<void(widgetkit::Timeline<PlaceholderEntry>)>& completion) {
    // This flag records only whether a snapshot loaded. With an unsupported version the receipt
    // says true while the entry below still becomes needsApp.
    bool loaded = PlumeboardWidgetSnapshot::load().has_value();
    PlumeboardWidgetSnapshot::noteRender(m_kind, loaded, liveactivity::currentDate());
    PlaceholderEntry entry = currentContent();
    double now = liveactivity::currentDate();
    entry.date = now;
    // Taken before the entry is moved into the timeline, because the refresh date depends on it.
    bool needsApp = entry.content == PlaceholderContent::needsApp;
    widgetkit::Timeline<PlaceholderEntry> timeline;
    // The single entry never changes by itself; the policy asks for a new timeline after the
    // refresh date, which is computed from the same now as the entry's date.
    timeline.policy =
        widgetkit::TimelineReloadPolicy::after(liveactivity::timelineRefreshDate(now, needsApp));
    timeline.entries.push_back(std::move(entry));
    completion(std::move(timeline));
}

ui::View placeholderEntryView(const PlaceholderEntry& entry, const std::string& title) {
    using namespace ui;
    View content =
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
               {
                   Text(title).font(Font::system(TextStyle::headline)).line_limit(1),
                   Text(entry.contentCase())
                       .font(Font::system(TextStyle::caption))
                       .foreground_style(liveactivity::DashboardPalette::sectionLabel),
                   Spacer(),
               })
            .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading});
    // Each step wraps the result of the one before: the redaction covers the texts, and the
    // background is added last, outside the redaction.
    content = content.dynamic_type_size_cap(DynamicTypeSize::xx_large);
    content = liveactivity::widgetPlaceholderRedaction(content, entry.redacted);
    return liveactivity::dashboardWidgetBackground(content, false);
}

namespace {

// The fields are filled by position in the body() methods below, so changing their order would
// swap languages or texts without a compile error. The pointers refer to string literals, which
// live for the whole run.
struct Gallery {
    const char* koName;
    const char* enName;
    const char* koDescription;
    const char* enDescription;
};

// Ties a kind to its provider, view and gallery texts. The kind goes to both the configuration and
// the provider, so render receipts carry the same kind as the widget.
widgetkit::StaticConfiguration configuration(const std::string& kind, const char* summaryCase,
                                             const Gallery& gallery, std::vector<WidgetFamily> families) {
    auto provider = std::make_shared<PlaceholderProvider>(kind, summaryCase);
    // The language is chosen when body() runs, and the view closure keeps its own copy of the
    // title. A later language change shows only in a configuration built afterwards.
    std::string title = liveactivity::TimetableWidgetCopy::isKorean() ? gallery.koName : gallery.enName;
    return widgetkit::StaticConfiguration(
               kind, provider,
               [title](const PlaceholderEntry& entry) { return placeholderEntryView(entry, title); })
        .configurationDisplayName(liveactivity::TimetableWidgetCopy::isKorean() ? gallery.koName
                                                                                : gallery.enName)
        .description(liveactivity::TimetableWidgetCopy::isKorean() ? gallery.koDescription
                                                                   : gallery.enDescription)
        .supportedFamilies(std::move(families));
}

// Passed by value to configuration(), so the move there empties a copy and this list stays intact
// for the next widget.
const std::vector<WidgetFamily> kSystemFamilies = {WidgetFamily::system_small, WidgetFamily::system_medium,
                                                   WidgetFamily::system_large};

}  // namespace

widgetkit::StaticConfiguration TimetableWidget::body() const {
    // The only widget here whose summary case is "day"; the others pass "summary", and
    // contentCase() returns that text unchanged.
    return configuration(PlumeboardWidgetSnapshot::widgetKind, "day",
                         {"오늘 시간표", "Today's timetable",
                          "오늘 배정한 업무를 시간 순으로 보고, 지금 할 일이 무엇인지 바로 확인해요.",
                          "See today's scheduled work in order and what's up right now."},
                         kSystemFamilies);
}

widgetkit::StaticConfiguration PlumeboardDashboardWidget::body() const {
    return configuration(
        PlumeboardWidgetSnapshot::Dashboard::widgetKind, "summary",
        {"업무 대시보드", "Work dashboard", "남은 업무, 완료율, 기한이 지난 일과 이번 주 흐름을 한눈에 봐요.",
         "Remaining work, completion rate, overdue items and this week's pace at a glance."},
        kSystemFamilies);
}

widgetkit::StaticConfiguration PlumeboardCalendarWidget::body() const {
    return configuration(
        PlumeboardWidgetSnapshot::MonthCalendar::widgetKind, "summary",
        {"마감 달력", "Due calendar",
         "이번 달 날짜마다 마감이 몇 개인지 달력으로 봐요. 날짜를 누르면 그날 캘린더가 열려요.",
         "See how many tasks are due on each day this month. Tap a day to open it in the calendar."},
        kSystemFamilies);
}

widgetkit::StaticConfiguration PlumeboardAgendaWidget::body() const {
    // Leaves out the small family, so it lists its own families instead of using kSystemFamilies.
    return configuration(PlumeboardWidgetSnapshot::Agenda::widgetKind, "summary",
                         {"한눈에 보기", "At a glance", "달력과 오늘·내일 일정을 한 칸에",
                          "Your month and the next few days' agenda in one widget."},
                         {WidgetFamily::system_medium, WidgetFamily::system_large});
}

}  // namespace pb::macwidget
