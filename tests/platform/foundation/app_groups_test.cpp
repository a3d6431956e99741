/*
 * Tests the lookup that turns an app group id into a directory on disk, against a temporary root
 * made anew for each test. The fixture derives a storage layout from that root and configures a
 * provider with two ids; the tests ask the provider for a container and check the returned path
 * along with what exists on disk. Availability and write access are switched on the provider
 * itself, so one object is taken through failure and recovery. The last test replaces the provider
 * shared by the process and has to clear it again.
 */
#include "platform/foundation/app_groups.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "support/temp_dir.hpp"

namespace pb::foundation {
namespace {

namespace id = app_identity;

class AppGroupsTest : public ::testing::Test {
protected:
    // Declaration order matters: the layout takes its path from tmp and the provider takes its
    // directory from the layout, so neither can move up.
    testing::TempDir tmp;
    StorageLayout layout = StorageLayout::under(tmp.path());
    DiskAppGroupContainers groups{layout.groups_dir(),
                                  {std::string(id::app_group_ids[0]), std::string(id::app_group_id)}};
};

TEST(AppIdentity, GroupsInLookupOrderAndKinds) {
    EXPECT_EQ(id::app_group_ids[0], std::string(id::developer_team_prefix) + std::string(id::app_group_id));
    EXPECT_EQ(id::app_group_ids[1], id::app_group_id);
    EXPECT_TRUE(id::app_group_id.starts_with("group."));
    EXPECT_EQ(id::widget_kind("timetable"), "app.plumeboard.desktop.widget.timetable");
}

TEST_F(AppGroupsTest, EntitledGroupGetsItsDirectoryUnderTheRootOnDemand) {
    const auto expected = tmp.path() / "groups" / std::string(id::app_group_id);
    // Building the provider creates no directory; the first call to container does, and a second
    // call returns the same path.
    EXPECT_FALSE(std::filesystem::exists(expected));
    auto dir = groups.container(id::app_group_id);
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(groups.container(id::app_group_id), dir);
}

TEST_F(AppGroupsTest, GroupsOutsideTheConfigurationOrWithUnsafeIdsGiveNothing) {
    for (std::string_view group : {"group.other", "", ".", "..", "group.app/../x", "../groups"}) {
        SCOPED_TRACE(std::string(group));
        EXPECT_FALSE(groups.container(group).has_value());
    }
    // These ids are configured, so the refusal comes from their form: joined to the root, ".."
    // would name its parent and "a/b" a nested folder.
    DiskAppGroupContainers dotted(layout.groups_dir(), {"..", "a/b"});
    EXPECT_FALSE(dotted.container("..").has_value());
    EXPECT_FALSE(dotted.container("a/b").has_value());
}

TEST_F(AppGroupsTest, ADirectoryThatCannotBeMadeGivesNothing) {
    // A regular file where the groups folder should be.
    ASSERT_TRUE(files::replace_atomically(tmp.path() / "groups", "x").ok());
    EXPECT_FALSE(groups.container(id::app_group_id).has_value());
}

TEST_F(AppGroupsTest, UnavailableGroupGivesNothingUntilRestored) {
    groups.set_unavailable(id::app_group_ids[0], true);
    EXPECT_FALSE(groups.container(id::app_group_ids[0]).has_value());
    EXPECT_TRUE(groups.container(id::app_group_id).has_value());
    groups.set_unavailable(id::app_group_ids[0], false);
    EXPECT_TRUE(groups.container(id::app_group_ids[0]).has_value());
}

TEST_F(AppGroupsTest, UnwritableGroupGivesAPathWhereEveryWriteFails) {
    groups.set_unwritable(id::app_group_id, true);
    auto dir = groups.container(id::app_group_id);
    ASSERT_TRUE(dir.has_value());
    EXPECT_FALSE(files::create_directories(*dir).ok());
    EXPECT_FALSE(files::replace_atomically(*dir / "f.json", "{}").ok());
    EXPECT_FALSE(files::read_file(*dir / "f.json").ok());
    groups.set_unwritable(id::app_group_id, false);
    auto restored = groups.container(id::app_group_id);
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(files::replace_atomically(*restored / "f.json", "{}").ok());
}

TEST_F(AppGroupsTest, ProcessWideProviderCanBeReplaced) {
    auto mine =
        std::make_shared<DiskAppGroupContainers>(layout.groups_dir(), std::vector<std::string>{"group.t"});
    install_app_group_containers(mine);
    EXPECT_EQ(app_group_containers(), mine);
    EXPECT_EQ(app_group_containers()->container("group.t"), tmp.path() / "groups" / "group.t");
    // Clears the provider while tmp still exists, so that later tests do not get one rooted in a
    // directory that is gone.
    install_app_group_containers(nullptr);
}

}  // namespace
}  // namespace pb::foundation
