/*
 * Builds the today-note widget's views from a summary, from the header ring and the item rows up
 * to the complete entry. The entry view reads the widget family from the environment, and the
 * content decides between a family layout, the missing-note view and the needs-app view. The
 * medium and large layouts share one header and one item list and differ in ring size, row limit
 * and density, while the small layout shows one focus line and a status. Counts come from the
 * summary's own total and done, whereas rows come from its items.
 */
#include "liveactivity/Widget/PlumeboardTodayNoteViews.hpp"

#include <algorithm>
#include <cstddef>

#include "core/numbers.hpp"
#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/timetable_visuals.hpp"

namespace pb::liveactivity {

using namespace ui;

namespace {

// Any locale other than English gets the Korean text. The result is one of the two pointers passed
// in, so nothing is allocated or copied.
const char* text(TimetableLocale locale, const char* ko, const char* en) {
    return locale == TimetableLocale::en ? en : ko;
}

Font styled(TextStyle style, FontWeight weight) {
    return Font::system(style).weight(weight);
}

// The ring's share: 0 without items, full once every item is done.
double progress(const TodayNoteWidgetSummary& s) {
    // Guards the division below. The next test and the clamp keep odd counts within the ring: 1 of
    // 5 gives 0.2, 7 of 5 gives 1, and -1 of 5 gives 0.
    if (s.total <= 0) return 0;
    if (s.done >= s.total) return 1;
    return std::clamp(static_cast<double>(s.done) / static_cast<double>(s.total), 0.0, 1.0);
}

// An empty note is not counted as finished, so it gets the empty-note text instead of the all-done
// one.
bool allDone(const TodayNoteWidgetSummary& s) {
    return s.total > 0 && s.done >= s.total;
}

// Monospaced digits keep the number's width steady as the count changes inside the small ring.
View countText(std::int64_t count) {
    return Text(std::to_string(count))
        .font(Font::system(9, FontWeight::bold, FontDesign::rounded).monospaced_digit())
        .line_limit(1);
}

// A ring with the done count (or, in the header once all is done, a
// checkmark) over it, spoken as the progress phrase.
View ring(const TodayNoteWidgetSummary& s, double size, View centre) {
    // The spoken phrase uses the raw counts, not the clamped share that the ring draws, and it
    // stands in for the bare number or checkmark in the centre.
    return ZStack({TimetableProgressRing(progress(s), 3.5, DashboardPalette::live), std::move(centre)})
        .frame(size, size)
        .accessibility_label(todayNoteProgress(s.locale, s.done, s.total));
}

View staleBadge(TimetableLocale locale, const std::optional<std::string>& dayKey) {
    return TimetableStaleBadge(locale, dayKey);
}

View docSymbol() {
    return Image("doc.text").font(Font::title2()).foreground_style(DashboardPalette::today);
}

// Takes all the space offered and pins the content to the top leading corner. The two views that
// have no summary to show use it.
const FrameSpec kFill{.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading};

}  // namespace

// The trailing slot holds one thing at a time. A stale summary shows the badge in place of the
// ring, a fresh one with items shows the ring, and a fresh empty note leaves the slot blank.
View TodayNoteHeader(const TodayNoteWidgetSummary& summary, double ringSize) {
    View trailing = EmptyView();
    if (summary.stale) {
        trailing = staleBadge(summary.locale, summary.dayKey);
    } else if (summary.total > 0) {
        // Once everything is done the checkmark replaces the count, which would only repeat what
        // the full ring says.
        View centre = allDone(summary) ? Image("checkmark")
                                             .font(Font::system(10, FontWeight::bold))
                                             .foreground_style(DashboardPalette::done)
                                       : countText(summary.done);
        trailing = ring(summary, ringSize, std::move(centre));
    }
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {
                      VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                             {
                                 Text(text(summary.locale, "오늘 노트", "Today's note"))
                                     .font(styled(TextStyle::caption2, FontWeight::semibold))
                                     .foreground_style(DashboardPalette::sectionLabel),
                                 Text(summary.title)
                                     .font(styled(TextStyle::headline, FontWeight::semibold))
                                     .line_limit(1)
                                     .privacy_sensitive(),
                             }),
                      Spacer(4),
                      trailing,
                  });
}

