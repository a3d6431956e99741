#pragma once
// The GTK tests' last step on the demo page: whatever the steps did, the page
// met no error on the way.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/gtk_desktop.hpp"

namespace pb::testing {

inline void expect_no_demo_page_errors(shell::gtk::GtkApp& app, std::function<void()> next) {
    app::read_demo_page_errors(app, [next](Result<std::vector<std::string>> errors) {
        EXPECT_TRUE(errors.ok()) << errors.error();
        if (errors.ok()) {
            EXPECT_EQ(*errors, std::vector<std::string>{}) << "errors the page reported";
        }
        next();
    });
}

}  // namespace pb::testing
