// Finding the newest stored snapshot among the four candidates, and the
// stored locale tag.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/test_storage.hpp"
#include "support/special_files.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;
using testing::kPlain;
using testing::kTeam;
using testing::minimalSnapshot;
using testing::TestStorage;

std::string withLocale(long long at, const std::string& locale) {
    return minimalSnapshot(at, R"("locale":")" + locale + "\"");
}

// A valid snapshot padded with white space to exactly `size` bytes.
std::string sized(long long at, std::size_t size) {
    std::string s = minimalSnapshot(at);
    s.append(size - s.size(), ' ');
    return s;
}

// The extension's two group identifiers are the ones the desktop program
// stores under, in the same order: the team-prefixed one first.
TEST(SnapshotLoading, GroupIdentifiersAreTheDesktopProgramsInItsOrder) {
    EXPECT_EQ(Snapshot::macTeamAppGroupID,
              std::string(app_identity::developer_team_prefix) + std::string(Snapshot::appGroupID));
    EXPECT_TRUE(Snapshot::appGroupID.starts_with("group."));
    ASSERT_EQ(std::size(Snapshot::appGroupIDs), app_identity::app_group_ids.size());
    EXPECT_EQ(Snapshot::appGroupIDs[0], Snapshot::macTeamAppGroupID);
    EXPECT_EQ(Snapshot::appGroupIDs[1], Snapshot::appGroupID);
    for (std::size_t i = 0; i < app_identity::app_group_ids.size(); ++i)
        EXPECT_EQ(Snapshot::appGroupIDs[i], app_identity::app_group_ids[i]) << i;
}

TEST(SnapshotLoading, GroupOrderAndPaths) {
    TestStorage storage;
    auto urls = Snapshot::containerFileURLs(storage);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], storage.dir(kTeam) / "timetable-widget-v1.json");
    EXPECT_EQ(urls[1], storage.dir(kPlain) / "timetable-widget-v1.json");
    storage.removeContainer(kTeam);
    EXPECT_EQ(Snapshot::containerFileURL(storage), storage.dir(kPlain) / "timetable-widget-v1.json");
    storage.removeContainer(kPlain);
    EXPECT_TRUE(Snapshot::containerFileURLs(storage).empty());
    EXPECT_FALSE(Snapshot::containerFileURL(storage));
}

// Each case stores up to four candidates (team file, plain file, team
// defaults, plain defaults) and names the source that must win.
TEST(SnapshotLoading, NewestWinsAndTheEarlierCandidateOnATie) {
    struct Case {
        const char* name;
        std::optional<long long> teamFile, plainFile, teamDefaults, plainDefaults;
        std::string source;
    } cases[] = {
        {"plain file newer", 100, 200, std::nullopt, std::nullopt, "file:" + kPlain},
        {"team file on a tie", 100, 100, std::nullopt, std::nullopt, "file:" + kTeam},
        {"file beats defaults on a tie", std::nullopt, 100, 100, 100, "file:" + kPlain},
        {"newer defaults win", 100, 100, 150, 300, "defaults:" + kPlain},
        {"team defaults on a tie", std::nullopt, std::nullopt, 100, 100, "defaults:" + kTeam},
        {"only plain defaults", std::nullopt, std::nullopt, std::nullopt, 5, "defaults:" + kPlain},
        {"negative times compare too", -5, -10, std::nullopt, std::nullopt, "file:" + kTeam},
    };
    for (const auto& c : cases) {
        TestStorage storage;
        if (c.teamFile) storage.writeSnapshotFile(kTeam, minimalSnapshot(*c.teamFile));
        if (c.plainFile) storage.writeSnapshotFile(kPlain, minimalSnapshot(*c.plainFile));
        if (c.teamDefaults) storage.setDefaults(kTeam, minimalSnapshot(*c.teamDefaults));
        if (c.plainDefaults) storage.setDefaults(kPlain, minimalSnapshot(*c.plainDefaults));
        auto loaded = Snapshot::loadWithSource(storage);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->source, c.source) << c.name;
        EXPECT_EQ(Snapshot::load(storage), loaded->snapshot) << c.name;
    }
}

