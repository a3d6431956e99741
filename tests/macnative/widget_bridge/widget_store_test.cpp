/*
 * Drives the C functions that store and clear a widget snapshot, and checks what they leave behind
 * in two app group containers, in the defaults suites and in the count of widget reloads. A store
 * validates the text, compares it with a copy already stored, writes the container files, mirrors
 * the text into the defaults and asks for a reload when the content changed. The fixture puts
 * disk-backed services under a temporary folder and installs them process-wide, so they have to be
 * in place before a store and are taken out after each test. Replies come back as JSON text and
 * are turned into a Reply before they are checked.
 */
#include "macnative/widget_bridge/widget_store.hpp"
#include "macnative/widget_bridge/pb_widget_bridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/foundation/widget_reload.hpp"
#include "support/kill_during_write.hpp"
#include "support/temp_dir.hpp"

namespace pb::widget_bridge {
namespace {

namespace id = app_identity;
using foundation::reload_all_timelines_count;

// A reply as the tests see it. An empty message means the JSON held no error.message text; ok
// starts as false, so a reply that cannot be read counts as a failure.
struct Reply {
    bool ok = false;
    std::optional<std::string> message;
};

// Reports problems with non-fatal checks and returns the default Reply early, because a fatal
// assertion cannot be used in a function that returns a value. The early returns also keep the
// code below from touching a null text or a document that failed to parse.
Reply parse_reply(const char* text) {
    EXPECT_NE(text, nullptr);
    Reply reply;
    if (text == nullptr) return reply;
    auto doc = json::Document::parse(text);
    EXPECT_TRUE(doc.ok()) << text;
    if (!doc.ok()) return reply;
    bool ok = false;
    EXPECT_EQ(doc->root()["ok"].get(ok), simdjson::SUCCESS) << text;
    reply.ok = ok;
    // The view points into memory owned by the parsed document, so the text is copied into a
    // std::string before doc goes out of scope. On a successful reply the lookup of error fails,
    // that failure carries through to get(), and message stays empty.
    std::string_view message;
    if (doc->root()["error"]["message"].get(message) == simdjson::SUCCESS)
        reply.message = std::string(message);
    return reply;
}

const std::string kSnapshot =
    R"({"version":1,"generatedAtMs":1000,"dayKey":"2026-09-10","blocks":[{"id":"a","startMinute":540}],)"
    R"("deepLink":"plumeboard://calendar"})";
// Differs from kSnapshot in generatedAtMs alone, 2000 against 1000, and so stands for the same
// content.
const std::string kSameButGeneratedLater =
    R"({"version":1,"generatedAtMs":2000,"dayKey":"2026-09-10","blocks":[{"id":"a","startMinute":540}],)"
    R"("deepLink":"plumeboard://calendar"})";
// The same content once more, with members in another order, extra spaces, a third generatedAtMs
// and the version spelled 1.0. A comparison of bytes would call it changed.
const std::string kSameReorderedWithSpaces =
    R"({ "deepLink" : "plumeboard://calendar", "blocks" : [ { "startMinute" : 540, "id" : "a" } ],)"
    R"( "dayKey" : "2026-09-10", "generatedAtMs" : 3000, "version" : 1.0 })";
// Keeps the generatedAtMs of kSnapshot but has block id b in place of a, so a difference can come
// from the content alone.
const std::string kOtherContent =
    R"({"version":1,"generatedAtMs":1000,"dayKey":"2026-09-10","blocks":[{"id":"b","startMinute":540}],)"
    R"("deepLink":"plumeboard://calendar"})";

// Gives each test its own disk-backed containers, defaults and widget center, and keeps hold of
// the first two so a test can make them fail on purpose. tmp is declared first: it exists before
// the services that use its path and is destroyed after the fixture's pointers to them.
class WidgetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both group ids are registered, the first entry of app_group_ids and app_group_id. The
        // tests rely on that order: the first is the copy consulted first, the second the one
        // whose error is reported last.
        groups = std::make_shared<foundation::DiskAppGroupContainers>(
            tmp.path() / "groups",
            std::vector<std::string>{std::string(id::app_group_ids[0]), std::string(id::app_group_id)});
        defaults = std::make_shared<foundation::DiskUserDefaults>(tmp.path() / "defaults",
                                                                  std::string(id::bundle_identifier));
        foundation::install_app_group_containers(groups);
        foundation::install_user_defaults(defaults);
        foundation::install_widget_center(
            std::make_shared<foundation::MarkerFileWidgetCenter>(tmp.path() / "widgetkit"));
    }
    void TearDown() override {
        // The installed services are global. Without this reset they would outlive the test and
        // still point at its temporary folder.
        foundation::install_app_group_containers(nullptr);
        foundation::install_user_defaults(nullptr);
        foundation::install_widget_center(nullptr);
    }

