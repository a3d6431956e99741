/*
 * Checks the URL parser with tables of inputs and exact results. One test pins the normalised text
 * and the separate parts of valid URLs, one lists strings that must be refused, and one joins
 * references to a base. Each base there goes through parse_url first, so joining relies on
 * parsing. Messages name the input, which identifies the failing row of a table.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/shell/url/url.hpp"

namespace pb::shell {
namespace {

// Compares the parts as well as the whole text, since a right serialisation could still hide a
// wrong split between host and path.
TEST(ParseUrl, NormalisesLikeABrowser) {
    struct Row {
        const char* in;
        const char* serialized;
        const char* scheme;
        const char* host;  // nullptr: none
        const char* path;
    };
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
        // Outer spaces and controls go, tabs and newlines anywhere inside too.
        {"  https://plumeboard.app/a\n", "https://plumeboard.app/a", "https", "plumeboard.app", "/a"},
        {"https://plume\tboard.app/a\tb", "https://plumeboard.app/ab", "https", "plumeboard.app", "/ab"},
        // Hosts of other schemes are opaque: their case stays.
        {"plumeboard://Note?id=a", "plumeboard://Note?id=a", "plumeboard", "Note", ""},
        // IP addresses in their one canonical form.
        {"https://[0:0::1]/", "https://[::1]/", "https", "[::1]", "/"},
        {"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/", "http", "[1::2:0:0:3:0]", "/"},
        {"http://0x7f.1/", "http://127.0.0.1/", "http", "127.0.0.1", "/"},
        {"http://2130706433/", "http://127.0.0.1/", "http", "127.0.0.1", "/"},
        {"http://0177.0.0.01./", "http://127.0.0.1/", "http", "127.0.0.1", "/"},
        // A domain in Unicode becomes its ASCII form.
        {"https://\xED\x95\x9C\xEA\xB8\x80.example/", "https://xn--bj0bj06e.example/", "https",
         "xn--bj0bj06e.example", "/"},
        // Without a host, removing dot segments must not make one.
        {"a:/.//h/p", "a:/.//h/p", "a", nullptr, "//h/p"},
        {"plumeboard:/.//note?id=y", "plumeboard:/.//note?id=y", "plumeboard", nullptr, "//note"},
        {"ftp://x.example:21/", "ftp://x.example/", "ftp", "x.example", "/"},
        {"https://x.example:65535/", "https://x.example:65535/", "https", "x.example", "/"},
        {"http://x.example:0/", "http://x.example:0/", "http", "x.example", "/"},
        {"file:///etc/passwd", "file:///etc/passwd", "file", "", "/etc/passwd"},
    };
    for (const auto& r : rows) {
        auto u = parse_url(r.in);
        // Stops the test at the first row that does not parse, because the lines below read the
        // value.
        ASSERT_TRUE(u.ok()) << r.in << ": " << u.error();
        EXPECT_EQ(u->serialized, r.serialized) << r.in;
        EXPECT_EQ(u->scheme, r.scheme) << r.in;
        EXPECT_EQ(u->host.has_value(), r.host != nullptr) << r.in;
        // Reads the host only when both sides have one; a difference in presence is already
        // reported above.
        if (r.host && u->host) {
            EXPECT_EQ(*u->host, r.host) << r.in;
        }
        EXPECT_EQ(u->path, r.path) << r.in;
    }
}

// These are parsed without a base, so a relative path fails for lack of a scheme. The others break
// a rule for the host or port, and the parser must give an error instead of repairing them.
TEST(ParseUrl, RefusesWhatIsNoAbsoluteUrl) {
    for (const char* bad :
         {"", "relative/path", "https://", "://x", "https://exa mple.org/",
          // A port with letters is no port, and never part of the host or path.
          "https://bank:ing.example/", "https://plumeboard.app:x/p/y", "plumeboard://no:te?id=x",
          "https://x.example:443abc/", "https://x.example:99999/", "https://x.example:65536/", "http://[::1/",
          "http://[::1:]/", "http://1.2.3.4.5/", "http://256.0.0.1/", "http://0x100000000/", "https://a%2Fb/",
          // Five parts, even when the last would fit; numbers that wrap
          // around 2^64 are still out of range.
          "http://1.2.3.4.0/", "http://1.2.3.4.0./", "http://0.0.0.0.0.0/", "http://18446744073709551616/",
          "http://18446744073709551617/", "http://1.18446744073709551617/", "http://0x10000000000000000/",
          "http://0x1.0x10000000000000001/", "http://02000000000000000000000/", "https://a%00b/",
          "https://xn--a/", "https://user@/", "plumeboard://a b/"})
        EXPECT_FALSE(parse_url(bad).ok()) << bad;
}

TEST(ResolveUrl, JoinsRelativeReferences) {
    // Used only by the refusals at the end; the rows of the table parse their own base.
    auto base = parse_url("https://plumeboard.app/");
    ASSERT_TRUE(base.ok());
    constexpr const char* kRoot = "https://plumeboard.app/";
    // Has a path of two segments and a query, to show which parts a reference replaces and which
    // it keeps.
    constexpr const char* kQueried = "https://plumeboard.app/a/b?q=1";
    struct Row {
        const char* base;
        const char* reference;
        const char* want;
    };
    // Some rows traced: "c" replaces the last segment of /a/b and gives /a/c. "../../a/./b" cannot
    // climb above the root, so the extra dots vanish and /a/b is left. Backslashes count as
    // slashes under https, so two of them start a new host. "https:x" names the base's own scheme
    // without slashes and is read as the relative path x, while a reference with another scheme
    // ignores the base.
    const Row rows[] = {
        {kRoot, "x/y.html", "https://plumeboard.app/x/y.html"},
        {kRoot, "?widget=calendar", "https://plumeboard.app/?widget=calendar"},
        {kRoot, "//other.example/x", "https://other.example/x"},
        {kRoot, "../../a/./b", "https://plumeboard.app/a/b"},
        {kRoot, "\\\\other.example\\x", "https://other.example/x"},
        {kRoot, "https:x", "https://plumeboard.app/x"},
        {kRoot, "#f", "https://plumeboard.app/#f"},
        {kRoot, "plumeboard://note?id=a", "plumeboard://note?id=a"},
        // A path drops the base's query; an empty reference or a fragment keeps it.
        {kQueried, "c", "https://plumeboard.app/a/c"},
        {kQueried, "", "https://plumeboard.app/a/b?q=1"},
        {kQueried, "#f", "https://plumeboard.app/a/b?q=1#f"},
        {kQueried, "?r=2", "https://plumeboard.app/a/b?r=2"},
    };
    for (const auto& row : rows) {
        auto b = parse_url(row.base);
        // The base is dereferenced on the next line, so a row whose base fails to parse has to
        // stop the test here.
        ASSERT_TRUE(b.ok()) << row.base;
        auto u = resolve_url(*b, row.reference);
        ASSERT_TRUE(u.ok()) << row.base << " + " << row.reference;
        EXPECT_EQ(u->serialized, row.want) << row.base << " + " << row.reference;
    }
    // The reference has its own scheme and host, so its bad port makes it fail; the valid base
    // must not stand in for it.
    EXPECT_FALSE(resolve_url(*base, "https://a:b/").ok());
    // A mailto URL has an opaque path with no segments, so there is nothing that x could be joined
    // to. The base is dereferenced unchecked here; the first table holds the same URL as one that
    // parses.
    EXPECT_FALSE(resolve_url(*parse_url("mailto:a@b.c"), "x").ok())
        << "no relative URL against an opaque path";
}

}  // namespace
}  // namespace pb::shell
