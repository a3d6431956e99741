/*
 * Checks how parse_url turns text into its normalised parts and how resolve_url joins relative
 * references onto a parsed base. Accepted inputs go through a table that compares the serialised
 * form, scheme, host and path, while rejected ones must give a failed result. Every parse is
 * checked for success before its value is read.
 */
#include <gtest/gtest.h>

#include "platform/shell/url.hpp"

namespace pb::shell {
namespace {

TEST(ParseUrl, NormalisesLikeABrowser) {
    struct Row {
        const char* in;
        const char* serialized;
        const char* scheme;
        const char* host;  // nullptr: none
        const char* path;
    };
    // A port equal to the scheme's default disappears, so https with :443 and http with :80 lose
    // it while :8443 stays. The path column holds neither query nor fragment: "/a?b#c" has the
    // path "/a".
    const Row rows[] = {
        {"HTTPS://Plumeboard.APP", "https://plumeboard.app/", "https", "plumeboard.app", "/"},
        {"https://plumeboard.app:443/a?b#c", "https://plumeboard.app/a?b#c", "https", "plumeboard.app", "/a"},
        {"https://plumeboard.app:8443/", "https://plumeboard.app:8443/", "https", "plumeboard.app", "/"},
        {"http://[::1]:80/x", "http://[::1]/x", "http", "[::1]", "/x"},
        {"http://127.0.0.1/", "http://127.0.0.1/", "http", "127.0.0.1", "/"},
        {"mailto:a@b.c", "mailto:a@b.c", "mailto", nullptr, "a@b.c"},
        {"about:blank", "about:blank", "about", nullptr, "blank"},
        {"pbapp://localhost/index.html", "pbapp://localhost/index.html", "pbapp", "localhost", "/index.html"},
        {"plumeboard://note?id=a", "plumeboard://note?id=a", "plumeboard", "note", ""},
        // Dot segments go, percent-encoded ones too; nothing else is decoded.
        {"https://plumeboard.app/a/../p/x", "https://plumeboard.app/p/x", "https", "plumeboard.app", "/p/x"},
        {"https://plumeboard.app/%2E%2e/./p/%2e/x", "https://plumeboard.app/p/x", "https", "plumeboard.app",
         "/p/x"},
        {"https://plumeboard.app/a/..", "https://plumeboard.app/", "https", "plumeboard.app", "/"},
        {"https://plumeboard.app/a/.", "https://plumeboard.app/a/", "https", "plumeboard.app", "/a/"},
        {"https://plumeboard.app/../..", "https://plumeboard.app/", "https", "plumeboard.app", "/"},
        {"https://plumeboard.app/%70/x", "https://plumeboard.app/%70/x", "https", "plumeboard.app", "/%70/x"},
        {"https://plumeboard.app/a..b/.x", "https://plumeboard.app/a..b/.x", "https", "plumeboard.app",
         "/a..b/.x"},
    };
    for (const auto& r : rows) {
        auto u = parse_url(r.in);
        // Stops the whole test at the first input that fails to parse, because the checks below
        // dereference u.
        ASSERT_TRUE(u.ok()) << r.in << ": " << u.error();
        EXPECT_EQ(u->serialized, r.serialized) << r.in;
        EXPECT_EQ(u->scheme, r.scheme) << r.in;
        // Presence is compared apart from the text, so a mailto row with nullptr passes only when
        // there is no host at all.
        EXPECT_EQ(u->host.has_value(), r.host != nullptr) << r.in;
        if (r.host && u->host) {
            EXPECT_EQ(*u->host, r.host) << r.in;
        }
        EXPECT_EQ(u->path, r.path) << r.in;
    }
}

TEST(ParseUrl, RefusesWhatIsNoAbsoluteUrl) {
    for (const char* bad : {"", "relative/path", "https://", "://x", "https://exa mple.org/"})
        EXPECT_FALSE(parse_url(bad).ok()) << bad;
}

TEST(ResolveUrl, JoinsRelativeReferences) {
    // The base path is "/", so "x/y.html" lands directly under the root and a reference that is
    // only a query keeps that "/".
    auto base = parse_url("https://plumeboard.app/");
    ASSERT_TRUE(base.ok());
    EXPECT_EQ(resolve_url(*base, "x/y.html")->serialized, "https://plumeboard.app/x/y.html");
    EXPECT_EQ(resolve_url(*base, "?widget=calendar")->serialized, "https://plumeboard.app/?widget=calendar");
}

}  // namespace
}  // namespace pb::shell
