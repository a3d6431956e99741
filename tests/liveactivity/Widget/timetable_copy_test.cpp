// The short day and the stale badge's texts.

#include <gtest/gtest.h>

#include "liveactivity/Widget/timetable_copy.hpp"

namespace pb::liveactivity {
namespace {

TEST(TimetableFormat, ShortDay) {
    struct Case {
        std::optional<std::string_view> key;
        std::optional<std::string> expected;
    } cases[] = {
        {"2026-09-10", "9/10"},
        {"2026-9-1", "9/1"},
        {"2026--09-10", "9/10"},  // a doubled dash leaves no piece
        {"-2026-09-10", "9/10"},  // nor does a leading one
        {"2026-09-10-", "9/10"},  // nor a trailing one
        {"2026-02-31", "2/31"},   // the day is not checked against the month
        {"2026-+9-+10", "9/10"},  // a signed decimal integer
        {"x-012-031", "12/31"},   // the year is not read
        {"2026-12-01", "12/1"},
        {"2026-01-31", "1/31"},
        {"2026-13-10", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"2026-09-32", std::nullopt},
        {"2026-09-00", std::nullopt},
        {"2026--1-10", "1/10"},  // dashes split, so "-1" reads as 1
        {"2026-09", std::nullopt},
        {"2026-09-10-x", std::nullopt},
        {"2026-09- 10", std::nullopt},
        {"2026-09-1O", std::nullopt},
        {"2026-+-10", std::nullopt},
        {"2026-99999999999999999999-10", std::nullopt},
        {"", std::nullopt},
        {"---", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimetableFormat::shortDay(c.key), c.expected) << c.key.value_or("<none>");
    }
}

TEST(TimetableCopy, StaleTexts) {
    struct Case {
        TimetableLocale locale;
        std::optional<std::string_view> key;
        std::string asOf;
        std::string spoken;
    } cases[] = {
        {TimetableLocale::ko, "2026-09-10", "9/10 기준", "오래된 정보, 9/10 기준"},
        {TimetableLocale::en, "2026-09-10", "as of 9/10", "Out of date, as of 9/10"},
        {TimetableLocale::ko, std::nullopt, "오래된 정보", "오래된 정보"},
        {TimetableLocale::en, std::nullopt, "Out of date", "Out of date"},
        {TimetableLocale::ko, "2026-13-01", "오래된 정보", "오래된 정보"},
        {TimetableLocale::en, "yesterday", "Out of date", "Out of date"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(staleAsOf(c.locale, c.key), c.asOf);
        EXPECT_EQ(staleSpoken(c.locale, c.key), c.spoken);
    }
}

}  // namespace
}  // namespace pb::liveactivity
