// The process-wide services that executables get without installing any:
// with PB_HOME set, every file lands under it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/files.hpp"
#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/foundation/widget_reload.hpp"
#include "support/temp_dir.hpp"

namespace pb::foundation {
namespace {

// Each test gets its own temporary home and starts and ends with no installed provider, so nothing
// rooted in an earlier test's directory is carried over.
class ProcessWideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("PB_HOME", tmp.path().c_str(), 1);
        // Installing null selects the default services; PB_HOME is set before this, so they can
        // find the temporary home.
        install_app_group_containers(nullptr);
        install_user_defaults(nullptr);
        install_widget_center(nullptr);
    }
    void TearDown() override {
        install_app_group_containers(nullptr);
        install_user_defaults(nullptr);
        install_widget_center(nullptr);
        ::unsetenv("PB_HOME");
    }
    testing::TempDir tmp;
};

TEST_F(ProcessWideTest, EverythingLivesUnderPbHome) {
    for (auto group : app_identity::app_group_ids) {
        EXPECT_EQ(app_group_containers()->container(group), tmp.path() / "groups" / std::string(group));
        auto suite = user_defaults()->suite(group);
        ASSERT_NE(suite, nullptr);
        ASSERT_TRUE(suite->set_string("k", "v").ok());
        // The file is looked for after a successful write and is named after the group id; the
        // standard defaults further down use the application's id instead.
        EXPECT_TRUE(std::filesystem::exists(tmp.path() / "defaults" / (std::string(group) + ".json")));
    }
    EXPECT_FALSE(app_group_containers()->container("group.not.ours").has_value());

    ASSERT_TRUE(user_defaults()->standard()->set_string("k", "v").ok());
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "defaults" / "app.plumeboard.desktop.json"));
}

TEST_F(ProcessWideTest, ReloadCountsAndRewritesTheMarker) {
    const auto marker = tmp.path() / "widgetkit" / "reload-marker";
    // The count belongs to the process, so the test measures from its current value instead of
    // expecting zero.
    const auto before = reload_all_timelines_count();
    reload_all_timelines();
    EXPECT_EQ(reload_all_timelines_count(), before + 1);
    // Read before the second reload, which overwrites the same file. The contents must differ, so
    // that a reader can tell two reloads apart.
    auto first = files::read_file(marker);
    ASSERT_TRUE(first.ok());
    reload_all_timelines();
    EXPECT_EQ(reload_all_timelines_count(), before + 2);
    auto second = files::read_file(marker);
    ASSERT_TRUE(second.ok());
    EXPECT_NE(*first, *second);
}

}  // namespace
}  // namespace pb::foundation