TEST(SnapshotLoading, UnusableCandidatesAreSkipped) {
    struct Case {
        const char* name;
        std::string teamFile;
        const char* expected;  // source of the winner, "" for none
    } cases[] = {
        {"exactly the limit decodes", sized(900, Snapshot::readLimit), "file:"},
        {"one byte over is skipped", sized(900, Snapshot::readLimit + 1), "defaults:"},
        {"empty file", "", "defaults:"},
        {"invalid JSON", "{\"version\":1,", "defaults:"},
        {"no generatedAtMs", R"({"version":1,"dayKey":"d","deepLink":"l"})", "defaults:"},
        {"version 2 still loads", R"({"version":2,"generatedAtMs":900,"dayKey":"d","deepLink":"l"})",
         "file:"},
    };
    for (const auto& c : cases) {
        TestStorage storage;
        storage.writeSnapshotFile(kTeam, c.teamFile);
        storage.setDefaults(kPlain, minimalSnapshot(10));
        auto loaded = Snapshot::loadWithSource(storage);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_TRUE(loaded->source.starts_with(c.expected)) << c.name << ": " << loaded->source;
        EXPECT_TRUE(Snapshot::storedLocaleTag(storage)) << c.name;
    }
}

TEST(SnapshotLoading, NothingUsableGivesNone) {
    TestStorage storage;
    EXPECT_FALSE(Snapshot::load(storage));
    EXPECT_FALSE(Snapshot::storedLocaleTag(storage));
    storage.writeSnapshotFile(kTeam, "");
    storage.writeSnapshotFile(kPlain, "not json");
    storage.setDefaults(kTeam, R"({"version":1})");
    EXPECT_FALSE(Snapshot::load(storage));

    TestStorage noGroups;
    noGroups.removeContainer(kTeam);
    noGroups.removeContainer(kPlain);
    EXPECT_FALSE(Snapshot::load(noGroups));
    EXPECT_FALSE(Snapshot::storedLocaleTag(noGroups));
}

TEST(SnapshotLoading, MissingContainerSkipsOnlyItsFile) {
    TestStorage storage;
    storage.writeSnapshotFile(kTeam, minimalSnapshot(500));
    storage.setDefaults(kTeam, minimalSnapshot(100));
    storage.removeContainer(kTeam);
    auto loaded = Snapshot::loadWithSource(storage);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->source, "defaults:" + kTeam);
}

TEST(SnapshotLoading, StoredLocaleTagTakesTheFirstHitNotTheNewest) {
    struct Case {
        const char* name;
        std::optional<std::string> teamFile, plainFile, teamDefaults;
        std::optional<std::string> tag;
    } cases[] = {
        {"older team file wins", withLocale(1, "ko"), withLocale(9, "en"), std::nullopt, "ko"},
        {"decoded default locale", minimalSnapshot(1), withLocale(9, "en"), std::nullopt, "ko"},
        {"undecodable but named", R"({"locale":"en"})", withLocale(9, "ko"), std::nullopt, "en"},
        {"tag kept as stored", withLocale(1, " EN-us"), std::nullopt, std::nullopt, " EN-us"},
        {"number locale passed over", R"({"locale":5})", std::nullopt, withLocale(3, "en"), "en"},
        {"array passed over", R"(["locale"])", R"({"x":1})", withLocale(3, "en"), "en"},
        {"invalid JSON passed over", "{", std::nullopt, std::nullopt, std::nullopt},
        // A repeated key gives its last value, whether the candidate decodes or not.
        {"repeated key, undecodable", R"({"locale":"ko","locale":"en"})", std::nullopt, std::nullopt, "en"},
        {"repeated key, decoded", minimalSnapshot(1, R"("locale":"ko","locale":"en")"), std::nullopt,
         std::nullopt, "en"},
    };
    for (const auto& c : cases) {
        TestStorage storage;
        if (c.teamFile) storage.writeSnapshotFile(kTeam, *c.teamFile);
        if (c.plainFile) storage.writeSnapshotFile(kPlain, *c.plainFile);
        if (c.teamDefaults) storage.setDefaults(kTeam, *c.teamDefaults);
        EXPECT_EQ(Snapshot::storedLocaleTag(storage), c.tag) << c.name;
    }
}

