/*
 * Exercises DiskUserDefaults against real files, where each suite is one JSON object in a file of
 * its own. Tests change values through suite objects, then look at the same file from outside,
 * through file_text, a second instance or a plain replacement of the file. That shows both what
 * callers read back and what bytes are on disk. The later tests make writes fail, race or die
 * midway, and check that the file still holds a whole set of members and that no temporary files
 * stay behind.
 */
#include "platform/foundation/user_defaults.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "core/files_fault.hpp"
#include "core/json/document.hpp"
#include "support/kill_during_write.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

namespace pb::foundation {
namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // Any failed read gives "<missing>", not only an absent file. That text is no JSON object, so
    // a comparison with expected contents fails with a readable message.
    std::string file_text(std::string_view suite) {
        auto text = files::read_file(defaults.suite_file(suite));
        return text.ok() ? *text : std::string("<missing>");
    }

    // Must stay declared before defaults: members are built in order, and the initialiser of
    // defaults uses tmp.path(). The "defaults" folder is not created here; the first write makes
    // it.
    testing::TempDir tmp;
    DiskUserDefaults defaults{tmp.path() / "defaults", "app.test"};
};

TEST_F(UserDefaultsTest, SetGetRemoveOnOneSuiteFile) {
    auto suite = defaults.suite("group.a");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->string("k"), std::nullopt);
    ASSERT_TRUE(suite->set_string("k", "값 \"one\"\n").ok());
    ASSERT_TRUE(suite->set_string("b", "").ok());
    EXPECT_EQ(suite->string("k"), "값 \"one\"\n");
    // An empty string is a stored value, distinct from the nullopt of an absent key.
    EXPECT_EQ(suite->string("b"), "");
    // One compact object, keys sorted by bytes.
    EXPECT_EQ(file_text("group.a"), "{\"b\":\"\",\"k\":\"값 \\\"one\\\"\\n\"}");
    ASSERT_TRUE(suite->remove("k").ok());
    // Removing a key that is not there succeeds, so callers need not look first.
    ASSERT_TRUE(suite->remove("absent").ok());
    EXPECT_EQ(suite->string("k"), std::nullopt);
    EXPECT_EQ(file_text("group.a"), "{\"b\":\"\"}");
}

TEST_F(UserDefaultsTest, StandardDomainIsTheSuiteOfTheBundleIdentifier) {
    // "app.test" is the identifier given to the constructor, so standard() and suite("app.test")
    // share one file.
    ASSERT_TRUE(defaults.standard()->set_string("pb.handoff.acknowledged.v1", "h-1").ok());
    EXPECT_EQ(file_text("app.test"), "{\"pb.handoff.acknowledged.v1\":\"h-1\"}");
    EXPECT_EQ(defaults.suite("group.a")->string("pb.handoff.acknowledged.v1"), std::nullopt);
}

TEST_F(UserDefaultsTest, AnotherInstanceSeesWritesAtOnce) {
    // The two instances have only the folder in common, so a value can pass between them only by
    // way of the file.
    DiskUserDefaults other(tmp.path() / "defaults", "app.test");
    auto a = defaults.suite("group.a");
    auto b = other.suite("group.a");
    ASSERT_TRUE(a->set_string("k", "1").ok());
    EXPECT_EQ(b->string("k"), "1");
    ASSERT_TRUE(b->set_string("k", "2").ok());
    EXPECT_EQ(a->string("k"), "2");
}

// What is kept in memory after a read or a write gives way to whatever
// replaced the file on disk since, even at the same size, and to its removal.
TEST_F(UserDefaultsTest, AFileChangedOnDiskIsReadAgain) {
    auto suite = defaults.suite("group.a");
    ASSERT_TRUE(suite->set_string("k", "one").ok());
    ASSERT_EQ(suite->string("k"), "one");
    // The rows run in order on one suite object. The unparseable third row must drop the "two"
    // read before it instead of keeping it, and the fourth shows that reading recovers.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"k":"two"})", "two"},  // the same size as the last write
        {R"({"k":"two","m":"x"})", "two"},
        {"not json", std::nullopt},
        {R"({"k":"three"})", "three"},
    };
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(files::replace_atomically(defaults.suite_file("group.a"), text).ok());
        EXPECT_EQ(suite->string("k"), expected) << text;
    }
    // A write keeps the members the file on disk holds now.
    ASSERT_TRUE(files::replace_atomically(defaults.suite_file("group.a"), R"({"k":"3","z":"kept"})").ok());
    // The suite last read "three", yet the result has "k" as "3" and keeps "z": a write starts
    // from the file's present members, not from remembered ones.
    ASSERT_TRUE(suite->set_string("m", "new").ok());
    EXPECT_EQ(file_text("group.a"), R"({"k":"3","m":"new","z":"kept"})");
    std::filesystem::remove(defaults.suite_file("group.a"));
    EXPECT_EQ(suite->string("k"), std::nullopt);
}

