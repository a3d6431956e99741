/*
 * Gives widget host tests a timeline provider they can steer and a configuration that shows its
 * entries' labels. A test keeps its own shared pointer to the provider, sets how often it answers,
 * and afterwards reads what was asked of it. Completions run inside the request call, after the
 * request has been recorded.
 */
#pragma once
// A small provider for host tests: its entries are dated by the process
// clock, and it can be told to call a completion any number of times.

#include <string>

#include "platform/foundation/clock.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::widgetkit::testing {

// The braced initializers below fill these fields by position, so their order matters.
struct FakeEntry {
    double date = 0;
    bool redacted = false;
    std::string label;
    std::string contentCase() const { return label; }
};

class FakeProvider final : public TimelineProvider<FakeEntry> {
public:
    // Zero leaves a request unanswered; two answers it twice.
    int completions = 1;
    // Counts requests, not completions; snapshots leave it alone.
    int timelineRequests = 0;
    TimelineProviderContext lastContext;

    FakeEntry placeholder(const TimelineProviderContext&) override {
        return {foundation::clock()->now(), true, "sample"};
    }
    void getSnapshot(const TimelineProviderContext& context,
                     const std::function<void(FakeEntry)>& completion) override {
        lastContext = context;
        for (int i = 0; i < completions; ++i)
            completion({foundation::clock()->now(), false, context.isPreview ? "sample" : "summary"});
    }
    void getTimeline(const TimelineProviderContext& context,
                     const std::function<void(Timeline<FakeEntry>)>& completion) override {
        ++timelineRequests;
        lastContext = context;
        // Read once, so repeated completions carry equal timelines: at 1000 the entries are dated
        // 1000 and 1060, with a reload after 1900.
        double now = foundation::clock()->now();
        for (int i = 0; i < completions; ++i)
            completion({{{now, false, "summary"}, {now + 60, false, "summary"}},
                        TimelineReloadPolicy::after(now + 900)});
    }
};

inline StaticConfiguration fakeConfiguration(std::shared_ptr<FakeProvider> provider, std::string kind) {
    return StaticConfiguration(std::move(kind), provider,
                               [](const FakeEntry& entry) { return ui::Text(entry.label).padding(4); })
        .configurationDisplayName("Fake")
        .description("A fake widget")
        .supportedFamilies({WidgetFamily::system_small, WidgetFamily::system_medium});
}

}  // namespace pb::widgetkit::testing
