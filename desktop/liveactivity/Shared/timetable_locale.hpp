#pragma once
// The widgets' display language and the rules that choose it.
//
// Two rules differ on purpose: content that comes from no snapshot follows the
// stored snapshot's tag, else the device's first preferred language (English
// only for an "en" prefix, Korean for every other language), while the gallery
// texts are Korean only when the first preferred language is Korean.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/device_locale.hpp"

namespace pb::liveactivity {

class WidgetStorage;

enum class TimetableLocale { ko, en };

std::string_view rawValue(TimetableLocale locale);
// Exactly "ko" or "en"; no case folding, no trimming.
std::optional<TimetableLocale> timetableLocaleFromRawValue(std::string_view raw);

// en when the tag, lower-cased, begins with "en"; ko otherwise.
TimetableLocale timetableLocaleForTag(std::string_view tag);

// The language of samples, placeholders and the needs-app content: the stored
// snapshot's locale tag, else the first preferred language, else the current
// locale's identifier.
TimetableLocale deviceLocale(const WidgetStorage& storage, const foundation::DeviceLocale& device);

struct TimetableWidgetCopy {
    // Whether the gallery texts are Korean: the first preferred language (""
    // when there is none), lower-cased, begins with "ko".
    static bool isKorean(const foundation::DeviceLocale& device);
    // The same for the platform's device locale.
    static bool isKorean();
};

// "Working on: <title>" / "지금 하는 일: <title>", the title unchanged.
std::string workingOn(TimetableLocale locale, std::string_view title);

}  // namespace pb::liveactivity