    Reply store(const std::string& text) { return parse_reply(pb_widget_store_snapshot(text.c_str())); }

    std::filesystem::path file_in(std::string_view group) const {
        return tmp.path() / "groups" / std::string(group) / std::string(kSnapshotFileName);
    }
    // A missing file and one that cannot be read both give an empty result, so this suits checks
    // that no readable copy exists. Where absence itself matters, the tests ask the file system.
    std::optional<std::string> file_text(std::string_view group) const {
        auto text = files::read_file(file_in(group));
        if (!text.ok()) return std::nullopt;
        return *text;
    }
    // Dereferences the suite directly. A test that has made a suite unavailable therefore switches
    // it back on before calling this.
    std::optional<std::string> defaults_text(std::string_view group) const {
        return defaults->suite(group)->string(kDefaultsKey);
    }
    // Stores `text` and tells whether the widgets were asked to reload.
    bool store_reloads(const std::string& text) {
        // The reload count belongs to the process and is not reset between tests, so a difference
        // is what carries meaning, not the number itself.
        const auto before = reload_all_timelines_count();
        EXPECT_TRUE(store(text).ok);
        return reload_all_timelines_count() != before;
    }

    testing::TempDir tmp;
    std::shared_ptr<foundation::DiskAppGroupContainers> groups;
    std::shared_ptr<foundation::DiskUserDefaults> defaults;
};

TEST_F(WidgetStoreTest, RefusedSnapshotsChangeNothing) {
    // The version has to be a JSON number equal to 1, so 1.5, the text "1" and true are refused.
    // dayKey has to be text and blocks an array, each of them present. The last row is a complete
    // object followed by stray text, which refuses the whole input.
    const std::pair<const char*, const char*> cases[] = {
        {"", "invalid snapshot"},
        {"not json", "invalid snapshot"},
        {"[1]", "invalid snapshot"},
        {R"({"version":2,"dayKey":"d","blocks":[]})", "invalid snapshot"},
        {R"({"version":1.5,"dayKey":"d","blocks":[]})", "invalid snapshot"},
        {R"({"version":"1","dayKey":"d","blocks":[]})", "invalid snapshot"},
        {R"({"version":true,"dayKey":"d","blocks":[]})", "invalid snapshot"},
        {R"({"dayKey":"d","blocks":[]})", "invalid snapshot"},
        {R"({"version":1,"dayKey":7,"blocks":[]})", "invalid snapshot"},
        {R"({"version":1,"blocks":[]})", "invalid snapshot"},
        {R"({"version":1,"dayKey":"d","blocks":{}})", "invalid snapshot"},
        {R"({"version":1,"dayKey":"d"})", "invalid snapshot"},
        {R"({"version":1,"dayKey":"d","blocks":[]} x)", "invalid snapshot"},
    };
    const auto reloads = reload_all_timelines_count();
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        auto reply = store(text);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.message, message);
    }
    // A null pointer has a message of its own, while an empty string in the table above is
    // reported as an invalid snapshot.
    auto null_reply = parse_reply(pb_widget_store_snapshot(nullptr));
    EXPECT_FALSE(null_reply.ok);
    EXPECT_EQ(null_reply.message, "empty snapshot");
    // One check after the whole table is enough: had any refused text been stored, a file, a
    // defaults value or a higher count would remain.
    EXPECT_EQ(reload_all_timelines_count(), reloads);
    EXPECT_FALSE(std::filesystem::exists(file_in(id::app_group_ids[0])));
    EXPECT_FALSE(std::filesystem::exists(file_in(id::app_group_id)));
    EXPECT_EQ(defaults_text(id::app_group_id), std::nullopt);
}

TEST_F(WidgetStoreTest, LooseMembersTheHostRefusesAreAcceptedHere) {
    // 1.0 is the integer 1 here; any dayKey text passes.
    EXPECT_TRUE(store(R"({"version":1.0,"dayKey":"","blocks":[]})").ok);
    EXPECT_TRUE(store(R"({"version":1,"dayKey":"x","blocks":[],"extra":{"n":null}})").ok);
}

