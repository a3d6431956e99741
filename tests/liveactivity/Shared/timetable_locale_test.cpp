// The display language: the device-language rule, the gallery-text rule and
// the enum's raw values.

#include <gtest/gtest.h>

#include "liveactivity/Shared/test_storage.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"

namespace pb::liveactivity {
namespace {

using testing::kTeam;
using testing::minimalSnapshot;
using testing::TestStorage;

TEST(TimetableLocale, RawValues) {
    EXPECT_EQ(timetableLocaleFromRawValue("en"), TimetableLocale::en);
    EXPECT_EQ(timetableLocaleFromRawValue("ko"), TimetableLocale::ko);
    // Matching is exact: another case, a leading space, a region suffix and empty text each give
    // no value.
    for (const char* raw : {"EN", "Ko", " en", "en-US", ""})
        EXPECT_FALSE(timetableLocaleFromRawValue(raw)) << raw;
    EXPECT_EQ(rawValue(TimetableLocale::en), "en");
    EXPECT_EQ(rawValue(TimetableLocale::ko), "ko");
}

// The two rules read different inputs. deviceLocale also takes the storage, so a stored "ko" beats
// an en-US device, while isKorean sees only the device. With no preferred languages the identifier
// still decides deviceLocale ("en_US" gives en), yet isKorean stays false even for "ko_KR". A
// first preference of fr-FR gives ko although en-US follows it.
TEST(TimetableLocale, DeviceLocaleAndGalleryLanguage) {
    struct Case {
        std::vector<std::string> preferred;
        std::string identifier;
        std::optional<std::string> storedLocale;  // locale of a stored snapshot
        TimetableLocale device;
        bool isKorean;
    } cases[] = {
        {{"ko-KR"}, "ko_KR", std::nullopt, TimetableLocale::ko, true},
        {{"en-GB"}, "en_GB", std::nullopt, TimetableLocale::en, false},
        {{"EN-us"}, "en_US", std::nullopt, TimetableLocale::en, false},
        {{"KO"}, "ko", std::nullopt, TimetableLocale::ko, true},
        {{"fr-FR", "en-US"}, "fr_FR", std::nullopt, TimetableLocale::ko, false},
        {{"en-US"}, "en_US", "ko", TimetableLocale::ko, false},
        {{"ko-KR"}, "ko_KR", "EN", TimetableLocale::en, true},
        {{"ko-KR"}, "ko_KR", "fr", TimetableLocale::ko, true},
        {{}, "en_US", std::nullopt, TimetableLocale::en, false},
        {{}, "ko_KR", std::nullopt, TimetableLocale::ko, false},
        {{}, "", std::nullopt, TimetableLocale::ko, false},
        // Full Unicode lower-casing: the Kelvin sign lower-cases to "k".
        {{"\u212Ao-KR"}, "", std::nullopt, TimetableLocale::ko, true},
    };
    for (const auto& c : cases) {
        // Each row gets its own storage, so a snapshot stored for one row cannot decide the
        // language of the next.
        TestStorage storage;
        if (c.storedLocale)
            storage.writeSnapshotFile(kTeam, minimalSnapshot(1, R"("locale":")" + *c.storedLocale + "\""));
        foundation::DeviceLocale device{c.preferred, c.identifier};
        // An empty preferred list has no first element to read, so the label needs a placeholder.
        std::string label = (c.preferred.empty() ? "<empty>" : c.preferred[0]) + "/" + c.identifier;
        EXPECT_EQ(deviceLocale(storage, device), c.device) << label;
        EXPECT_EQ(TimetableWidgetCopy::isKorean(device), c.isKorean) << label;
    }
}

// The tag is judged by its beginning, not parsed: "English" counts as en, while "e" is too short
// and falls to ko, as empty text does.
TEST(TimetableLocale, TagRule) {
    EXPECT_EQ(timetableLocaleForTag("en"), TimetableLocale::en);
    EXPECT_EQ(timetableLocaleForTag("English"), TimetableLocale::en);
    EXPECT_EQ(timetableLocaleForTag("e"), TimetableLocale::ko);
    EXPECT_EQ(timetableLocaleForTag(""), TimetableLocale::ko);
}

TEST(TimetableLocale, WorkingOn) {
    EXPECT_EQ(workingOn(TimetableLocale::en, "Draft"), "Working on: Draft");
    EXPECT_EQ(workingOn(TimetableLocale::ko, "초안"), "지금 하는 일: 초안");
    // An empty title keeps the prefix with its trailing space.
    EXPECT_EQ(workingOn(TimetableLocale::en, ""), "Working on: ");
}

}  // namespace
}  // namespace pb::liveactivity
