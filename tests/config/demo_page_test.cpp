#include "config/demo_page.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/app_context.hpp"

namespace pb::config {
namespace {

// The demo page has the local origin's rights, no more: for every command key
// and both windows, a call from it passes exactly when a local entry for that
// window exists. Pages beside it on the same scheme get nothing.
TEST(DemoPage, IsAllowedExactlyAsTheLocalOrigin) {
    const shell::AccessTable table = generate_app_context().app.access;
    const std::string demo = demo_page_url();
    EXPECT_EQ(demo, std::string(kAssetScheme) + "://localhost/index.html");
    int local_keys = 0;
    for (const auto& [key, entries] : table.commands) {
        for (const std::string window : {"main", "widget"}) {
            bool local_entry = false;
            for (const auto& e : entries)
                if (e.origin == shell::AccessEntry::Origin::Local)
                    for (const auto& glob : e.windows)
                        local_entry = local_entry || shell::glob_match(glob, window);
            local_keys += local_entry ? 1 : 0;
            EXPECT_EQ(table.check(key, window, window, demo).has_value(), local_entry)
                << key << " in " << window;
            for (const std::string& other : {std::string(kAssetScheme) + "://other/index.html",
                                             std::string(kAssetScheme) + "://localhost.evil/index.html",
                                             std::string(kAssetScheme) + "x://localhost/index.html"})
                EXPECT_FALSE(table.check(key, window, window, other).has_value()) << key << " from " << other;
        }
    }
    EXPECT_GT(local_keys, 25);  // the own commands and the framework's operations
}

}  // namespace
}  // namespace pb::config