TEST_F(WidgetStoreTest, SizeLimitIsCheckedBeforeParsing) {
    const std::string head = R"({"version":1,"dayKey":"d","blocks":[],"pad":")";
    const std::string tail = R"("})";
    // The padding fills what head and tail leave of the limit, so the text is exactly
    // kMaxSnapshotBytes long and still valid JSON. That size is accepted: the limit is inclusive.
    std::string exact = head + std::string(kMaxSnapshotBytes - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(exact.size(), kMaxSnapshotBytes);
    EXPECT_TRUE(store(exact).ok);
    EXPECT_EQ(file_text(id::app_group_id), exact);

    // Adds one more x and changes nothing else, so the length is the sole reason for the refusal.
    // The message is the same as for malformed text.
    std::string over = head + std::string(kMaxSnapshotBytes + 1 - head.size() - tail.size(), 'x') + tail;
    auto reply = store(over);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.message, "invalid snapshot");
    // The earlier snapshot has to survive a refused one.
    EXPECT_EQ(file_text(id::app_group_id), exact);
}

TEST_F(WidgetStoreTest, StoreWritesTheBytesEverywhereAndReloads) {
    // The unusual spacing is deliberate. A store that parsed the text and wrote it out again would
    // lose it and fail the comparisons below.
    const std::string text = "{ \"version\" : 1, \"dayKey\" : \"2026-09-10\", \"blocks\" : [] }";
    const auto before = reload_all_timelines_count();
    auto reply = store(text);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.message, std::nullopt);
    EXPECT_EQ(file_text(id::app_group_ids[0]), text);
    EXPECT_EQ(file_text(id::app_group_id), text);
    EXPECT_EQ(defaults_text(id::app_group_ids[0]), text);
    EXPECT_EQ(defaults_text(id::app_group_id), text);
    // One store asks for one reload, although it wrote two containers and two suites.
    EXPECT_EQ(reload_all_timelines_count(), before + 1);
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "widgetkit" / "reload-marker"));
}

TEST_F(WidgetStoreTest, OnlyChangesBeyondGeneratedAtReload) {
    // Nothing is stored yet, so there is no copy to compare with, and that counts as a change.
    EXPECT_TRUE(store_reloads(kSnapshot));
    EXPECT_FALSE(store_reloads(kSameButGeneratedLater));
    // Still written and mirrored.
    EXPECT_EQ(file_text(id::app_group_ids[0]), kSameButGeneratedLater);
    EXPECT_EQ(defaults_text(id::app_group_id), kSameButGeneratedLater);
    // Compared with the text stored just before, not with the first one; order, spacing, 1.0 and
    // generatedAtMs do not count as content.
    EXPECT_FALSE(store_reloads(kSameReorderedWithSpaces));
    EXPECT_TRUE(store_reloads(kOtherContent));
    EXPECT_FALSE(store_reloads(kOtherContent));
}

TEST_F(WidgetStoreTest, TheFirstReadableCopyDecides) {
    // Puts the same good snapshot into both containers. The steps below then overwrite single
    // files directly, behind the store's back, and each store writes both again, so every step
    // starts from two equal copies.
    ASSERT_TRUE(store(kSnapshot).ok);
    // Damaged first copy: the second one (unchanged content) decides.
    ASSERT_TRUE(files::replace_atomically(file_in(id::app_group_ids[0]), "{broken").ok());
    EXPECT_FALSE(store_reloads(kSameButGeneratedLater));

    // A readable first copy decides even when the second would say otherwise.
    ASSERT_TRUE(files::replace_atomically(file_in(id::app_group_ids[0]), kOtherContent).ok());
    // The second copy equals the text about to be stored, so comparing with it would give no
    // reload. The expected reload shows that the first copy was used.
    ASSERT_TRUE(files::replace_atomically(file_in(id::app_group_id), kSnapshot).ok());
    EXPECT_TRUE(store_reloads(kSnapshot));

    // A first copy that is JSON but no object is passed over as well.
    ASSERT_TRUE(files::replace_atomically(file_in(id::app_group_ids[0]), "[1]").ok());
    // The second copy still holds kSnapshot from the store before, so passing over [1] leads to an
    // equal copy and no reload.
    EXPECT_FALSE(store_reloads(kSnapshot));

    // No usable copy at all counts as a change.
    ASSERT_TRUE(files::replace_atomically(file_in(id::app_group_ids[0]), "").ok());
    // One copy is empty and the other is not JSON, so the search ends without a copy to compare
    // with.
    ASSERT_TRUE(files::replace_atomically(file_in(id::app_group_id), "nope").ok());
    EXPECT_TRUE(store_reloads(kSnapshot));
}

