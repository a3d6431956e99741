#pragma once
// The device's preferred languages and current locale identifier, as
// language tags ("ko-KR", "en-US").
//
// On Linux they come from the environment the way gettext reads it: the
// messages locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG;
// LANGUAGE (a colon list) gives the preferred languages unless that locale
// is C or POSIX, which makes gettext ignore LANGUAGE. POSIX names become tags
// by dropping the codeset (".UTF-8") and modifier ("@euro") and joining the
// parts with '-': "ko_KR.UTF-8" -> "ko-KR".
// The C locale (also an unset or unreadable one) has the identifier "en-US"
// and no preferred languages, so callers fall back to the identifier.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/environment.hpp"

namespace pb::foundation {

struct DeviceLocale {
    // Most preferred first; may be empty.
    std::vector<std::string> preferred_languages;
    std::string identifier;

    bool operator==(const DeviceLocale&) const = default;
};

// The tag of one POSIX locale name; nothing for "C", "POSIX", "" and names
// that are not of the language[_territory][.codeset][@modifier] form.
std::optional<std::string> language_tag_from_posix(std::string_view name);

DeviceLocale device_locale_from_environment(const EnvLookup& env);

// The process-wide device locale: read from the process environment at each
// call until one is installed; installing nothing goes back to that.
void install_device_locale(std::optional<DeviceLocale> locale);
DeviceLocale device_locale();

}  // namespace pb::foundation
