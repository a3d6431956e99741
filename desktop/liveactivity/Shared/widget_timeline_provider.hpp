#pragma once
// The timeline provider every widget shares: the placeholder and the gallery
// show the widget's sample, the current entry shows what the stored snapshot
// gives, and a timeline request first writes the render receipt. A widget's
// provider derives from it and names its own parts as static members:
//
//   widgetKind()            the kind the receipt records
//   sample(locale)          the sample content in a language
//   stored(snapshot, now)   the content of a loaded snapshot; none when the
//                           widget cannot show it (the user is then asked to
//                           open the desktop program in the device language)
//   timelineOf(content, now)
//                           optional: the timeline of the current content;
//                           one entry at now by default, reloaded after
//                           timelineRefreshDate()

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "platform/widgetkit/timeline.hpp"

namespace pb::liveactivity {

template <class Provider, class EntryType>
class WidgetTimelineProvider : public widgetkit::TimelineProvider<EntryType> {
public:
    using Entry = EntryType;
    using Content = decltype(Entry::content);

    // The sample in the device's language, redacted.
    Entry placeholder(const widgetkit::TimelineProviderContext&) override {
        return {currentDate(), Provider::sample(deviceLocale()), true};
    }

    // The sample in the gallery, else the stored content; writes no receipt.
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(Entry)>& completion) override {
        const double now = currentDate();
        completion({now, context.isPreview ? Provider::sample(deviceLocale()) : currentContent(now), false});
    }

    // Writes the render receipt (whether any snapshot was read, whatever its
    // version or sections), then the timeline of the stored content.
    void getTimeline(const widgetkit::TimelineProviderContext&,
                     const std::function<void(widgetkit::Timeline<Entry>)>& completion) override {
        // One load serves the receipt and the content.
        const std::optional<PlumeboardWidgetSnapshot> snapshot = PlumeboardWidgetSnapshot::load();
        PlumeboardWidgetSnapshot::noteRender(Provider::widgetKind(), snapshot.has_value(), currentDate());
        const double now = currentDate();
        completion(Provider::timelineOf(contentOf(snapshot, now), now));
    }

    // One entry at now; reloaded after 30 minutes or at the next local
    // midnight, 15 minutes after now while the content asks for the app.
    static widgetkit::Timeline<Entry> timelineOf(Content content, double now) {
        const bool needsApp = content.isNeedsApp();
        widgetkit::Timeline<Entry> timeline;
        timeline.policy = widgetkit::TimelineReloadPolicy::after(timelineRefreshDate(now, needsApp));
        timeline.entries.push_back({now, std::move(content), false});
        return timeline;
    }

private:
    static Content currentContent(double now) { return contentOf(PlumeboardWidgetSnapshot::load(), now); }

    static Content contentOf(const std::optional<PlumeboardWidgetSnapshot>& snapshot, double now) {
        if (snapshot)
            if (std::optional<Content> content = Provider::stored(*snapshot, now)) return std::move(*content);
        return Content::needsApp(deviceLocale());
    }
};

}  // namespace pb::liveactivity