TEST_F(WidgetStoreTest, OneUnavailableGroupStillSucceeds) {
    groups->set_unavailable(id::app_group_ids[0], true);
    EXPECT_TRUE(store_reloads(kSnapshot));
    // The unavailable group gets no file, yet the store succeeds, because one written container is
    // enough.
    EXPECT_EQ(file_text(id::app_group_ids[0]), std::nullopt);
    EXPECT_EQ(file_text(id::app_group_id), kSnapshot);
    // The defaults are mirrored for both groups, also the one without a container.
    EXPECT_EQ(defaults_text(id::app_group_ids[0]), kSnapshot);
    EXPECT_EQ(defaults_text(id::app_group_id), kSnapshot);
}

TEST_F(WidgetStoreTest, PartialWriteFailureIsSuccess) {
    // Unlike an unavailable group, this one has a container whose write fails. The outcome is the
    // same: the other container carries the store, and the defaults are still mirrored for both.
    groups->set_unwritable(id::app_group_ids[0], true);
    EXPECT_TRUE(store_reloads(kSnapshot));
    EXPECT_EQ(file_text(id::app_group_id), kSnapshot);
    EXPECT_EQ(defaults_text(id::app_group_ids[0]), kSnapshot);
    // The unreadable first container is passed over by change detection.
    EXPECT_FALSE(store_reloads(kSameButGeneratedLater));
}

TEST_F(WidgetStoreTest, NoContainerAtAll) {
    groups->set_unavailable(id::app_group_ids[0], true);
    groups->set_unavailable(id::app_group_id, true);
    const auto before = reload_all_timelines_count();
    auto reply = store(kSnapshot);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.message, "app group container unavailable");
    // Without a container the store stops before the defaults, so the mirror never holds a
    // snapshot that no file has.
    EXPECT_EQ(defaults_text(id::app_group_id), std::nullopt);
    EXPECT_EQ(reload_all_timelines_count(), before);
}

TEST_F(WidgetStoreTest, NoContainerWrittenWritesNoDefaultsAndAsksNoReload) {
    // Both containers exist here but neither can be written, which gives another message than
    // having no container at all.
    groups->set_unwritable(id::app_group_ids[0], true);
    groups->set_unwritable(id::app_group_id, true);
    const auto before = reload_all_timelines_count();
    auto reply = store(kSnapshot);
    EXPECT_FALSE(reply.ok);
    // Fatal, because the next check dereferences the message. The expected path lies under
    // /dev/null, which is a device and not a directory, so creating a folder below it fails
    // whatever rights the test runs with.
    ASSERT_TRUE(reply.message.has_value());
    // The last container's error is the one told.
    EXPECT_EQ(*reply.message, "write failed: cannot create directory /dev/null/" +
                                  std::string(id::app_group_id) + ": Not a directory");
    EXPECT_EQ(defaults_text(id::app_group_ids[0]), std::nullopt);
    EXPECT_EQ(defaults_text(id::app_group_id), std::nullopt);
    EXPECT_EQ(reload_all_timelines_count(), before);
}

TEST_F(WidgetStoreTest, DefaultsFailuresAreSkippedSilently) {
    // The two suites fail in different ways, one on writing and one by being unavailable. Neither
    // shows in the reply, since the container files were written.
    defaults->set_suite_writes_fail(id::app_group_ids[0], true);
    defaults->set_suite_unavailable(id::app_group_id, true);
    EXPECT_TRUE(store(kSnapshot).ok);
    EXPECT_EQ(file_text(id::app_group_ids[0]), kSnapshot);
    EXPECT_EQ(defaults_text(id::app_group_ids[0]), std::nullopt);
    // Made available again so that the suite can be read; the empty value shows that the store
    // wrote nothing to it.
    defaults->set_suite_unavailable(id::app_group_id, false);
    EXPECT_EQ(defaults_text(id::app_group_id), std::nullopt);
}

