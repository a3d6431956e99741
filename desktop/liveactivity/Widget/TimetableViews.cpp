/*
 * Draws a timetable entry. TimetableWidgetEntryView works out the entry's minute once, picks the
 * layout for the widget family and hands down the day and that minute; the layouts then share
 * helpers for the focus block, the rows, the title and the progress. The day's queries choose the
 * blocks, while timetableBlockState decides how a row looks at that minute, so both have to agree
 * on where a block begins and ends. Nothing is kept between calls, and closures that run later
 * hold their own copies of what they draw.
 */
#include "liveactivity/Widget/TimetableViews.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/timetable_visuals.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"

namespace pb::liveactivity {

using ui::Alignment;
using ui::Color;
using ui::Font;
using ui::FontWeight;
using ui::HorizontalAlignment;
using ui::VerticalAlignment;
using ui::View;

namespace {

bool isEnglish(TimetableLocale locale) {
    return locale == TimetableLocale::en;
}

const Color kSecondary = Color::secondary();
const Color kPrimary = Color::primary();

// The one block that the small and medium layouts put first; `isCurrent` tells a block under way
// from the next one and decides both its tag and its tint.
struct Focus {
    TimetableWidgetBlock block;
    bool isCurrent = false;
};

// A block under way wins over one still to come. On the sample day minute 630 gives the 600 block
// as current, minute 700 falls in a gap and gives the 780 block as next, and from 1050 on there is
// none.
std::optional<Focus> focusOf(const TimetableWidgetDay& day, std::int64_t nowMinute) {
    if (auto block = day.current(nowMinute)) return Focus{*block, true};
    if (auto block = day.next(nowMinute)) return Focus{*block, false};
    return std::nullopt;
}

double progressOf(const TimetableWidgetCounts& counts) {
    // A total of zero would divide by zero, and the clamp keeps the ring at full when `completed`
    // exceeds `total`. One of seven gives about 0.14.
    if (counts.total <= 0) return 0;
    return std::clamp(static_cast<double>(counts.completed) / static_cast<double>(counts.total), 0.0, 1.0);
}

std::string focusTag(TimetableLocale locale, bool isCurrent) {
    if (isCurrent) return isEnglish(locale) ? "Now" : "지금";
    return isEnglish(locale) ? "Next" : "다음";
}

// Used when there is no block to put first. Only the small layout can reach the second message:
// the medium one still lists finished blocks as rows, and the large one asks only when the day has
// no blocks at all.
std::string emptyMessage(const TimetableWidgetDay& day) {
    if (day.blocks.empty())
        return isEnglish(day.locale) ? "Nothing scheduled today" : "오늘 배정된 일정이 없어요";
    return isEnglish(day.locale) ? "All done for today" : "오늘 할 일을 모두 끝냈어요";
}

std::string plainTitle(TimetableLocale locale) {
    return isEnglish(locale) ? "Today" : "오늘 시간표";
}

// The medium and large headers' title: "Today · <date label>".
std::string dayTitle(const TimetableWidgetDay& day) {
    std::string title = plainTitle(day.locale);
    if (!day.dateLabel.empty()) title += " \u00B7 " + day.dateLabel;
    return title;
}

View doneText(const TimetableWidgetDay& day) {
    return ui::Text(done(day.locale, day.counts.completed, day.counts.total))
        .font(Font::caption2().monospaced_digit())
        .foreground_style(kSecondary)
        .line_limit(1);
}

// The frame takes the whole widget and holds the stack at the top leading corner; the layouts put
// a Spacer(0) before what belongs at the bottom edge.
View rootStack(std::vector<View> children) {
    return ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(children))
        .frame({.max_width = ui::infinity, .max_height = ui::infinity, .alignment = Alignment::top_leading});
}

// Where a minute sits on the rail, 0...1. In doubles, so minutes far outside
// the day cannot overflow.
double railPosition(std::int64_t minute, const TimetableMinuteSpan& span) {
    const double length = static_cast<double>(span.upper) - static_cast<double>(span.lower);
    // railSpan never returns an empty span, so this guard matters only for a span built elsewhere.
    // For 540-1050, minute 630 sits at 90 / 510, about 0.18.
    if (length <= 0) return 0;
    return std::clamp((static_cast<double>(minute) - static_cast<double>(span.lower)) / length, 0.0, 1.0);
}

}  // namespace