TEST(SnapshotLoading, StoredLocaleTagReadsOversizedFilesWhole) {
    TestStorage storage;
    std::string big = R"({"locale":"en","pad":")" + std::string(300000, 'x') + "\"}";
    storage.writeSnapshotFile(kTeam, big);
    storage.writeSnapshotFile(kPlain, withLocale(5, "ko"));
    EXPECT_EQ(Snapshot::storedLocaleTag(storage), "en");
    EXPECT_EQ(Snapshot::load(storage)->locale, "ko");
}

// The loader's rule spelled out: decode every candidate, and a later one
// replaces the best so far only when strictly newer.
std::optional<Snapshot::Loaded> loadByDecodingAll(const std::array<std::optional<std::string>, 4>& slots) {
    const std::string sources[] = {"file:" + kTeam, "file:" + kPlain, "defaults:" + kTeam,
                                   "defaults:" + kPlain};
    std::optional<Snapshot::Loaded> best;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        auto snapshot = Snapshot::decode(*slots[i]);
        if (snapshot && (!best || snapshot->generatedAtMs > best->snapshot.generatedAtMs))
            best = Snapshot::Loaded{std::move(*snapshot), sources[i]};
    }
    return best;
}

// Every placement of these texts in the four candidates (absent included)
// loads what decoding them all would: above all when the newest copy is
// broken beyond its generatedAtMs, so the choice must fall back.
TEST(SnapshotLoading, ChoosingBeforeDecodingLoadsWhatDecodingAllWould) {
    const std::optional<std::string> texts[] = {
        std::nullopt,
        minimalSnapshot(100, R"("locale":"ko")"),
        minimalSnapshot(100, R"("locale":"en")"),  // the same time: the earlier wins
        minimalSnapshot(50),
        // Newest, but broken beyond its time.
        R"({"version":1,"generatedAtMs":900,"dayKey":"2026-09-10"})",
        R"({"version":"1","generatedAtMs":800,"dayKey":"2026-09-10","deepLink":"l"})",
        minimalSnapshot(700, R"("blocks":[{"id":1}],"counts":[],"dayKey":5)"),
        // Times that do not read: a string, null, and the last of a repeated key.
        R"({"version":1,"generatedAtMs":"999","dayKey":"d","deepLink":"l"})",
        R"({"version":1,"generatedAtMs":null,"dayKey":"d","deepLink":"l"})",
        R"({"version":1,"generatedAtMs":990,"generatedAtMs":"x","dayKey":"d","deepLink":"l"})",
        R"({"version":1,"generatedAtMs":1,"generatedAtMs":600,"dayKey":"d","deepLink":"l"})",
        "[1]",
        "",
        sized(950, Snapshot::readLimit + 1),
    };
    const std::size_t n = std::size(texts);
    std::size_t fellBack = 0;
    TestStorage storage;
    for (std::size_t code = 0; code < n * n * n * n; code += 29) {  // a spread of the placements
        std::array<std::optional<std::string>, 4> slots;
        for (std::size_t i = 0, c = code; i < 4; ++i, c /= n) slots[i] = texts[c % n];
        auto placeFile = [&](const std::string& group, const std::optional<std::string>& text) {
            if (text) {
                storage.writeSnapshotFile(group, *text);
            } else {
                std::filesystem::remove(storage.dir(group) / std::string(Snapshot::fileName));
            }
        };
        auto placeDefaults = [&](const std::string& group, const std::optional<std::string>& text) {
            if (text) {
                storage.setDefaults(group, *text);
            } else {
                storage.removeDefaults(group);
            }
        };
        placeFile(kTeam, slots[0]);
        placeFile(kPlain, slots[1]);
        placeDefaults(kTeam, slots[2]);
        placeDefaults(kPlain, slots[3]);

        const auto expected = loadByDecodingAll(slots);
        const auto loaded = Snapshot::loadWithSource(storage);
        ASSERT_EQ(loaded.has_value(), expected.has_value()) << "placement " << code;
        if (!expected) continue;
        EXPECT_EQ(loaded->source, expected->source) << "placement " << code;
        EXPECT_EQ(loaded->snapshot, expected->snapshot) << "placement " << code;
        if (std::find(slots.begin(), slots.end(), texts[4]) != slots.end()) ++fellBack;
    }
    EXPECT_GT(fellBack, 0u);  // the table does reach the broken-newest road
}