TEST_F(WidgetStoreTest, ClearRemovesEverythingAlwaysReloadsAndKeepsTheLastReply) {
    // Calls the C function directly to keep the raw pointer, which the module owns and the caller
    // does not free. The copy records the text before the clear, so a reply overwritten in the
    // meantime would show.
    const char* last = pb_widget_store_snapshot(kSnapshot.c_str());
    const std::string last_copy = last;
    // An unrelated key in the same suite. The clear has to remove the snapshot's key and leave the
    // rest of the suite alone.
    ASSERT_TRUE(defaults->suite(id::app_group_id)->set_string("other", "kept").ok());

    const auto before = reload_all_timelines_count();
    pb_widget_clear_snapshot();
    EXPECT_EQ(reload_all_timelines_count(), before + 1);
    EXPECT_FALSE(std::filesystem::exists(file_in(id::app_group_ids[0])));
    EXPECT_FALSE(std::filesystem::exists(file_in(id::app_group_id)));
    EXPECT_EQ(defaults_text(id::app_group_ids[0]), std::nullopt);
    EXPECT_EQ(defaults_text(id::app_group_id), std::nullopt);
    EXPECT_EQ(defaults->suite(id::app_group_id)->string("other"), "kept");
    // The reply of the last store is still the module's and still readable.
    EXPECT_EQ(std::string(last), last_copy);

    // Clearing with nothing stored reloads too; the next store always reloads.
    pb_widget_clear_snapshot();
    // A clear does not check whether anything was stored, so the second one adds another reload.
    EXPECT_EQ(reload_all_timelines_count(), before + 2);
    EXPECT_TRUE(store_reloads(kSnapshot));
}

TEST(WidgetStoreNormalForm, IgnoresGeneratedAtOrderSpacingAndNumberSpelling) {
    // Of two members with the same key the last one counts, so {"k":1,"k":2} equals {"k":2}.
    // Numbers are compared by value: 1 equals 1.0, and 10 equals 1e1.
    const std::pair<const char*, const char*> same[] = {
        {R"({"a":1,"generatedAtMs":5})", R"({"a":1})"},
        {R"({"b":{"y":1,"x":2},"a":[1,2]})", R"({ "a" : [1, 2], "b" : {"x":2, "y":1} })"},
        {R"({"n":1})", R"({"n":1.0})"},
        {R"({"n":10})", R"({"n":1e1})"},
        {R"({"k":1,"k":2})", R"({"k":2})"},
    };
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(std::string(a) + " vs " + b);
        auto na = normalFormWithoutGeneratedAt(a);
        auto nb = normalFormWithoutGeneratedAt(b);
        // Both forms must exist before they are dereferenced; two refused texts would otherwise be
        // no proof of equality.
        ASSERT_TRUE(na && nb);
        EXPECT_EQ(*na, *nb);
    }
    // Array order is content, unlike member order. generatedAtMs is left out at the top level
    // only, so a difference inside x still counts, and the text "1" is not the number 1.
    const std::pair<const char*, const char*> different[] = {
        {R"({"a":1})", R"({"a":2})"},   {R"({"a":[1,2]})", R"({"a":[2,1]})"},
        {R"({"n":1.5})", R"({"n":1})"}, {R"({"x":{"generatedAtMs":1}})", R"({"x":{"generatedAtMs":2}})"},
        {R"({"s":"1"})", R"({"s":1})"},
    };
    for (const auto& [a, b] : different) {
        SCOPED_TRACE(std::string(a) + " vs " + b);
        EXPECT_NE(normalFormWithoutGeneratedAt(a), normalFormWithoutGeneratedAt(b));
    }
    EXPECT_EQ(normalFormWithoutGeneratedAt("[1]"), std::nullopt);
    EXPECT_EQ(normalFormWithoutGeneratedAt("{"), std::nullopt);
}