// Done is tested before in progress, so an item carrying both flags is drawn as done even if it
// did not come through the adapter. The symbol column has a fixed width of 16, which lines up the
// titles across rows whichever symbol each one has.
View TodayNoteItemRow(const TodayNoteWidgetItem& item, bool compact) {
    const char* symbol = "circle";
    Color tint = Color::secondary().opacity(0.7);
    if (item.done) {
        symbol = "checkmark.circle.fill";
        tint = DashboardPalette::done;
    } else if (item.inProgress) {
        symbol = "circle.lefthalf.filled";
        tint = DashboardPalette::progress;
    }
    const TextStyle style = compact ? TextStyle::caption : TextStyle::subheadline;
    View title = Text(item.title).font(Font::system(style));
    if (item.done) title = title.strikethrough(true, Color::secondary());
    return HStack({.alignment = VerticalAlignment::center, .spacing = compact ? 6.0 : 8.0},
                  {
                      Image(symbol)
                          .font(styled(style, FontWeight::medium))
                          .foreground_style(tint)
                          .frame({.width = 16})
                          .accessibility_hidden(),
                      title.foreground_style(item.done ? Color::secondary() : Color::primary())
                          .line_limit(1)
                          .privacy_sensitive(),
                  })
        .accessibility_element(AccessibilityChildBehavior::combine);
}

// Stacks an optional notice, the item rows in open-first order and an optional line counting the
// rest. The limit applies to the rows alone; the notice and the last line come on top of it.
View TodayNoteItemList(const TodayNoteWidgetSummary& summary, std::int64_t limit, bool compact) {
    const TimetableLocale locale = summary.locale;
    std::vector<View> children;
    // Emptiness is judged by the note's total, not by the items vector, so a note with a positive
    // total and no items shows no empty notice, just the line counting the hidden ones.
    if (summary.total == 0) {
        View notice = VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                             {
                                 Text(text(locale, "오늘 노트가 비어 있어요", "Today's note is empty"))
                                     .font(Font::caption())
                                     .foreground_style(DashboardPalette::sectionLabel),
                                 Text(text(locale, "눌러서 노트를 열고 오늘 할 일을 적어요",
                                           "Tap to open the note and add today's work"))
                                     .font(Font::caption2())
                                     .foreground_style(DashboardPalette::sectionLabel)
                                     .line_limit(2),
                             })
                          .accessibility_element(AccessibilityChildBehavior::combine);
        // With a note link the notice itself becomes tappable, matching its text; without one it
        // is plain text.
        children.push_back(summary.deepLink ? Link(summary.deepLink->absoluteString, notice) : notice);
    } else if (allDone(summary)) {
        children.push_back(Label(text(locale, "오늘 노트를 다 끝냈어요", "All done in today's note"),
                                 "checkmark.circle.fill")
                               .font(styled(TextStyle::caption, FontWeight::medium))
                               .foreground_style(DashboardPalette::done)
                               .line_limit(2));
    }

    // The ordering comes before the cut, so when rows have to be dropped the done ones go first
    // and the item in progress stays.
    const auto ordered = summary.openFirst();
    std::size_t shown = ordered.size();
    // Zero and negative limits are handled before the cast, because a negative value turned
    // unsigned would become huge and show every row. With five items, a limit of 4 shows 4 and a
    // limit of 10 shows all 5.
    if (limit <= 0)
        shown = 0;
    else if (static_cast<std::uint64_t>(limit) < shown)
        shown = static_cast<std::size_t>(limit);
    for (std::size_t i = 0; i < shown; ++i) {
        View row = TodayNoteItemRow(ordered[i], compact);
        children.push_back(ordered[i].link ? Link(ordered[i].link->absoluteString, row) : row);
    }

    // Counted from the note's own total, not from the items it carried.
    const std::int64_t hidden = num::saturating_sub(summary.total, static_cast<std::int64_t>(shown));
    // A total of 12 with 4 rows shown gives "and 8 more". If the note carries more items than its
    // total, the difference can be negative, and then no line is added.
    if (hidden > 0)
        children.push_back(Text(todayNoteMore(locale, hidden))
                               .font(Font::caption2())
                               .foreground_style(DashboardPalette::sectionLabel));

    return VStack({.alignment = HorizontalAlignment::leading, .spacing = compact ? 4.0 : 6.0},
                  std::move(children));
}