// The order of the tests decides: a done block is done whatever the minute, and because the end is
// tested before the start, a block whose end is not after its start is never current. The end is
// exclusive, as in TimetableWidgetDay::current: 600-690 is current at 689 and past at 690.
// Overlapping blocks can be current together, although only one is the focus.
TimetableBlockState timetableBlockState(const TimetableWidgetBlock& block, std::int64_t nowMinute) {
    if (block.done) return TimetableBlockState::done;
    if (nowMinute >= block.endMinute) return TimetableBlockState::past;
    if (nowMinute < block.startMinute) return TimetableBlockState::upcoming;
    return TimetableBlockState::current;
}

// A missing color and a hex text that gives no color both end in the accent.
Color timetableBlockColor(const TimetableWidgetBlock& block) {
    if (block.colorHex) {
        if (auto color = colorFromWidgetHex(*block.colorHex)) return *color;
    }
    return TimetablePalette::accent;
}

// `state` carries what depends on the time, so the caller must work it out for the minute it
// draws. Past blocks are dimmed like done ones, but only done ones are struck through, which keeps
// an unfinished block recognisable.
View TimetableRow(const TimetableWidgetBlock& block, TimetableBlockState state, bool compact) {
    const bool current = state == TimetableBlockState::current;
    const bool dim = state == TimetableBlockState::done || state == TimetableBlockState::past;

    View bar = ui::RoundedRectangle(2)
                   .fill(timetableBlockColor(block).opacity(dim ? 0.35 : 1.0))
                   .frame({.width = 3});
    // fixed_size keeps the time at its full width, so a long title is cut first.
    View time = ui::Text(TimetableFormat::range(block))
                    .font((compact ? Font::caption2() : Font::caption()).monospaced_digit())
                    .foreground_style(current ? kPrimary : kSecondary)
                    .line_limit(1)
                    .fixed_size();
    View title = ui::Text(block.title)
                     .font((compact ? Font::caption() : Font::subheadline())
                               .weight(current ? FontWeight::semibold : FontWeight::regular))
                     .foreground_style(dim ? kSecondary : kPrimary)
                     .line_limit(1)
                     .privacy_sensitive();
    if (state == TimetableBlockState::done) title = title.strikethrough();
    View mark = ui::EmptyView();
    // The dot is tested first: a block marked in progress keeps it after its time is over, or when
    // it is done as well. Both marks are hidden from accessibility, so the combined row speaks its
    // time and title.
    if (current || block.inProgress) {
        mark = ui::Circle().fill(TimetablePalette::accent).frame(6, 6).accessibility_hidden();
    } else if (state == TimetableBlockState::done) {
        mark = ui::Image("checkmark")
                   .font(Font::caption2().bold())
                   .foreground_style(TimetablePalette::done)
                   .accessibility_hidden();
    }

    // As tall as its texts: the bar takes the row's height, not the height
    // the list offers, so a spacer after the rows keeps what is left.
    View row = ui::HStack({.alignment = VerticalAlignment::center, .spacing = compact ? 6.0 : 8.0},
                          {bar, time, title, ui::Spacer(0), mark})
                   .fixed_size(false, true);
    // The padding has to come before the background, so that the tint reaches past the texts.
    if (current) row = row.padding(ui::edges::horizontal, 5).padding(ui::edges::vertical, 3);
    // The row's opacity multiplies with the bar's own, so a dimmed bar ends at 0.35 times 0.7,
    // about 0.25.
    return row
        .background(current ? TimetablePalette::accent.opacity(0.12) : Color::clear(),
                    ui::Shape::rounded_rectangle(7))
        .opacity(dim ? 0.7 : 1.0)
        .accessibility_element(ui::AccessibilityChildBehavior::combine);
}