// A container, or the defaults folder, replaced by a symbolic link is not
// written through: the files in the folders they lead to stay as they were,
// a clear included. The other container is written as ever; with both
// linked the store fails with the last container's answer.
TEST_F(WidgetStoreTest, ALinkedContainerIsNeverWrittenThrough) {
    namespace fs = std::filesystem;
    const fs::path elsewhere = tmp.path() / "elsewhere";
    const std::string theirs = "someone else's file";
    // Puts a file into a folder below elsewhere and makes the link lead to that folder. The link's
    // parent is created first, because a symbolic link cannot be made in a folder that does not
    // exist.
    const auto link_to_elsewhere = [&](const fs::path& link, const std::string& file) {
        fs::create_directories(elsewhere / link.filename());
        ASSERT_TRUE(files::replace_atomically(elsewhere / link.filename() / file, theirs).ok());
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(elsewhere / link.filename(), link);
    };
    const fs::path team = file_in(id::app_group_ids[0]).parent_path();
    const fs::path app = file_in(id::app_group_id).parent_path();
    // The file behind the link carries the snapshot's own name, so a write or a clear that
    // followed the link would change or delete exactly this file.
    link_to_elsewhere(team, std::string(kSnapshotFileName));
    link_to_elsewhere(tmp.path() / "defaults", std::string(id::app_group_ids[0]) + ".json");
    // What a reader finds in every folder the links lead to.
    const auto untouched = [&] {
        // Expects exactly two files, each with its first text. An added file raises the number, a
        // deleted one lowers it, and an overwritten one no longer ends with the expected text.
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(elsewhere))
            if (e.is_regular_file())
                found.push_back(e.path().filename().string() + "=" + *files::read_file(e.path()));
        return found.size() == 2 && found[0].ends_with("=" + theirs) && found[1].ends_with("=" + theirs);
    };

    const auto reply = store(kSnapshot);
    EXPECT_TRUE(reply.ok) << reply.message.value_or("");
    EXPECT_EQ(file_text(id::app_group_id), kSnapshot);
    // One defaults folder holds every group's suite: none is written.
    EXPECT_EQ(defaults_text(id::app_group_id), std::nullopt);
    EXPECT_TRUE(untouched());
    pb_widget_clear_snapshot();
    // The container that is not a link is cleared as usual, while the linked folders keep their
    // files.
    EXPECT_EQ(file_text(id::app_group_id), std::nullopt);
    EXPECT_TRUE(untouched());

    // Clears the path, since a link cannot be created where the real container folder still
    // stands.
    fs::remove_all(app);
    link_to_elsewhere(app, "other.json");
    // Now both containers are links, so no write succeeds. The message names the second container,
    // and its ending is the system's text for a link met where links are not followed.
    const auto refused = store(kOtherContent);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "write failed: cannot replace " + file_in(id::app_group_id).string() +
                                   ": Too many levels of symbolic links");
    // This folder had no snapshot file before, so a write through the link would have created one.
    // untouched() no longer fits here, because a third file now lies below elsewhere.
    EXPECT_FALSE(fs::exists(elsewhere / app.filename() / kSnapshotFileName));
    EXPECT_EQ(files::read_file(elsewhere / app.filename() / "other.json").value(), theirs);
}

// A store killed at any moment leaves each container's file, and each group's
// defaults value, old or new and whole.
TEST_F(WidgetStoreTest, AKilledStoreLeavesTheOldOrTheNewSnapshot) {
    // The 30000 equal letters make the text long and the two versions differ along that whole
    // stretch, so a cut or mixed file matches neither.
    const auto snapshot = [](char fill) {
        return R"({"version":1,"generatedAtMs":1000,"dayKey":"2026-09-10","blocks":[{"id":")" +
               std::string(30000, fill) + R"(","startMinute":540}],"deepLink":"plumeboard://calendar"})";
    };
    const std::vector<std::string> sent = {snapshot('a'), snapshot('b')};
    // Holds the texts as read back after complete stores. A file found after a kill has to equal
    // one of these two.
    std::vector<std::string> versions;
    for (const auto& text : sent) {
        ASSERT_TRUE(store(text).ok);
        versions.push_back(file_text(id::app_group_ids[0]).value_or(""));
    }
    // The writer uses its argument as an index into sent, so it has to be 0 or 1. The check runs
    // over both groups and both places, and answers with the first torn value it meets, or with
    // nothing when each is whole.
    const auto outcome = pb::testing::kill_during_writes(
        40, [&](int i) { (void)pb_widget_store_snapshot(sent[static_cast<std::size_t>(i)].c_str()); },
        [&]() -> std::optional<std::string> {
            for (std::string_view group : {id::app_group_ids[0], id::app_group_id}) {
                if (auto t = pb::testing::torn(file_text(group), versions)) return "file: " + *t;
                if (auto t = pb::testing::torn(defaults_text(group), versions)) return "defaults: " + *t;
            }
            return std::nullopt;
        });
    EXPECT_EQ(outcome.torn, 0) << outcome.torn_example;
}

}  // namespace
}  // namespace pb::widget_bridge
