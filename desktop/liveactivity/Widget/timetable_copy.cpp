#include "liveactivity/Widget/timetable_copy.hpp"

#include <vector>

#include "core/numbers.hpp"

namespace pb::liveactivity {
namespace {

bool isEnglish(TimetableLocale locale) {
    return locale == TimetableLocale::en;
}

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) end = text.size();
        if (end > begin) pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

std::string_view outOfDate(TimetableLocale locale) {
    return isEnglish(locale) ? "Out of date" : "오래된 정보";
}

}  // namespace

namespace TimetableFormat {

std::optional<std::string> shortDay(std::optional<std::string_view> dayKey) {
    if (!dayKey) return std::nullopt;
    const auto pieces = nonEmptyPieces(*dayKey, '-');
    if (pieces.size() != 3) return std::nullopt;
    const auto month = num::parse_int64(pieces[1]);
    const auto day = num::parse_int64(pieces[2]);
    if (!month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return std::to_string(*month) + "/" + std::to_string(*day);
}

}  // namespace TimetableFormat

std::string staleAsOf(TimetableLocale locale, std::optional<std::string_view> dayKey) {
    const auto day = TimetableFormat::shortDay(dayKey);
    if (!day) return std::string(outOfDate(locale));
    return isEnglish(locale) ? "as of " + *day : *day + " 기준";
}

std::string staleSpoken(TimetableLocale locale, std::optional<std::string_view> dayKey) {
    const auto day = TimetableFormat::shortDay(dayKey);
    std::string out(outOfDate(locale));
    if (day) out += isEnglish(locale) ? ", as of " + *day : ", " + *day + " 기준";
    return out;
}

}  // namespace pb::liveactivity