// Times the quick look reads, those it leaves to the parser and texts it
// cannot judge, in every kind of placement: each load is what decoding all
// four would give.
TEST(SnapshotLoading, TimesReadBeforeParsingChooseWhatDecodingAllWould) {
    auto root = [](const std::string& members) {
        return "{\"version\":1," + members + ",\"dayKey\":\"d\",\"deepLink\":\"l\"}";
    };
    const std::optional<std::string> texts[] = {
        std::nullopt,
        minimalSnapshot(300, R"("locale":"en")"),
        // A time that reads, in a text that does not parse.
        minimalSnapshot(990) + " x",
        root(R"("generatedAtMs":980)").substr(0, 40),
        minimalSnapshot(970, R"("deep":)" + std::string(200, '[') + std::string(200, ']')),
        // Numbers the parser reads: written with a fraction or an exponent,
        // beyond what the quick look reads, and beyond int64.
        root(R"("generatedAtMs":300.0,"locale":"fr")"),
        root(R"("generatedAtMs":3e2,"locale":"de")"),
        root(R"("generatedAtMs":-0)"),
        root(R"("generatedAtMs":1234567890123456789)"),
        root(R"("generatedAtMs":9223372036854775808)"),
        root(R"("generatedAtMs":1e400)"),
        root(R"("generatedAtMs":950.5)"),
        // The last of a repeated key, the root's own key only, escaped keys.
        root(R"("generatedAtMs":"x","generatedAtMs":350)"),
        root(R"("generatedAtMs":960,"generatedAtMs":null)"),
        root(R"("generatedAtMs":999,"generatedAtMs":200,"locale":"es")"),
        root(R"("nested":{"generatedAtMs":999},"generatedAtMs":250)"),
        root(R"("nested":{"generatedAtMs":999})"),
        root(R"("generated\u0041tMs":450)"),
        root(R"("note":"\"generatedAtMs\":999")"),
        // Newest, but broken beyond its time.
        R"({"version":1,"generatedAtMs":940,"dayKey":"2026-09-10"})",
        sized(600, Snapshot::readLimit),
    };
    const std::size_t n = std::size(texts);
    TestStorage storage;
    for (std::size_t code = 0; code < n * n * n * n; code += 131) {
        std::array<std::optional<std::string>, 4> slots;
        for (std::size_t i = 0, c = code; i < 4; ++i, c /= n) slots[i] = texts[c % n];
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string& group = i == 0 ? kTeam : kPlain;
            if (slots[i]) {
                storage.writeSnapshotFile(group, *slots[i]);
            } else {
                std::filesystem::remove(storage.dir(group) / std::string(Snapshot::fileName));
            }
            if (slots[2 + i]) {
                storage.setDefaults(group, *slots[2 + i]);
            } else {
                storage.removeDefaults(group);
            }
        }
        const auto expected = loadByDecodingAll(slots);
        const auto loaded = Snapshot::loadWithSource(storage);
        ASSERT_EQ(loaded.has_value(), expected.has_value()) << "placement " << code;
        if (!expected) continue;
        EXPECT_EQ(loaded->source, expected->source) << "placement " << code;
        EXPECT_EQ(loaded->snapshot, expected->snapshot) << "placement " << code;
    }
}

