/*
 * Turns the providers' completion callbacks into plain return values, so a test can store a
 * snapshot, make a request and then read the receipt as straight-line code. The free functions
 * take the home or provider as arguments. ProviderFixture forwards to them with its own pair,
 * while a test that needs a new home for each case calls them directly.
 */
#pragma once
// What the widget timeline-provider tests share: a temporary app-group
// container holding the stored snapshot, the render receipt, and requests
// that must answer exactly once.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/widgetkit/timeline.hpp"

namespace pb::liveactivity::testing {

inline void storeSnapshot(
    const macwidget::testing::TempHome& home, const std::string& text,
    std::string_view group = liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) {
    std::filesystem::create_directories(home.group(group));
    // Throwing stops the test here; otherwise it would run on against a container without the
    // intended snapshot.
    if (!files::replace_atomically(home.group(group) / "timetable-widget-v1.json", text).ok())
        throw std::runtime_error("cannot store the snapshot");
}

inline std::optional<std::string> readReceipt(
    const macwidget::testing::TempHome& home,
    std::string_view group = liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) {
    auto bytes = files::read_file(home.group(group) / "widget-render-v1.json");
    // Any failed read gives nullopt, not just a missing file.
    if (!bytes.ok()) return std::nullopt;
    return *bytes;
}

template <class Provider>
widgetkit::Timeline<typename Provider::Entry> timelineOf(Provider& provider) {
    using Entry = typename Provider::Entry;
    // A vector rather than a single slot, so that a second answer is counted instead of
    // overwriting the first.
    std::vector<widgetkit::Timeline<Entry>> answers;
    provider.getTimeline({}, [&](widgetkit::Timeline<Entry> t) { answers.push_back(std::move(t)); });
    // Checked as soon as getTimeline returns, so a provider that answers later counts as zero
    // answers and throws.
    if (answers.size() != 1) throw std::runtime_error("the timeline completion was not called once");
    return answers.front();
}

template <class Provider>
typename Provider::Entry snapshotOf(Provider& provider, const widgetkit::TimelineProviderContext& context) {
    using Entry = typename Provider::Entry;
    std::vector<Entry> answers;
    provider.getSnapshot(context, [&](Entry e) { answers.push_back(std::move(e)); });
    if (answers.size() != 1) throw std::runtime_error("the snapshot completion was not called once");
    return answers.front();
}

// One provider over one temporary home; tests install the clock and locale.
template <class Provider>
class ProviderFixture : public ::testing::Test {
protected:
    using Entry = typename Provider::Entry;

    void store(const std::string& text) { storeSnapshot(home, text); }
    std::optional<std::string> receipt(
        std::string_view group = liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) {
        return readReceipt(home, group);
    }
    widgetkit::Timeline<Entry> timeline() { return timelineOf(provider); }
    Entry snapshot(bool preview) {
        // Changes a copy, so one call's preview flag does not carry over into snapshotContext.
        auto context = snapshotContext;
        context.isPreview = preview;
        return snapshotOf(provider, context);
    }

    // Declared before provider, so it is built first and destroyed last. A test body's install
    // call comes after both are built.
    macwidget::testing::TempHome home;
    Provider provider;
    widgetkit::TimelineProviderContext snapshotContext{widgetkit::WidgetFamily::system_medium, {364, 170}};
};

}  // namespace pb::liveactivity::testing
