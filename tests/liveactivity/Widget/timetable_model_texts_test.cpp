// The timetable's texts: durations, relative phrases, counts, the rail's
// spoken text, the time range and the sample day.

#include <gtest/gtest.h>

#include <limits>

#include "liveactivity/Widget/TimetableModel.hpp"

namespace pb::liveactivity {
namespace {

// Used to reach the largest hour counts and to check differences that do not fit in 64 bits.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// Inside the case tables, members with the same names hold the expected texts: c.ko is a string,
// while plain ko is the locale passed to the call.
constexpr auto ko = TimetableLocale::ko;
constexpr auto en = TimetableLocale::en;

// Hours and minutes come from division that truncates toward zero, so both parts carry the sign:
// -75 gives -1h and -15m. A part that is zero is left out, except that 0 itself reads "0m". The
// lowest value has no positive counterpart, so negating it first would overflow; dividing directly
// gives a remainder of -8.
TEST(TimetableCopy, Durations) {
    struct Case {
        std::int64_t minutes;
        std::string ko;
        std::string en;
    } cases[] = {
        {0, "0분", "0m"},
        {59, "59분", "59m"},
        {60, "1시간", "1h"},
        {75, "1시간 15분", "1h 15m"},
        {120, "2시간", "2h"},
        {330, "5시간 30분", "5h 30m"},
        {1440, "24시간", "24h"},
        {-1, "-1분", "-1m"},
        {-59, "-59분", "-59m"},
        {-60, "-1시간", "-1h"},
        {-75, "-1시간 -15분", "-1h -15m"},
        {kMax, "153722867280912930시간 7분", "153722867280912930h 7m"},
        {kMin, "-153722867280912930시간 -8분", "-153722867280912930h -8m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(minutesLabel(ko, c.minutes), c.ko);
        EXPECT_EQ(minutesLabel(en, c.minutes), c.en);
    }
}

// Zero and negative minutes share one fixed phrase, so a countdown that has run out never shows
// "0m" or a minus sign. Positive values wrap the duration text: 90 becomes "1h 30m left" or "in 1h
// 30m".
TEST(TimetableCopy, EndsAndStartsIn) {
    struct Case {
        std::int64_t minutes;
        std::string endsKo, endsEn, startsKo, startsEn;
    } cases[] = {
        {0, "곧 끝나요", "ending", "곧", "now"},
        {-5, "곧 끝나요", "ending", "곧", "now"},
        {1, "1분 남음", "1m left", "1분 후", "in 1m"},
        {60, "1시간 남음", "1h left", "1시간 후", "in 1h"},
        {90, "1시간 30분 남음", "1h 30m left", "1시간 30분 후", "in 1h 30m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(endsIn(ko, c.minutes), c.endsKo);
        EXPECT_EQ(endsIn(en, c.minutes), c.endsEn);
        EXPECT_EQ(startsIn(ko, c.minutes), c.startsKo);
        EXPECT_EQ(startsIn(en, c.minutes), c.startsEn);
    }
}

// Numbers are printed as given, without clamping or plural forms. The arguments are done first,
// then total, although the Korean spoken label names the total first.
TEST(TimetableCopy, Counts) {
    EXPECT_EQ(unscheduled(ko, 1), "미배정 1");
    EXPECT_EQ(unscheduled(en, 1), "1 unscheduled");
    EXPECT_EQ(unscheduled(ko, 0), "미배정 0");
    EXPECT_EQ(unscheduled(en, 0), "0 unscheduled");
    EXPECT_EQ(done(ko, 3, 7), "완료 3/7");
    EXPECT_EQ(done(en, 3, 7), "3/7 done");
    EXPECT_EQ(done(en, -1, 0), "-1/0 done");
    EXPECT_EQ(doneLabel(ko, 3, 7), "전체 7개 중 3개 완료");
    EXPECT_EQ(doneLabel(en, 3, 7), "3 of 7 completed");
    EXPECT_EQ(more(ko, 4), "외 4개");
    EXPECT_EQ(more(en, 4), "+4 more");
}

// Each of the three minutes is clamped to 0-1440 on its own, so 1500 reads 24:00 and an unknown
// minute of -1 reads 0:00. Hours are not padded, minutes take two digits: 65 is 1:05.
TEST(TimetableCopy, RailSpoken) {
    struct Case {
        std::int64_t from, to, now;
        std::string ko, en;
    } cases[] = {
        {540, 1080, 615, "하루 9:00–18:00, 지금 10:15", "Day 9:00–18:00, now 10:15"},
        {540, 1080, 1500, "하루 9:00–18:00, 지금 24:00", "Day 9:00–18:00, now 24:00"},
        {-5, 65, 0, "하루 0:00–1:05, 지금 0:00", "Day 0:00–1:05, now 0:00"},
        {kMin, kMax, -1, "하루 0:00–24:00, 지금 0:00", "Day 0:00–24:00, now 0:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(railSpoken(ko, c.from, c.to, c.now), c.ko);
        EXPECT_EQ(railSpoken(en, c.from, c.to, c.now), c.en);
    }
}

// Only times and the done flag are set; the range and the relative label need nothing else here.
TimetableWidgetBlock block(std::int64_t start, std::int64_t end, bool isDone = false) {
    TimetableWidgetBlock b;
    b.startMinute = start;
    b.endMinute = end;
    b.done = isDone;
    return b;
}

// Both ends are clamped to the day separately and never swapped, so a block that ends before it
// starts prints its minutes in stored order, 10:00–9:00. The end of the day is 24:00, not 0:00.
TEST(TimetableFormat, Range) {
    struct Case {
        std::int64_t start, end;
        std::string text;
    } cases[] = {
        {540, 600, "9:00–10:00"},   {0, 30, "0:00–0:30"},       {1410, 1440, "23:30–24:00"},
        {-15, 1500, "0:00–24:00"},  {545, 545, "9:05–9:05"},    {600, 540, "10:00–9:00"},
        {kMin, kMax, "0:00–24:00"}, {601, 1439, "10:01–23:59"}, {549, 550, "9:09–9:10"},
        {551, 611, "9:11–10:11"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimetableFormat::range(block(c.start, c.end)), c.text);
}

// A done block has no label. Otherwise the label counts down to the start from at most 720 minutes
// ahead, then to the end while the block runs, and disappears at the end minute. For a start at
// 900, minute 180 is exactly 720 ahead and reads "in 12h"; minute 179 is 721 ahead and gives
// nothing. At 900 the block is already under way with 60 minutes left.
TEST(TimetableCopy, RelativeLabel) {
    struct Case {
        TimetableWidgetBlock block;
        std::int64_t at;
        std::optional<std::string> ko, en;
    } cases[] = {
        {block(900, 960), 150, std::nullopt, std::nullopt},  // 750 minutes ahead
        {block(900, 960), 179, std::nullopt, std::nullopt},  // 721
        {block(900, 960), 180, "12시간 후", "in 12h"},
        {block(900, 960), 899, "1분 후", "in 1m"},
        {block(900, 960), 900, "1시간 남음", "1h left"},
        {block(900, 960), 959, "1분 남음", "1m left"},
        {block(900, 960), 960, std::nullopt, std::nullopt},
        {block(900, 960), 2000, std::nullopt, std::nullopt},
        {block(900, 960, true), 180, std::nullopt, std::nullopt},
        {block(900, 960, true), 930, std::nullopt, std::nullopt},
        {block(900, 960, true), 899, std::nullopt, std::nullopt},
        // Far-apart minutes saturate: no label ahead, a huge one under way.
        {block(kMax, kMax), kMin, std::nullopt, std::nullopt},
        {block(kMin, kMax), kMin, "153722867280912930시간 7분 남음", "153722867280912930h 7m left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.block.relativeLabel(c.at, ko), c.ko) << c.at;
        EXPECT_EQ(c.block.relativeLabel(c.at, en), c.en) << c.at;
    }
}

// Checks the sample in both languages and with both values of the stale flag. Only texts may
// differ between languages; ids, times, flags and colours must agree.
TEST(TimetableSampleData, TheSampleDay) {
    const auto koDay = TimetableSampleData::day(ko, false);
    const auto enDay = TimetableSampleData::day(en, true);
    EXPECT_EQ(koDay.dateLabel, "9월 10일 (수)");
    EXPECT_EQ(enDay.dateLabel, "Wed, Sep 10");
    EXPECT_EQ(koDay.locale, ko);
    EXPECT_EQ(enDay.locale, en);
    EXPECT_FALSE(koDay.stale);
    EXPECT_TRUE(enDay.stale);
    EXPECT_EQ(koDay.counts, (TimetableWidgetCounts{7, 1, 1, 330}));
    EXPECT_EQ(koDay.dayKey, "2026-09-10");
    ASSERT_TRUE(koDay.deepLink);
    EXPECT_EQ(koDay.deepLink->absoluteString, "plumeboard://calendar?view=timegrid&day=2026-09-10");

    // One expected block with its texts in both languages. A missing colour is part of the sample:
    // the last row has none.
    struct Row {
        const char* id;
        const char* ko;
        const char* en;
        const char* noteKo;
        const char* noteEn;
        std::int64_t start, end;
        bool done, inProgress, inherited;
        std::optional<std::string> color;
    } rows[] = {
        {"n1:t1", "실험 준비", "Prep experiment", "2026-09-10", "2026-09-10", 540, 600, true, false, false,
         "#6366f1"},
        {"n1:t2", "PCR 돌리기", "Run PCR", "2026-09-10", "2026-09-10", 600, 690, false, true, false,
         "#0ea5e9"},
        {"n2:t3", "랩 미팅", "Lab meeting", "회의", "Meetings", 780, 840, false, false, true, "#f59e0b"},
        {"n1:t4", "젤 전기영동", "Gel electrophoresis", "2026-09-10", "2026-09-10", 900, 960, false, false,
         false, "#10b981"},
        {"n3:t5", "논문 초록 수정", "Revise abstract", "논문", "Paper", 990, 1050, false, false, false,
         std::nullopt},
    };
    // Both sizes are asserted first because the loop uses one index for the rows and for both
    // days.
    ASSERT_EQ(koDay.blocks.size(), std::size(rows));
    ASSERT_EQ(enDay.blocks.size(), std::size(rows));
    std::int64_t scheduled = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        for (const auto* day : {&koDay, &enDay}) {
            const auto& b = day->blocks[i];
            // The language is told from the address of the day being checked, so the loop must go
            // over pointers to the originals, not copies.
            const bool english = day == &enDay;
            EXPECT_EQ(b.id, r.id);
            // Sample ids are the note id and task id joined by a colon, which ties the three
            // fields together.
            EXPECT_EQ(b.noteId + ":" + b.taskId, r.id);
            EXPECT_EQ(b.title, english ? r.en : r.ko);
            EXPECT_EQ(b.noteTitle, english ? r.noteEn : r.noteKo);
            EXPECT_EQ(b.startMinute, r.start);
            EXPECT_EQ(b.endMinute, r.end);
            EXPECT_EQ(b.done, r.done);
            EXPECT_EQ(b.inProgress, r.inProgress);
            EXPECT_EQ(b.inherited, r.inherited);
            EXPECT_EQ(b.colorHex, r.color);
        }
        // Added once per row, outside the loop over the two days; inside it the sum would double.
        scheduled += r.end - r.start;
    }
    // 60 + 90 + 60 + 60 + 60 is 330, so the sample's stored total must change whenever one of its
    // block times does.
    EXPECT_EQ(scheduled, koDay.counts.scheduledMinutes);
    EXPECT_EQ(enDay.blocks[0].taskLink().absoluteString, "plumeboard://task?note=n1&task=t1");
    EXPECT_EQ(enDay.unscheduled, (std::vector<TimetableWidgetUnscheduled>{
                                     {"n3:t6", "n3", "t6", "Order reagents", false},
                                     {"n2:t7", "n2", "t7", "Register seminar", false},
                                 }));
    EXPECT_EQ(koDay.unscheduled[0].title, "시약 주문");
    EXPECT_EQ(koDay.unscheduled[1].title, "세미나 신청");
}

}  // namespace
}  // namespace pb::liveactivity