// Times read from the text as the writer lays it out, beside what could
// make that reading wrong: each copy against a rival one newer, as new and
// one older than its true time, either first or last, loads what decoding
// both would.
TEST(SnapshotLoading, TimesReadFromTheWritersLayoutAreTheParsersTimes) {
    auto root = [](const std::string& members) {
        return "{\"version\":1," + members + ",\"dayKey\":\"d\",\"deepLink\":\"l\"}";
    };
    const struct {
        std::string text;
        long long at;  // the time decoding reads, or any when it does not decode
    } cases[] = {
        {root(R"("generatedAtMs":400)"), 400},
        {" {\n \"version\" : 1 ,\t\"generatedAtMs\" : 410 , \"dayKey\":\"d\",\"deepLink\":\"l\" }\n", 410},
        {root(R"("note":"a \"quoted\" \\ text","generatedAtMs":420)"), 420},
        {root(R"("flag":true,"none":null,"n":-1.5e3,"generatedAtMs":430)"), 430},
        {root(R"("generatedAtMs":0)"), 0},
        {root(R"("generatedAtMs":-440)"), -440},
        {root(R"("generatedAtMs":999999999999999999)"), 999999999999999999},
        // Another spelling of the key after it, as it is or escaped.
        {root(R"("generatedAtMs":999,"generated\u0041tMs":450)"), 450},
        {root(R"("generatedAtMs":999,"nested":{"a":1},"generatedAtMs":460)"), 460},
        {root(R"("generatedAtMs":470,"note":"generatedAtMs")"), 470},
        {root(R"("generatedAtMs":480,"note":"\\u")"), 480},
        {root(R"("generatedAtMs":490,"generatedAtM":999,"eneratedAtMs":999)"), 490},
        // An escaped key before it, and the key only within a nested value.
        {root(R"("v\u0065rsion2":1,"generatedAtMs":500)"), 500},
        {root(R"("nested":[{"generatedAtMs":999}])"), 0},
        {root(R"("generatedAtMs":510})"), 510},  // does not parse
    };
    TestStorage storage;
    for (const auto& c : cases) {
        for (const long long delta : {-1, 0, 1}) {
            for (const bool rivalFirst : {true, false}) {
                std::array<std::optional<std::string>, 4> slots;
                slots[rivalFirst ? 0 : 3] = minimalSnapshot(c.at + delta);
                slots[rivalFirst ? 3 : 0] = c.text;
                storage.writeSnapshotFile(kTeam, *slots[0]);
                std::filesystem::remove(storage.dir(kPlain) / std::string(Snapshot::fileName));
                storage.removeDefaults(kTeam);
                storage.setDefaults(kPlain, *slots[3]);
                SCOPED_TRACE(c.text + (rivalFirst ? ", rival first, " : ", rival last, ") +
                             std::to_string(delta));
                const auto expected = loadByDecodingAll(slots);
                const auto loaded = Snapshot::loadWithSource(storage);
                ASSERT_EQ(loaded.has_value(), expected.has_value());
                if (!expected) continue;
                EXPECT_EQ(loaded->source, expected->source);
                EXPECT_EQ(loaded->snapshot, expected->snapshot);
            }
        }
    }
}

// Files are read as a whole-file read with the limit reads them: what is not
// a readable file of at most the limit is passed over.
TEST(SnapshotLoading, OnlyReadableFilesWithinTheLimitAreCandidates) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> place;
        const char* expected;  // source of the winner
    } cases[] = {
        {"a directory", [](const auto& path) { std::filesystem::create_directory(path); }, "defaults:"},
        {"a device that never ends",
         [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }, "defaults:"},
        {"an empty device", [](const auto& path) { std::filesystem::create_symlink("/dev/null", path); },
         "defaults:"},
        // Nothing that would wait for a writer or a peer is read.
        {"a FIFO",
         [](const auto& path) { ASSERT_TRUE(pb::testing::plant_special(path, pb::testing::Special::fifo)); },
         "defaults:"},
        {"a link to a FIFO",
         [](const auto& path) {
             ASSERT_TRUE(pb::testing::plant_special(path.parent_path() / "pipe", pb::testing::Special::fifo));
             std::filesystem::create_symlink(path.parent_path() / "pipe", path);
         },
         "defaults:"},
        {"a socket",
         [](const auto& path) {
             ASSERT_TRUE(pb::testing::plant_special(path, pb::testing::Special::socket));
         },
         "defaults:"},
        {"a link to a snapshot",
         [](const auto& path) {
             auto target = path.parent_path() / "elsewhere.json";
             std::ofstream(target) << minimalSnapshot(900);
             std::filesystem::create_symlink(target, path);
         },
         "file:"},
    };
    for (const auto& c : cases) {
        TestStorage storage;
        std::filesystem::create_directories(storage.dir(kTeam));
        c.place(storage.dir(kTeam) / std::string(Snapshot::fileName));
        storage.setDefaults(kPlain, minimalSnapshot(10));
        auto loaded = Snapshot::loadWithSource(storage);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_TRUE(loaded->source.starts_with(c.expected)) << c.name << ": " << loaded->source;
        EXPECT_TRUE(Snapshot::storedLocaleTag(storage)) << c.name;
    }
}

}  // namespace
}  // namespace pb::liveactivity