// Has no room for a list, so it shows one focus line at the top, either the item being worked on
// or the note title, and one status at the bottom.
View TodayNoteSmallView(const TodayNoteWidgetSummary& summary) {
    const TimetableLocale locale = summary.locale;
    const auto working = summary.workingItem();
    const Font focusFont = styled(TextStyle::subheadline, FontWeight::semibold);
    // For a working item the children are hidden from accessibility and one label, built by
    // workingOn from the title, replaces them, so the symbol is not read out separately.
    View focus =
        working
            ? HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                     {
                         Image("circle.lefthalf.filled")
                             .font(styled(TextStyle::caption2, FontWeight::semibold))
                             .foreground_style(DashboardPalette::progress),
                         Text(working->title)
                             .font(focusFont)
                             .line_limit(2)
                             .minimum_scale_factor(0.75)
                             .privacy_sensitive(),
                     })
                  .accessibility_element(AccessibilityChildBehavior::ignore)
                  .accessibility_label(workingOn(locale, working->title))
            : Text(summary.title).font(focusFont).line_limit(2).minimum_scale_factor(0.8).privacy_sensitive();

    // The order of the tests matters. An empty note comes first, since its remaining count would
    // be a meaningless 0. The finished message is kept for fresh data: a stale finished note falls
    // through to the last branch, where the stale badge is shown next to the number.
    View status;
    if (summary.total == 0) {
        status = Text(text(locale, "오늘 노트가 비어 있어요", "Today's note is empty"))
                     .font(Font::caption2())
                     .foreground_style(DashboardPalette::sectionLabel)
                     .line_limit(2)
                     .minimum_scale_factor(0.8);
    } else if (allDone(summary) && !summary.stale) {
        const char* finished = text(locale, "오늘 노트를 다 끝냈어요", "All done in today's note");
        status = Label(finished, "checkmark.circle.fill")
                     .font(styled(TextStyle::caption, FontWeight::semibold))
                     .foreground_style(DashboardPalette::done)
                     .line_limit(2)
                     .minimum_scale_factor(0.8)
                     .accessibility_label(finished);
    } else {
        // The saturating subtraction avoids overflow at extreme counts, and the lower bound hides
        // a negative result: 5 total with 1 done leaves 4, while 5 total with 7 done gives 0
        // instead of -2.
        const std::int64_t remaining =
            std::max<std::int64_t>(num::saturating_sub(summary.total, summary.done), 0);
        // The large number is what remains, while the ring beside it shows the done count, so the
        // sample reads 4 with a 1 in the ring. When stale, the badge takes the ring's place.
        status = HStack(
            {.alignment = VerticalAlignment::last_text_baseline, .spacing = 6},
            {
                Text(std::to_string(remaining))
                    .font(Font::system(34, FontWeight::semibold, FontDesign::rounded).monospaced_digit())
                    .tracking(-1)
                    .line_limit(1)
                    .minimum_scale_factor(0.6),
                Text(text(locale, "남은 업무", "Remaining"))
                    .font(Font::caption2())
                    .foreground_style(DashboardPalette::sectionLabel),
                Spacer(0),
                summary.stale ? staleBadge(locale, summary.dayKey)
                              : ring(summary, 26, countText(summary.done)),
            });
    }

    // The spacer takes up the free height, which keeps the focus line under the caption and the
    // status at the bottom edge.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                  {
                      Text(text(locale, "오늘 노트", "Today's note"))
                          .font(styled(TextStyle::caption, FontWeight::semibold))
                          .foreground_style(DashboardPalette::sectionLabel),
                      focus,
                      Spacer(0),
                      status,
                  });
}

// Four compact rows at most; the sample's five items therefore end with "and 1 more". The trailing
// spacer pushes header and list to the top when the list is short.
View TodayNoteMediumView(const TodayNoteWidgetSummary& summary) {
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {TodayNoteHeader(summary, 26), TodayNoteItemList(summary, 4, true), Spacer(0)});
}

