/*
 * Checks the URL opener through a launcher that records what it is handed instead of starting a
 * program, and that can be told to fail. Text that does not parse is refused with a prefixed error
 * before the launcher is reached. Text that parses reaches it in serialised form, and the
 * launcher's own error comes back unchanged. The last test alone goes through the default
 * launcher.
 */
#include "platform/shell/gtk/gtk_opener.hpp"

#include <gtest/gtest.h>

#include "platform/shell/gtk/gtk_test_support.hpp"

namespace {

using namespace pb;
using namespace pb::shell::gtk;

struct Launches {
    std::vector<std::string> uris;
    std::optional<std::string> fail_with;

    // The lambda keeps `this`, so the Launches must outlive the opener built on it and must not
    // move. The URL is recorded before the failure is returned, so a failed launch leaves its
    // entry too.
    UriLauncher launcher() {
        return [this](const std::string& uri) -> Status {
            uris.push_back(uri);
            if (fail_with) return Err{*fail_with};
            return {};
        };
    }
};

TEST(GtkOpener, RefusesTextThatIsNotAnAbsoluteUrlWithoutLaunching) {
    Launches launches;
    GtkOpener opener(launches.launcher());
    for (const char* bad :
         {"", "not a url", "/home/user/file.txt", "example.com/path", "://missing", "http://[::1"}) {
        auto st = opener.open_url(bad);
        ASSERT_FALSE(st.ok()) << bad;
        EXPECT_TRUE(st.error().starts_with("invalid url `" + std::string(bad) + "`: ")) << st.error();
    }
    EXPECT_TRUE(launches.uris.empty());
}

TEST(GtkOpener, HandsTheSerialisedUrlToTheLauncherAndReportsItsFailure) {
    Launches launches;
    GtkOpener opener(launches.launcher());
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"https://example.com", "https://example.com/"},
        {"HTTPS://Example.COM/a b?q=1", "https://example.com/a%20b?q=1"},
        {"mailto:team@example.com", "mailto:team@example.com"},
        // Shell characters stay data: the URL is never a command line.
        {"https://example.com/$(reboot);`id`", "https://example.com/$(reboot);%60id%60"},
        {"plumeboard://note/42", "plumeboard://note/42"},
    };
    for (const auto& row : rows) {
        // Each row is compared with the whole list, so an entry left from the row before would
        // fail it.
        launches.uris.clear();
        ASSERT_TRUE(opener.open_url(row.in).ok()) << row.in;
        EXPECT_EQ(launches.uris, std::vector<std::string>{row.out}) << row.in;
    }
    launches.fail_with = "No application is registered as handling this file";
    auto st = opener.open_url("https://example.com");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "No application is registered as handling this file");
}

TEST(GtkOpener, TheDefaultLauncherReportsAUrlNothingHandles) {
    GtkOpener opener;
    auto st = opener.open_url("x-pb-unhandled-scheme://nothing");
    ASSERT_FALSE(st.ok());
    EXPECT_FALSE(st.error().empty());
}

}  // namespace