TEST_F(UserDefaultsTest, ValuesThatAreNoTextReadAsNothingAndSurviveWrites) {
    ASSERT_TRUE(files::create_directories(tmp.path() / "defaults").ok());
    ASSERT_TRUE(files::replace_atomically(defaults.suite_file("group.a"),
                                          R"({"n":5,"o":{"z":1,"a":[true,null]},"s":"t","s":"last"})")
                    .ok());
    auto suite = defaults.suite("group.a");
    // A number or an object is not converted to text; it reads like an absent key.
    EXPECT_EQ(suite->string("n"), std::nullopt);
    EXPECT_EQ(suite->string("o"), std::nullopt);
    EXPECT_EQ(suite->string("s"), "last");
    ASSERT_TRUE(suite->set_string("new", "v").ok());
    // Of the duplicate "s" the last one wins and is written once. Sorting applies to the top level
    // only: inside "o", "z" still comes before "a".
    EXPECT_EQ(file_text("group.a"), R"({"n":5,"new":"v","o":{"z":1,"a":[true,null]},"s":"last"})");
}

TEST_F(UserDefaultsTest, DamagedFileReadsEmptyAndIsReplacedByTheNextWrite) {
    // In turn: an object cut short, two valid JSON texts that are not objects, and bytes that are
    // not UTF-8. Each round overwrites the file that the round before repaired.
    for (std::string_view damaged : {"{\"k\":", "[1,2]", "\"text\"", "\xff\xfe"}) {
        SCOPED_TRACE(std::string(damaged));
        ASSERT_TRUE(files::create_directories(tmp.path() / "defaults").ok());
        ASSERT_TRUE(files::replace_atomically(defaults.suite_file("group.d"), damaged).ok());
        auto suite = defaults.suite("group.d");
        EXPECT_EQ(suite->string("k"), std::nullopt);
        ASSERT_TRUE(suite->set_string("k", "v").ok());
        EXPECT_EQ(file_text("group.d"), "{\"k\":\"v\"}");
    }
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadRefusesWritesAndIsKept) {
    // Beyond the read limit: a write must not replace it with only its own key.
    ASSERT_TRUE(files::create_directories(tmp.path() / "defaults").ok());
    const auto file = defaults.suite_file("group.big");
    // The padding alone is 16 << 20 = 16777216 bytes, and the JSON around it adds 20. Unlike a
    // damaged file, this one may hold good members that were not seen, so a write has to refuse
    // instead of starting from an empty object.
    const std::string big = R"({"pad":")" + std::string(std::size_t(16) << 20, 'x') + R"(","k":"old"})";
    ASSERT_TRUE(files::replace_atomically(file, big).ok());
    auto suite = defaults.suite("group.big");
    EXPECT_EQ(suite->string("k"), std::nullopt);
    auto written = suite->set_string("k", "new");
    ASSERT_FALSE(written.ok());
    // The error names the suite and then the cause, in the same form as the injected and
    // linked-folder failures below.
    EXPECT_EQ(written.error(), "user defaults write failed: group.big: file too large");
    EXPECT_FALSE(suite->remove("k").ok());
    EXPECT_EQ(std::filesystem::file_size(file), big.size());
}

// A FIFO, a socket or a directory in a suite file's place reads as a file
// that cannot be read, at once: no values, and writes refused with it kept.
TEST_F(UserDefaultsTest, ASpecialFileInASuitesPlaceReadsAsUnreadable) {
    for (const auto kind : pb::testing::all_specials()) {
        SCOPED_TRACE(pb::testing::special_name(kind));
        // A name for each kind gives each its own path, so nothing has to be cleared between
        // rounds.
        const std::string name = std::string("group.") + pb::testing::special_name(kind);
        const auto file = defaults.suite_file(name);
        ASSERT_TRUE(pb::testing::plant_special(file, kind));
        auto suite = defaults.suite(name);
        ASSERT_NE(suite, nullptr);
        EXPECT_EQ(suite->string("k"), std::nullopt);
        EXPECT_FALSE(suite->set_string("k", "v").ok());
        // Replacing the special file by a rename would have put a regular file here.
        EXPECT_FALSE(std::filesystem::is_regular_file(file));
    }
}

