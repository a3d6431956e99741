#pragma once
// Timelines and the timeline-provider interface.
//
// A provider answers three requests of the widget host: a placeholder entry,
// a snapshot entry (sample content when the context is a preview) and a
// timeline. Every request runs on the caller's thread and calls its
// completion exactly once before it returns; the host checks that.
//
// An entry type carries at least:
//   double date;                        seconds since 1970
//   bool redacted;                      drawn as a placeholder
//   std::string contentCase() const;    the content's case, for the host

#include <functional>
#include <vector>

#include "platform/ui/geometry.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace pb::widgetkit {

struct TimelineReloadPolicy {
    enum class Kind { at_end, after, never };
    Kind kind = Kind::at_end;
    double date = 0;  // for `after`: seconds since 1970

    // Ask for a new timeline after `date`.
    static TimelineReloadPolicy after(double date) { return {Kind::after, date}; }
    static TimelineReloadPolicy atEnd() { return {Kind::at_end, 0}; }
    static TimelineReloadPolicy never() { return {Kind::never, 0}; }

    bool operator==(const TimelineReloadPolicy&) const = default;
};

template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::system_small;
    ui::Size displaySize;
    // True in the widget gallery.
    bool isPreview = false;
};

template <class EntryType>
class TimelineProvider {
public:
    using Entry = EntryType;
    virtual ~TimelineProvider() = default;

    virtual Entry placeholder(const TimelineProviderContext& context) = 0;
    virtual void getSnapshot(const TimelineProviderContext& context,
                             const std::function<void(Entry)>& completion) = 0;
    virtual void getTimeline(const TimelineProviderContext& context,
                             const std::function<void(Timeline<Entry>)>& completion) = 0;
};

}  // namespace pb::widgetkit