View TimetableFocusLine(const TimetableWidgetBlock& block, bool isCurrent, TimetableLocale locale,
                        std::int64_t nowMinute) {
    const Color tint = isCurrent ? TimetablePalette::accent : kSecondary;
    std::optional<std::string> relative;
    // A negative minute stands for no known time. Without this test, -1 and a start at 540 would
    // read "in 9h 1m".
    if (nowMinute >= 0) relative = block.relativeLabel(nowMinute, locale);
    View relativeText = relative ? ui::Text("\u00B7 " + *relative)
                                       .font(Font::caption2().weight(FontWeight::medium))
                                       .foreground_style(tint)
                                       .line_limit(1)
                                 : ui::EmptyView();
    return ui::HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                      {
                          ui::RoundedRectangle(2).fill(timetableBlockColor(block)).frame(3, 24),
                          ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                                     {
                                         ui::HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                                                    {
                                                        ui::Text(focusTag(locale, isCurrent))
                                                            .font(Font::caption2().bold())
                                                            .foreground_style(tint),
                                                        ui::Text(TimetableFormat::range(block))
                                                            .font(Font::caption2().monospaced_digit())
                                                            .foreground_style(kSecondary),
                                                        relativeText,
                                                    }),
                                         ui::Text(block.title)
                                             .font(Font::subheadline().weight(FontWeight::semibold))
                                             .line_limit(1)
                                             .minimum_scale_factor(0.8)
                                             .privacy_sensitive(),
                                     }),
                          ui::Spacer(0),
                      })
        .accessibility_element(ui::AccessibilityChildBehavior::combine);
}

// The shapes say nothing when read aloud, so one sentence replaces them: the sample day at 630
// gives "Day 9:00–17:30, now 10:30". Every block of the day is drawn, even those that the large
// layout has no row for.
View TimetableDayRail(const TimetableWidgetDay& day, std::int64_t nowMinute, double height) {
    const TimetableMinuteSpan span = day.railSpan(nowMinute);
    // The reader's closure may run after this function has returned, so it gets copies and not a
    // reference to `day`.
    const auto blocks = day.blocks;
    return ui::GeometryReader([span, blocks, nowMinute, height](const ui::GeometryProxy& proxy) {
               const double w = proxy.size.width;
               std::vector<View> layers;
               layers.push_back(ui::Capsule().fill(kSecondary.opacity(0.18)).frame(w, height));
               for (const auto& block : blocks) {
                   const double startX = railPosition(block.startMinute, span) * w;
                   const double endX = railPosition(block.endMinute, span) * w;
                   // At least 3 points wide, so a short block stays visible: 5 minutes on a
                   // 300-point rail of 1440 minutes would be about 1 point. The offset stops 3
                   // points before the end, so a block at or past the span's end is still drawn
                   // inside the rail.
                   layers.push_back(ui::Capsule()
                                        .fill(timetableBlockColor(block).opacity(block.done ? 0.35 : 0.95))
                                        .frame(std::max(endX - startX, 3.0), height)
                                        .offset(std::min(startX, std::max(w - 3, 0.0)), 0));
               }
               if (nowMinute >= 0) {
                   // The marker is 2 points wide; taking 1 off centres it on the minute, and the
                   // limits keep it whole at either end. At 630 on a span of 540-1050 and 300
                   // points, x is about 52.
                   const double x = std::min(std::max(railPosition(nowMinute, span) * w - 1, 0.0), w - 2);
                   layers.push_back(ui::RoundedRectangle(1).fill(kPrimary).frame(2, height + 6).offset(x, 0));
               }
               // The marker is 6 points taller than the track, so the frame grows by the same 6:
               // an 8-point rail takes 14.
               return ui::ZStack(Alignment::leading, std::move(layers)).frame({.height = height + 6});
           })
        .frame({.height = height + 6})
        .accessibility_element(ui::AccessibilityChildBehavior::ignore)
        .accessibility_label(railSpoken(day.locale, span.lower, span.upper, nowMinute));
}

