/*
 * Checks how the user's languages and locale are worked out from POSIX environment variables.
 * Single names are converted to language tags first, then whole sets of variables are resolved
 * into a preferred list and one identifier. The variables come from a fixed map, so those cases do
 * not depend on the machine. The last test covers an installed locale, which is shared by the
 * process and must be removed at the end.
 */
#include "platform/foundation/device_locale.hpp"

#include <gtest/gtest.h>

#include <map>

namespace pb::foundation {
namespace {

TEST(DeviceLocale, PosixNamesBecomeLanguageTags) {
    // The codeset and modifier are cut, and letter case follows the kind of subtag: EN_us gives
    // en-US and hant gives Hant. A name with a bad part is refused whole, so ko_ does not fall
    // back to ko.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"ko_KR.UTF-8", "ko-KR"},
        {"en_US", "en-US"},
        {"en", "en"},
        {"de_DE@euro", "de-DE"},
        {"sr_RS.UTF-8@latin", "sr-RS"},
        {"EN_us", "en-US"},
        {"zh_hant_TW", "zh-Hant-TW"},
        {"es_419", "es-419"},
        {"ko-KR", "ko-KR"},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
        {".UTF-8", std::nullopt},
        {"k", std::nullopt},
        {"ko_", std::nullopt},
        {"1a_KR", std::nullopt},
        {"ko_K R", std::nullopt},
        {"verylonglanguage", std::nullopt},
    };
    for (const auto& [name, tag] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(language_tag_from_posix(name), tag);
    }
}

TEST(DeviceLocale, FromTheEnvironment) {
    using Vars = std::map<std::string, std::string, std::less<>>;
    struct Case {
        const char* name;
        Vars vars;
        std::vector<std::string> preferred;
        const char* identifier;
    };
    // LANGUAGE affects the preferred list alone. In ko:en_US::C:ko:x the empty entry, C, the
    // second ko and the one-letter x drop out, leaving ko and en-US, while the identifier still
    // comes from LANG as de-DE.
    const Case cases[] = {
        {"LANG alone", {{"LANG", "ko_KR.UTF-8"}}, {"ko-KR"}, "ko-KR"},
        {"LC_ALL over LC_MESSAGES over LANG",
         {{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ko_KR"}},
         {"en-GB"},
         "en-GB"},
        {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "fr_FR"}, {"LANG", "ko_KR"}}, {"fr-FR"}, "fr-FR"},
        {"empty LC_ALL is passed over", {{"LC_ALL", ""}, {"LANG", "ko_KR"}}, {"ko-KR"}, "ko-KR"},
        {"LANGUAGE list in order, bad and repeated entries dropped",
         {{"LANGUAGE", "ko:en_US::C:ko:x"}, {"LANG", "de_DE.UTF-8"}},
         {"ko", "en-US"},
         "de-DE"},
        {"LANGUAGE of nothing usable falls back to the locale",
         {{"LANGUAGE", "::"}, {"LANG", "ko_KR.UTF-8"}},
         {"ko-KR"},
         "ko-KR"},
        {"C locale ignores LANGUAGE", {{"LANGUAGE", "ko"}, {"LANG", "C.UTF-8"}}, {}, "en-US"},
        {"POSIX locale", {{"LC_ALL", "POSIX"}}, {}, "en-US"},
        {"nothing set", {}, {}, "en-US"},
        {"unreadable locale name", {{"LANG", "@@"}}, {}, "en-US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto locale = device_locale_from_environment(fixed_environment(c.vars));
        EXPECT_EQ(locale.preferred_languages, c.preferred);
        EXPECT_EQ(locale.identifier, c.identifier);
    }
}

TEST(DeviceLocale, InstalledLocaleWinsUntilRemoved) {
    // The empty language list is kept as given, not filled in from the environment.
    install_device_locale(DeviceLocale{{}, "ko-KR"});
    EXPECT_EQ(device_locale(), (DeviceLocale{{}, "ko-KR"}));
    install_device_locale(DeviceLocale{{"en-GB", "ko-KR"}, "en-GB"});
    EXPECT_EQ(device_locale().preferred_languages, (std::vector<std::string>{"en-GB", "ko-KR"}));
    install_device_locale(std::nullopt);
    // Compared with the result for the real environment, since the machine's locale is not known
    // here.
    EXPECT_EQ(device_locale(), device_locale_from_environment(process_environment()));
}

}  // namespace
}  // namespace pb::foundation
