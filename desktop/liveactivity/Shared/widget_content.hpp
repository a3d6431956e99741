#pragma once
// What an entry of a summary widget shows: the gallery sample, the summary
// built from the stored snapshot, or the request to open the desktop program
// in a language. The agenda, calendar and dashboard widgets share it, each
// over its own summary; `Summary` carries the `locale` it is written in.
// WidgetEntry is the timeline entry of a widget over such a content.

#include <optional>
#include <string>
#include <utility>

#include "liveactivity/Shared/timetable_locale.hpp"

namespace pb::liveactivity {

template <class Summary>
class WidgetContent {
public:
    enum class Case { sample, summary, needsApp };

    static WidgetContent sample(Summary summary) { return withSummary(Case::sample, std::move(summary)); }
    static WidgetContent summaryOf(Summary summary) { return withSummary(Case::summary, std::move(summary)); }
    // summaryOf() of an adapter's answer; none when it gave no summary.
    static std::optional<WidgetContent> summaryIfAny(std::optional<Summary> summary) {
        if (!summary) return std::nullopt;
        return summaryOf(std::move(*summary));
    }
    static WidgetContent needsApp(TimetableLocale locale) {
        WidgetContent c;
        c.m_locale = locale;
        return c;
    }

    Case contentCase() const { return m_case; }
    bool isNeedsApp() const { return m_case == Case::needsApp; }
    // "sample", "summary" or "needsApp", for the host's reports.
    std::string caseName() const {
        switch (m_case) {
            case Case::sample:
                return "sample";
            case Case::summary:
                return "summary";
            case Case::needsApp:
                return "needsApp";
        }
        return "needsApp";
    }
    // The summary of a sample or summary content; none for needsApp.
    const std::optional<Summary>& summary() const { return m_summary; }
    // The needs-app message's language (the summary's for the other cases).
    TimetableLocale locale() const { return m_locale; }

    bool operator==(const WidgetContent&) const = default;

private:
    static WidgetContent withSummary(Case kind, Summary summary) {
        WidgetContent c;
        c.m_case = kind;
        c.m_locale = summary.locale;
        c.m_summary = std::move(summary);
        return c;
    }

    Case m_case = Case::needsApp;
    std::optional<Summary> m_summary;
    TimetableLocale m_locale = TimetableLocale::ko;
};

// One timeline entry: its date, what it shows, and whether it is drawn
// redacted (true only for the placeholder).
template <class Content>
struct WidgetEntry {
    double date = 0;
    Content content = Content::needsApp(TimetableLocale::ko);
    bool redacted = false;

    // "sample", "summary" or another case of the content, for the host's reports.
    std::string contentCase() const { return content.caseName(); }
};

}  // namespace pb::liveactivity
