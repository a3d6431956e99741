/*
 * Checks how environment variables decide the storage root, the cache folder and the folders below
 * the root. Each test wraps a map of variables with fixed_environment and hands it to
 * storage_layout_from_environment, so the variables of the running process play no part. The
 * result is either a layout whose paths are compared, or an error text.
 */
#include "platform/foundation/storage_layout.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pb::foundation {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

TEST(StorageLayout, PlacesFollowPbHomeThenXdgThenHome) {
    struct Case {
        const char* name;
        Vars vars;
        const char* root;
        const char* cache;
    };
    // The cache has an order of its own. With PB_HOME it is root/cache; otherwise an absolute
    // XDG_CACHE_HOME decides, then HOME, and with neither of them it goes inside the data root.
    const Case cases[] = {
        {"PB_HOME wins over everything",
         {{"PB_HOME", "/srv/pb"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/home/u"}},
         "/srv/pb",
         "/srv/pb/cache"},
        {"PB_HOME is normalised", {{"PB_HOME", "/srv//pb/./"}}, "/srv/pb/", "/srv/pb/cache"},
        {"empty PB_HOME counts as unset",
         {{"PB_HOME", ""}, {"HOME", "/home/u"}},
         "/home/u/.local/share/plumeboard",
         "/home/u/.cache/plumeboard"},
        {"absolute XDG_DATA_HOME",
         {{"XDG_DATA_HOME", "/data/xdg"}, {"XDG_CACHE_HOME", "/cache/xdg"}, {"HOME", "/home/u"}},
         "/data/xdg/plumeboard",
         "/cache/xdg/plumeboard"},
        {"relative XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", "rel"}, {"XDG_CACHE_HOME", "rel"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/plumeboard",
         "/home/u/.cache/plumeboard"},
        {"HOME alone", {{"HOME", "/home/u"}}, "/home/u/.local/share/plumeboard", "/home/u/.cache/plumeboard"},
        {"XDG_DATA_HOME without HOME keeps the caches beside the data",
         {{"XDG_DATA_HOME", "/data/xdg"}},
         "/data/xdg/plumeboard",
         "/data/xdg/plumeboard/cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = storage_layout_from_environment(fixed_environment(c.vars));
        ASSERT_TRUE(layout.ok()) << layout.error();
        // Paths compare element by element, so a trailing slash counts: "/srv//pb/./" normalises
        // to "/srv/pb/", which does not equal "/srv/pb".
        EXPECT_EQ(layout->root(), std::filesystem::path(c.root));
        EXPECT_EQ(layout->cache_dir(), std::filesystem::path(c.cache).lexically_normal());
    }
}

TEST(StorageLayout, FoldersUnderTheRoot) {
    auto layout = storage_layout_from_environment(fixed_environment({{"PB_HOME", "/srv/pb"}}));
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(layout->data_dir(), "/srv/pb/data");
    EXPECT_EQ(layout->groups_dir(), "/srv/pb/groups");
    EXPECT_EQ(layout->defaults_dir(), "/srv/pb/defaults");
    EXPECT_EQ(layout->widgetkit_dir(), "/srv/pb/widgetkit");
}

TEST(StorageLayout, RelativePbHomeIsAnchoredAtTheCurrentDirectory) {
    auto layout = storage_layout_from_environment(fixed_environment({{"PB_HOME", "rel/home"}}));
    ASSERT_TRUE(layout.ok());
    EXPECT_TRUE(layout->root().is_absolute());
    EXPECT_EQ(layout->root(), (std::filesystem::current_path() / "rel/home").lexically_normal());
}

TEST(StorageLayout, NoPlaceAtAllIsAnError) {
    // A relative XDG_DATA_HOME counts as unset, so without HOME nothing is left to build a root
    // from.
    auto layout = storage_layout_from_environment(fixed_environment({{"XDG_DATA_HOME", "relative"}}));
    ASSERT_FALSE(layout.ok());
    EXPECT_EQ(layout.error(), "no storage location: neither PB_HOME nor HOME is set");
}

}  // namespace
}  // namespace pb::foundation