// Takes only a locale, because needs-app content has no day to read it from. The text has no line
// limit, so it wraps instead of being cut.
View TimetableNeedsAppView(TimetableLocale locale) {
    return ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                      {
                          ui::Image("calendar.badge.clock")
                              .font(Font::title2())
                              .foreground_style(TimetablePalette::accent),
                          ui::Text(isEnglish(locale) ? "Open the app to load today's timetable"
                                                     : "앱을 열어 오늘 시간표를 불러오세요")
                              .font(Font::caption())
                              .foreground_style(kSecondary)
                              .multiline_text_alignment(ui::TextAlignment::leading)
                              .line_limit(std::nullopt),
                      })
        .frame({.max_width = ui::infinity, .max_height = ui::infinity, .alignment = Alignment::top_leading});
}

// Shows one block at most: the focus, else a message. Nothing in it is a link of its own, so a tap
// follows the widget's link.
View TimetableSmallView(const TimetableWidgetDay& day, std::int64_t nowMinute) {
    const auto focus = focusOf(day, nowMinute);
    const double progress = progressOf(day.counts);

    View header = ui::HStack(
        {.alignment = VerticalAlignment::top},
        {
            ui::Text(day.dateLabel.empty() ? plainTitle(day.locale) : day.dateLabel)
                .font(Font::caption().weight(FontWeight::semibold))
                .foreground_style(kSecondary)
                .line_limit(1),
            ui::Spacer(4),
            TimetableProgressRing(progress, 4, TimetablePalette::accent)
                .overlay(ui::Text(std::to_string(day.counts.completed))
                             .font(Font::caption2().monospaced_digit().bold())
                             .line_limit(1))
                .frame(28, 28)
                .accessibility_label(doneLabel(day.locale, day.counts.completed, day.counts.total)),
        });

    View body;
    if (focus) {
        const auto& block = focus->block;
        // None when the start is more than twelve hours ahead; an empty view then takes the text's
        // place.
        const auto relative = block.relativeLabel(nowMinute, day.locale);
        body = ui::Group({
            ui::Text(focusTag(day.locale, focus->isCurrent))
                .font(Font::caption2().weight(FontWeight::semibold))
                .foreground_style(focus->isCurrent ? TimetablePalette::accent : kSecondary),
            ui::Text(block.title)
                .font(Font::headline())
                .line_limit(2)
                .minimum_scale_factor(0.75)
                .privacy_sensitive(),
            ui::HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                       {
                           ui::Circle().fill(timetableBlockColor(block)).frame(6, 6),
                           ui::Text(TimetableFormat::range(block))
                               .font(Font::caption().monospaced_digit())
                               .foreground_style(kSecondary)
                               .line_limit(1)
                               .minimum_scale_factor(0.7),
                       })
                .accessibility_element(ui::AccessibilityChildBehavior::combine),
            relative ? ui::Text(*relative)
                           .font(Font::caption2().weight(FontWeight::semibold))
                           .foreground_style(focus->isCurrent ? TimetablePalette::accent : kSecondary)
                           .line_limit(1)
                           .minimum_scale_factor(0.7)
                     : ui::EmptyView(),
        });
    } else {
        body = ui::Text(emptyMessage(day))
                   .font(Font::subheadline().weight(FontWeight::medium))
                   .foreground_style(kSecondary)
                   .line_limit(3);
    }

    View footer = ui::EmptyView();
    // The stale badge takes the footer before the count does; a fresh day with a total of zero
    // leaves it empty.
    if (day.stale) {
        footer = TimetableStaleBadge(day.locale, day.dayKey);
    } else if (day.counts.total > 0) {
        footer = doneText(day);
    }
    return rootStack({header, body, ui::Spacer(0), footer});
}