// Both large sizes share this layout and its roomier rows; the extra large one only raises the row
// limit from 10 to 18.
View TodayNoteLargeView(const TodayNoteWidgetSummary& summary, bool extraLarge) {
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 10},
        {TodayNoteHeader(summary, 30), TodayNoteItemList(summary, extraLarge ? 18 : 10, false), Spacer(0)});
}

// The badge appears only when stale is set, so dayKey has no effect on a fresh snapshot.
View TodayNoteMissingView(TimetableLocale locale, bool stale, std::optional<std::string> dayKey) {
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {
                      HStack({.alignment = VerticalAlignment::center},
                             {docSymbol(), Spacer(0), stale ? staleBadge(locale, dayKey) : EmptyView()}),
                      Text(text(locale, "오늘 노트가 없어요", "No note for today yet"))
                          .font(styled(TextStyle::subheadline, FontWeight::semibold)),
                      Text(text(locale, "앱에서 오늘 노트를 만들면 여기에 보여요",
                                "Create today's note in the app and it shows up here"))
                          .font(Font::caption())
                          .foreground_style(DashboardPalette::sectionLabel)
                          .multiline_text_alignment(TextAlignment::leading),
                  })
        .frame(kFill);
}

// Takes just a locale, because the needs-app case carries neither a day nor a staleness flag, and
// so there is no badge to draw.
View TodayNoteNeedsAppView(TimetableLocale locale) {
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 8},
               {
                   docSymbol(),
                   Text(text(locale, "앱을 열어 오늘 노트를 불러오세요", "Open the app to load today's note"))
                       .font(Font::caption())
                       .foreground_style(DashboardPalette::sectionLabel)
                       .multiline_text_alignment(TextAlignment::leading),
               })
        .frame(kFill);
}

// ---- entry view ---------------------------------------------------------------

namespace {

// The default branch serves the medium family and any family not named here, so an unexpected one
// still gets a list layout.
ui::View familyView(const TodayNoteWidgetSummary& summary, ui::WidgetFamily family) {
    switch (family) {
        case ui::WidgetFamily::system_small:
            return TodayNoteSmallView(summary);
        case ui::WidgetFamily::system_large:
            return TodayNoteLargeView(summary, false);
        case ui::WidgetFamily::system_extra_large:
            return TodayNoteLargeView(summary, true);
        default:
            return TodayNoteMediumView(summary);
    }
}

// The order makes the final std::get valid: noteSummary() covers the sample and the stored
// summary, the next test covers the missing note, and NeedsApp is all that is left. A new
// alternative in the variant would need its own test before that line, or std::get would throw.
ui::View contentView(const TodayNoteWidgetContent& content, ui::WidgetFamily family) {
    if (const auto* summary = content.noteSummary()) return familyView(*summary, family);
    if (const auto* missing = std::get_if<TodayNoteWidgetContent::NoNote>(&content.value))
        return TodayNoteMissingView(missing->locale, missing->stale, missing->dayKey);
    return TodayNoteNeedsAppView(std::get<TodayNoteWidgetContent::NeedsApp>(content.value).locale);
}

}  // namespace

ui::View TodayNoteWidgetEntryView(const TodayNoteWidgetEntry& entry) {
    // The family is read inside the modifiers: the container background must
    // stay outside the reader for the host to find it.
    ui::View view = ui::EnvironmentReader([content = entry.content](const ui::Environment& environment) {
        // The content was captured by value, so this function does not depend on the entry
        // reference still being alive when the reader calls it.
        return contentView(content, environment.widget_family);
    });
    view = view.dynamic_type_size_cap(ui::DynamicTypeSize::xx_large);
    // Redaction wraps the content before the background is added, so the background stays outside
    // it.
    view = widgetPlaceholderRedaction(view, entry.redacted);
    view = dashboardWidgetBackground(view, false);
    // A summary without a deep link sets no widget-wide link; rows that have their own links keep
    // them either way.
    if (auto url = entry.content.widgetURL()) view = view.widget_url(url->absoluteString);
    return view;
}

}  // namespace pb::liveactivity
