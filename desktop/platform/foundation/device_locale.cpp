/*
 * Derives the device's locale from environment variables, unless one has been installed. POSIX
 * names pass through language_tag_from_posix, which normalises the case of their parts and rejects
 * malformed ones. The identifier comes from the messages locale alone, while the preferred
 * languages come from LANGUAGE first and from that locale if the list yields nothing.
 */
#include "platform/foundation/device_locale.hpp"

#include <algorithm>

#include "core/process_service.hpp"

namespace pb::foundation {

namespace {

ProcessService<const DeviceLocale> g_locale;

constexpr std::string_view kCLocaleIdentifier = "en-US";

// These helpers handle ASCII only, so their results do not change with the C library's locale.
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The codeset is cut off first, so "C.UTF-8" counts as the C locale too.
bool is_c_locale(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    return name == "C" || name == "POSIX";
}

std::optional<std::string> first_non_empty(const EnvLookup& env,
                                           std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        if (auto value = env(name); value && !value->empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> language_tag_from_posix(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    std::string tag;
    std::size_t index = 0;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing separator is seen: "ko_" leaves an empty last
    // part, which is refused.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("_-", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part.size() > 8) return std::nullopt;
        std::string sub;
        if (index == 0) {
            if (part.size() < 2 || !std::all_of(part.begin(), part.end(), is_alpha)) return std::nullopt;
            for (char c : part) sub += lower(c);
        } else {
            if (!std::all_of(part.begin(), part.end(), [](char c) { return is_alpha(c) || is_digit(c); })) {
                return std::nullopt;
            }
            // Case follows the shape of the part, not its position: "zh_hant_tw" gives
            // "zh-Hant-TW". Parts with digits or of other lengths keep their case, as in "es-419".
            const bool letters = std::all_of(part.begin(), part.end(), is_alpha);
            for (std::size_t i = 0; i < part.size(); ++i) {
                if (letters && part.size() == 2) {
                    sub += upper(part[i]);  // region
                } else if (letters && part.size() == 4) {
                    sub += i == 0 ? upper(part[i]) : lower(part[i]);  // script
                } else {
                    sub += part[i];
                }
            }
            tag += '-';
        }
        tag += sub;
        ++index;
        start = end + 1;
    }
    return tag;
}

DeviceLocale device_locale_from_environment(const EnvLookup& env) {
    DeviceLocale locale;
    const auto messages = first_non_empty(env, {"LC_ALL", "LC_MESSAGES", "LANG"});
    const auto messages_tag = messages ? language_tag_from_posix(*messages) : std::nullopt;
    locale.identifier = messages_tag ? *messages_tag : std::string(kCLocaleIdentifier);
    // Tests the name and not the missing tag: a malformed locale name also has no tag, yet
    // LANGUAGE still applies to it.
    if (!messages || is_c_locale(*messages)) return locale;

    if (auto list = env("LANGUAGE")) {
        std::string_view rest = *list;
        while (true) {
            const std::size_t colon = rest.find(':');
            // Entries without a tag are skipped, empty ones included. Duplicates are found after
            // conversion, so "ko_KR.UTF-8:ko_KR" adds "ko-KR" once.
            if (auto tag = language_tag_from_posix(rest.substr(0, colon))) {
                auto& langs = locale.preferred_languages;
                if (std::find(langs.begin(), langs.end(), *tag) == langs.end()) langs.push_back(*tag);
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (locale.preferred_languages.empty() && messages_tag)
        locale.preferred_languages.push_back(*messages_tag);
    return locale;
}

void install_device_locale(std::optional<DeviceLocale> locale) {
    g_locale.set(locale ? std::make_shared<const DeviceLocale>(std::move(*locale)) : nullptr);
}

DeviceLocale device_locale() {
    // The installed locale is returned as a copy, so a later install does not alter what a caller
    // holds.
    if (auto installed = g_locale.shared()) return *installed;
    return device_locale_from_environment(process_environment());
}

}  // namespace pb::foundation