View TimetableMediumView(const TimetableWidgetDay& day, std::int64_t nowMinute) {
    const auto focus = focusOf(day, nowMinute);
    std::vector<TimetableWidgetBlock> rows;
    // Three are asked for because the focus is normally one of them and is dropped here, as the
    // focus line already shows it. On the sample day at 630 the window starts at 600, 780 and 900
    // and the rows are 780 and 900; at 1000 it is 780, 900 and 990, and the rows are the two
    // earlier ones. window() returns copies, so moving out of them leaves the day unchanged.
    for (auto& block : day.window(nowMinute, 3)) {
        if (!focus || block.id != focus->block.id) rows.push_back(std::move(block));
    }
    // Holds the layout to three blocks, the focus line included, even when the focus was not in
    // the window.
    rows.resize(std::min<std::size_t>(rows.size(), focus ? 2 : 3));

    std::vector<View> children;
    children.push_back(ui::HStack({.alignment = VerticalAlignment::center},
                                  {
                                      ui::Text(dayTitle(day))
                                          .font(Font::caption().weight(FontWeight::semibold))
                                          .foreground_style(kSecondary)
                                          .line_limit(1),
                                      ui::Spacer(4),
                                      day.stale ? TimetableStaleBadge(day.locale, day.dayKey) : doneText(day),
                                  }));
    if (focus) children.push_back(TimetableFocusLine(focus->block, focus->isCurrent, day.locale, nowMinute));
    // Without a focus the window is empty only when the day has no blocks, so a day that is over
    // lists up to three of its last blocks instead of a message.
    if (rows.empty() && !focus) {
        children.push_back(ui::Spacer(0));
        children.push_back(ui::Text(emptyMessage(day))
                               .font(Font::subheadline().weight(FontWeight::medium))
                               .foreground_style(kSecondary)
                               .line_limit(std::nullopt));
        children.push_back(ui::Spacer(0));
    } else {
        for (const auto& block : rows)
            children.push_back(TimetableRow(block, timetableBlockState(block, nowMinute), false));
        children.push_back(ui::Spacer(0));
    }
    // Added after the spacer, so it sits at the bottom edge; done tasks are not counted.
    const auto pending = day.pendingUnscheduled();
    if (!pending.empty()) {
        children.push_back(
            ui::Label(unscheduled(day.locale, static_cast<std::int64_t>(pending.size())), "tray")
                .font(Font::caption2())
                .foreground_style(kSecondary));
    }
    return rootStack(std::move(children));
}