TEST_F(UserDefaultsTest, TextThatIsNotUtf8IsRefusedAndNothingChanges) {
    auto suite = defaults.suite("group.a");
    ASSERT_TRUE(suite->set_string("k", "ok").ok());
    // "\xc3" opens a two-byte sequence that never gets its second byte, and "\xff" occurs nowhere
    // in UTF-8. The first call has a bad value, the second a bad key.
    EXPECT_FALSE(suite->set_string("k", "\xc3").ok());
    EXPECT_FALSE(suite->set_string("\xff", "v").ok());
    EXPECT_EQ(suite->string("k"), "ok");
}

TEST_F(UserDefaultsTest, UnsafeSuiteNamesNeverOpen) {
    // A suite's name becomes part of a file path, so names that are empty, dots or contain a slash
    // are refused. The refusal is a null pointer, which callers must check before use.
    for (std::string_view name : {"", ".", "..", "../escape", "a/b"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(defaults.suite(name), nullptr);
    }
}

TEST_F(UserDefaultsTest, InjectedFailures) {
    auto suite = defaults.suite("group.a");
    ASSERT_TRUE(suite->set_string("k", "before").ok());

    // The switch acts by suite name and reaches suite objects opened earlier; group.b goes on
    // writing.
    defaults.set_suite_writes_fail("group.a", true);
    auto failed = suite->set_string("k", "after");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "user defaults write failed: group.a: injected failure");
    EXPECT_FALSE(suite->remove("k").ok());
    EXPECT_EQ(suite->string("k"), "before");
    EXPECT_EQ(file_text("group.a"), "{\"k\":\"before\"}");
    EXPECT_TRUE(defaults.suite("group.b")->set_string("k", "x").ok());
    defaults.set_suite_writes_fail("group.a", false);
    EXPECT_TRUE(suite->set_string("k", "after").ok());

    // This one acts on opening: suite() returns null while it is set. The file is untouched, so
    // "after" is there once it is cleared.
    defaults.set_suite_unavailable("group.a", true);
    EXPECT_EQ(defaults.suite("group.a"), nullptr);
    EXPECT_NE(defaults.suite("group.b"), nullptr);
    defaults.set_suite_unavailable("group.a", false);
    EXPECT_EQ(defaults.suite("group.a")->string("k"), "after");
}

// A write that fails once the members are known leaves what the file holds
// to be read and changed next, not the change that was not written.
TEST_F(UserDefaultsTest, AFailedWriteLeavesTheWrittenMembers) {
    auto suite = defaults.suite("group.a");
    ASSERT_TRUE(suite->set_string("k", "before").ok());
    // Reading first makes the members known, so the failures below come from the write itself and
    // not from loading.
    ASSERT_EQ(suite->string("k"), "before");
    {
        // The refusal lasts as long as this object; the closing brace lifts it, and the later
        // write can succeed.
        const files::fault::RefuseCreation refused(tmp.path() / "defaults", EACCES);
        EXPECT_FALSE(suite->set_string("k", "after").ok());
        EXPECT_FALSE(suite->remove("k").ok());
    }
    EXPECT_EQ(suite->string("k"), "before");
    // Writing another key exposes what the suite kept. Had the failed set or remove stayed in
    // memory, the file would now show "k" as "after" or not at all.
    ASSERT_TRUE(suite->set_string("j", "next").ok());
    EXPECT_EQ(file_text("group.a"), "{\"j\":\"next\",\"k\":\"before\"}");
}

TEST_F(UserDefaultsTest, AWriteThatCannotReplaceTheFileReportsFailure) {
    // A directory where the temporary or the target would go makes the write fail.
    ASSERT_TRUE(files::create_directories(defaults.suite_file("group.x")).ok());
    auto suite = defaults.suite("group.x");
    EXPECT_FALSE(suite->set_string("k", "v").ok());
    EXPECT_TRUE(std::filesystem::is_directory(defaults.suite_file("group.x")));
}

