/*
 * Chooses between Korean and English for widget text and builds the one phrase that depends on
 * that choice. Language tags are lower-cased and judged by prefix alone, whereas raw values must
 * match exactly. Content follows the stored tag and then the device, with Korean as the fallback;
 * the gallery check looks only at the device and falls back to not Korean.
 */
#include "liveactivity/Shared/timetable_locale.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"

namespace pb::liveactivity {
namespace {

// Full Unicode lower-casing, as the platform's lowercased() does (so the
// Kelvin sign lower-cases to "k").
std::string lowercased(std::string_view text) {
    auto u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale gives the same result on every device; Turkish rules, for one, would turn
    // "I" into a dotless i.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Only the text is folded, so the prefix must already be in lower case.
bool lowercasedStartsWith(std::string_view text, std::string_view prefix) {
    return lowercased(text).starts_with(prefix);
}

}  // namespace

std::string_view rawValue(TimetableLocale locale) {
    return locale == TimetableLocale::en ? "en" : "ko";
}

std::optional<TimetableLocale> timetableLocaleFromRawValue(std::string_view raw) {
    if (raw == "ko") return TimetableLocale::ko;
    if (raw == "en") return TimetableLocale::en;
    return std::nullopt;
}

TimetableLocale timetableLocaleForTag(std::string_view tag) {
    return lowercasedStartsWith(tag, "en") ? TimetableLocale::en : TimetableLocale::ko;
}

TimetableLocale deviceLocale(const WidgetStorage& storage, const foundation::DeviceLocale& device) {
    // A stored tag settles the matter whatever it says: "fr" gives Korean, and the device's
    // languages are not consulted.
    if (auto tag = PlumeboardWidgetSnapshot::storedLocaleTag(storage)) return timetableLocaleForTag(*tag);
    if (!device.preferred_languages.empty()) return timetableLocaleForTag(device.preferred_languages.front());
    return timetableLocaleForTag(device.identifier);
}

bool TimetableWidgetCopy::isKorean(const foundation::DeviceLocale& device) {
    // front() on an empty list is undefined, so this test has to come first.
    if (device.preferred_languages.empty()) return false;
    return lowercasedStartsWith(device.preferred_languages.front(), "ko");
}

std::string workingOn(TimetableLocale locale, std::string_view title) {
    std::string out = locale == TimetableLocale::en ? "Working on: " : "지금 하는 일: ";
    out += title;
    return out;
}

}  // namespace pb::liveactivity