// Lists from the day's first block whatever the minute, unlike the medium layout's window, and
// stops at 7 rows, or 14 for extra large. With 9 blocks the large size shows 7 and "+2 more".
View TimetableLargeView(const TimetableWidgetDay& day, std::int64_t nowMinute, bool extraLarge) {
    const std::size_t visibleCount = std::min<std::size_t>(day.blocks.size(), extraLarge ? 14 : 7);
    const std::size_t hidden = day.blocks.size() - visibleCount;
    const auto pending = day.pendingUnscheduled();
    const std::size_t shownCount = std::min<std::size_t>(pending.size(), extraLarge ? 8 : 4);

    std::vector<View> children;
    children.push_back(ui::HStack(
        {.alignment = VerticalAlignment::center},
        {
            ui::Text(dayTitle(day)).font(Font::subheadline().weight(FontWeight::semibold)).line_limit(1),
            ui::Spacer(4),
            day.stale ? TimetableStaleBadge(day.locale, day.dayKey) : ui::EmptyView(),
        }));
    if (day.blocks.size() >= 3) children.push_back(TimetableDayRail(day, nowMinute, 8));
    if (visibleCount == 0) {
        children.push_back(ui::Text(emptyMessage(day))
                               .font(Font::subheadline().weight(FontWeight::regular))
                               .foreground_style(kSecondary)
                               .padding(ui::edges::vertical, 4));
    }
    for (std::size_t i = 0; i < visibleCount; ++i) {
        const auto& block = day.blocks[i];
        // Each block row opens its own task; a tap elsewhere follows the widget's link.
        children.push_back(ui::Link(block.taskLink().absoluteString,
                                    TimetableRow(block, timetableBlockState(block, nowMinute), false)));
    }
    if (hidden > 0) {
        children.push_back(ui::Text(more(day.locale, static_cast<std::int64_t>(hidden)))
                               .font(Font::caption2())
                               .foreground_style(kSecondary));
    }
    // With no open task the divider and the heading go as well. The cut works as for blocks: of 6
    // open tasks the large size shows 4 and "+2 more".
    if (shownCount > 0) {
        children.push_back(ui::Divider().padding(ui::edges::vertical, 2));
        children.push_back(ui::Text(isEnglish(day.locale) ? "Unscheduled" : "미배정")
                               .font(Font::caption2().weight(FontWeight::semibold))
                               .foreground_style(kSecondary));
        for (std::size_t i = 0; i < shownCount; ++i) {
            children.push_back(ui::HStack(
                {.alignment = VerticalAlignment::center, .spacing = 6},
                {
                    ui::Image("circle").font(Font::caption2()).foreground_style(kSecondary),
                    ui::Text(pending[i].title).font(Font::caption()).line_limit(1).privacy_sensitive(),
                }));
        }
        if (pending.size() > shownCount) {
            children.push_back(
                ui::Text(more(day.locale, static_cast<std::int64_t>(pending.size() - shownCount)))
                    .font(Font::caption2())
                    .foreground_style(kSecondary));
        }
    }
    children.push_back(ui::Spacer(0));
    // The totals come from the day's counts, not from the rows, so cutting the lists does not
    // change them. The sample day reads "1/7 done · 5h 30m"; zero or fewer minutes are left out.
    const std::int64_t minutes = day.counts.scheduledMinutes;
    children.push_back(
        ui::HStack(
            {.alignment = VerticalAlignment::center, .spacing = 8},
            {
                TimetableProgressRing(progressOf(day.counts), 3, TimetablePalette::accent).frame(18, 18),
                ui::Text(done(day.locale, day.counts.completed, day.counts.total))
                    .font(Font::caption().monospaced_digit().weight(FontWeight::semibold)),
                minutes > 0 ? ui::Text("\u00B7 " + minutesLabel(day.locale, minutes))
                                  .font(Font::caption())
                                  .foreground_style(kSecondary)
                            : ui::EmptyView(),
                ui::Spacer(0),
            })
            .accessibility_element(ui::AccessibilityChildBehavior::combine));
    return rootStack(std::move(children));
}

// The minute comes from the entry's date, not from the clock at drawing time, so an entry drawn
// ahead shows the state of its own moment.
View TimetableWidgetEntryView(const TimetableWidgetEntry& entry) {
    const std::int64_t nowMinute = entry.nowMinute();
    const TimetableWidgetContent content = entry.content;
    View inner = ui::EnvironmentReader([content, nowMinute](const ui::Environment& environment) -> View {
        const TimetableWidgetDay* day = content.shownDay();
        if (!day) return TimetableNeedsAppView(content.locale());
        switch (environment.widget_family) {
            case ui::WidgetFamily::system_small:
                return TimetableSmallView(*day, nowMinute);
            case ui::WidgetFamily::system_large:
                return TimetableLargeView(*day, nowMinute, false);
            case ui::WidgetFamily::system_extra_large:
                return TimetableLargeView(*day, nowMinute, true);
            // Medium, and any family without a case of its own.
            default:
                return TimetableMediumView(*day, nowMinute);
        }
    });
    // Needs-app content has no day, and a day can lack a link; both take the fallback URL.
    const TimetableWidgetDay* day = content.shownDay();
    const std::string url =
        day && day->deepLink ? day->deepLink->absoluteString : std::string(kTimetableFallbackURL);
    inner = inner.dynamic_type_size_cap(ui::DynamicTypeSize::xx_large);
    // Redaction goes on before the background and the link, so those two are added outside the
    // redacted content.
    inner = widgetPlaceholderRedaction(inner, entry.redacted);
    return timetableWidgetBackground(inner, false).widget_url(url);
}

}  // namespace pb::liveactivity