// A defaults folder replaced by a symbolic link is not written through: the
// suite file in the folder it leads to stays as it was, though it is read.
TEST_F(UserDefaultsTest, ALinkedDefaultsFolderIsNeverWrittenThrough) {
    namespace fs = std::filesystem;
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const std::string theirs = R"({"k":"theirs"})";
    ASSERT_TRUE(files::replace_atomically(elsewhere / "group.x.json", theirs).ok());
    // The link can take this name only because nothing has been written through defaults yet, so
    // the folder does not exist.
    fs::create_directory_symlink(elsewhere, tmp.path() / "defaults");
    auto suite = defaults.suite("group.x");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->string("k"), "theirs");
    const std::string refused = "user defaults write failed: group.x: cannot replace " +
                                defaults.suite_file("group.x").string() +
                                ": Too many levels of symbolic links";
    // Both calls run, set before remove, while the list is built; the loop then checks that they
    // failed with the same text.
    for (const auto& st : {suite->set_string("k", "ours"), suite->remove("k")}) {
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), refused);
    }
    EXPECT_EQ(files::read_file(elsewhere / "group.x.json").value(), theirs);
    // One entry means that no temporary file was created in the linked folder either.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
}

// Each set_string rewrites the whole file, so two writers starting from the same contents would
// drop one key. The 8 threads write 25 distinct keys each, and all 200 must be present at the end.
TEST_F(UserDefaultsTest, ConcurrentWritersThroughSeparateInstancesLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kKeysEach = 25;
    std::atomic<bool> torn{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // Every read sees a whole file: the old one or the new one.
        while (!done.load()) {
            auto text = files::read_file(defaults.suite_file("group.c"));
            // A failed read is not counted as torn, since the file does not exist until the first
            // write lands.
            if (text.ok() && !json::Document::parse(*text).ok()) torn = true;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            // An instance per thread keeps the writers from being ordered merely by sharing one
            // object's state.
            DiskUserDefaults own(tmp.path() / "defaults", "app.test");
            auto suite = own.suite("group.c");
            for (int i = 0; i < kKeysEach; ++i) {
                ASSERT_TRUE(suite->set_string("t" + std::to_string(t) + "-" + std::to_string(i), "v").ok());
            }
        });
    }
    // The writers are joined before done is set, so the reader stays active for the whole run;
    // torn is checked after the reader has ended.
    for (auto& w : writers) w.join();
    done = true;
    reader.join();
    EXPECT_FALSE(torn.load());
    auto suite = defaults.suite("group.c");
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeysEach; ++i) {
            EXPECT_EQ(suite->string("t" + std::to_string(t) + "-" + std::to_string(i)), "v");
        }
    }
    // No temporary is left beside the file.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path() / "defaults"))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// A writer killed at any moment leaves the suite file old or new, whole; the
// next process's first write clears the temporaries it left.
TEST_F(UserDefaultsTest, AKilledWriterLeavesTheOldOrTheNewSuiteFile) {
    // The values differ in letter and in length, so a file mixing parts of both equals neither
    // recorded version.
    const std::vector<std::string> values = {std::string(120000, 'a'), std::string(90000, 'b')};
    std::vector<std::string> versions;
    for (const auto& v : values) {
        ASSERT_TRUE(defaults.suite("group.a")->set_string("pb.timetableWidget.v1", v).ok());
        versions.push_back(file_text("group.a"));
    }
    // The index passed to the write picks one of the two values, so it has to be 0 or 1. The last
    // function compares the file with the texts recorded above.
    const auto outcome = pb::testing::kill_during_writes(
        40,
        [&](int i) {
            (void)defaults.suite("group.a")->set_string("pb.timetableWidget.v1",
                                                        values[static_cast<std::size_t>(i)]);
        },
        [&] { return pb::testing::torn(file_text("group.a"), versions); });
    EXPECT_EQ(outcome.torn, 0) << outcome.torn_example;

    // A new instance is needed because defaults has already made its first write, and it is the
    // first write that clears leftovers.
    DiskUserDefaults next_start{tmp.path() / "defaults", "app.test"};
    ASSERT_TRUE(next_start.suite("group.a")->set_string("k", "v").ok());
    EXPECT_EQ(pb::testing::entries_containing(defaults.suite_file("group.a").parent_path(), ".tmp-"),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace pb::foundation
