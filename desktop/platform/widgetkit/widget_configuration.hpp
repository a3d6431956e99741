#pragma once
// Static widget configurations and the widget bundle.
//
// A configuration pairs a kind with a timeline provider and the view that
// draws each entry, plus the gallery texts and the supported families. The
// host handles every widget alike, so the provider and the view are kept
// behind a type-erased entry (HostEntry) that still holds the provider's own
// entry for the view.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/timeline.hpp"

namespace pb::widgetkit {

// One entry as the host sees it.
struct HostEntry {
    double date = 0;
    bool redacted = false;
    std::string content;  // the entry's content case
    std::any value;       // the provider's entry
};

struct HostTimeline {
    std::vector<HostEntry> entries;
    TimelineReloadPolicy policy;
};

// A provider behind the host's interface. A request whose completion is not
// called exactly once fails with the provider's fault named.
class HostProvider {
public:
    virtual ~HostProvider() = default;
    virtual HostEntry placeholder(const TimelineProviderContext& context) = 0;
    virtual Result<HostEntry> snapshot(const TimelineProviderContext& context) = 0;
    virtual Result<HostTimeline> timeline(const TimelineProviderContext& context) = 0;
};

namespace detail {

template <class Entry>
HostEntry host_entry(Entry entry) {
    HostEntry out;
    out.date = entry.date;
    out.redacted = entry.redacted;
    out.content = entry.contentCase();
    out.value = std::move(entry);
    return out;
}

template <class Provider>
class ProviderAdapter final : public HostProvider {
public:
    using Entry = typename Provider::Entry;
    explicit ProviderAdapter(std::shared_ptr<Provider> provider) : m_provider(std::move(provider)) {}

    HostEntry placeholder(const TimelineProviderContext& context) override {
        return host_entry(m_provider->placeholder(context));
    }

    Result<HostEntry> snapshot(const TimelineProviderContext& context) override {
        std::vector<Entry> answers;
        m_provider->getSnapshot(context, [&](Entry entry) { answers.push_back(std::move(entry)); });
        if (answers.size() != 1) return Err{completion_fault(answers.size(), "snapshot")};
        return host_entry(std::move(answers.front()));
    }

    Result<HostTimeline> timeline(const TimelineProviderContext& context) override {
        std::vector<Timeline<Entry>> answers;
        m_provider->getTimeline(context, [&](Timeline<Entry> t) { answers.push_back(std::move(t)); });
        if (answers.size() != 1) return Err{completion_fault(answers.size(), "timeline")};
        HostTimeline out;
        out.policy = answers.front().policy;
        for (auto& entry : answers.front().entries) out.entries.push_back(host_entry(std::move(entry)));
        return out;
    }

private:
    static std::string completion_fault(std::size_t calls, const char* request) {
        return std::string("the provider called its ") + request + " completion " +
               (calls == 0 ? "never" : std::to_string(calls) + " times") + ", not once";
    }

    std::shared_ptr<Provider> m_provider;
};

}  // namespace detail

class StaticConfiguration {
public:
    // `content` draws one of the provider's entries: ui::View(const Entry&).
    // The family is read from the view environment.
    template <class Provider, class Content>
    StaticConfiguration(std::string kind, std::shared_ptr<Provider> provider, Content content)
        : m_kind(std::move(kind)),
          m_provider(std::make_shared<detail::ProviderAdapter<Provider>>(std::move(provider))),
          m_content([content = std::move(content)](const HostEntry& entry) -> ui::View {
              using Entry = typename Provider::Entry;
              const Entry* typed = std::any_cast<Entry>(&entry.value);
              if (!typed) return ui::EmptyView();
              return content(*typed);
          }) {}

    StaticConfiguration configurationDisplayName(std::string name) const {
        StaticConfiguration c = *this;
        c.m_displayName = std::move(name);
        return c;
    }
    StaticConfiguration description(std::string text) const {
        StaticConfiguration c = *this;
        c.m_description = std::move(text);
        return c;
    }
    StaticConfiguration supportedFamilies(std::vector<WidgetFamily> families) const {
        StaticConfiguration c = *this;
        c.m_families = std::move(families);
        return c;
    }

    const std::string& kind() const { return m_kind; }
    const std::string& displayName() const { return m_displayName; }
    const std::string& descriptionText() const { return m_description; }
    const std::vector<WidgetFamily>& families() const { return m_families; }
    bool supports(WidgetFamily family) const;
    HostProvider& provider() const { return *m_provider; }
    ui::View view(const HostEntry& entry) const { return m_content(entry); }

private:
    std::string m_kind;
    std::shared_ptr<HostProvider> m_provider;
    std::function<ui::View(const HostEntry&)> m_content;
    std::string m_displayName;
    std::string m_description;
    // The platform's default when a configuration names none.
    std::vector<WidgetFamily> m_families = {WidgetFamily::system_small, WidgetFamily::system_medium,
                                            WidgetFamily::system_large, WidgetFamily::system_extra_large};
};

// A configuration by its full kind or by the part after the kind's last ".".
const StaticConfiguration* find_configuration(const std::vector<StaticConfiguration>& configurations,
                                              std::string_view kind);

// A widget: its body is one configuration.
class Widget {
public:
    virtual ~Widget() = default;
    virtual StaticConfiguration body() const = 0;
};

// The extension's widgets, in the order the gallery shows them.
class WidgetBundle {
public:
    virtual ~WidgetBundle() = default;
    virtual std::vector<StaticConfiguration> body() const = 0;
};

}  // namespace pb::widgetkit
