#include <gtest/gtest.h>

#include <string>

#include "platform/shell/access.hpp"

namespace pb::shell {
namespace {

TEST(Glob, StarMatchesAnyRunIncludingSlash) {
    struct Row {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Row rows[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main ", false},
        {"*", "", true},
        {"https://*", "https://a/b/c", true},
        {"https://x/*", "https://x/", true},
        {"https://x/*", "https://x", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"w?dget", "widget", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(glob_match(r.pattern, r.text), r.match) << r.pattern << " ~ " << r.text;
}

TEST(UrlPattern, MatchesSchemeHostPortAndPath) {
    auto p = UrlPattern::parse("https://plumeboard.app/*");
    ASSERT_TRUE(p.ok());
    struct Row {
        const char* url;
        bool match;
    };
    const Row rows[] = {
        {"https://plumeboard.app/", true},
        {"https://plumeboard.app/?widget=calendar", true},
        {"https://plumeboard.app/a/b#frag", true},
        {"https://plumeboard.app:443/x", true},  // the default port is dropped
        {"https://plumeboard.app:8443/x", false},
        {"http://plumeboard.app/", false},
        {"https://evil.plumeboard.app/", false},
        {"https://plumeboard.app.evil.example/", false},
        {"https://plumeboard.app@evil.example/", false},  // user info, not the host
        {"https://plumeboard.app./", false},
    };
    for (const auto& r : rows) {
        auto u = parse_url(r.url);
        ASSERT_TRUE(u.ok()) << r.url;
        EXPECT_EQ(p->matches(*u), r.match) << r.url;
    }
    EXPECT_FALSE(UrlPattern::parse("plumeboard.app/*").ok());
    EXPECT_FALSE(UrlPattern::parse("https://*.app/*").ok());
}

TEST(AccessTable, DecidesByWindowAndOrigin) {
    AccessTable t;
    t.local = LocalOrigins{"pbapp", "https", "plumeboard.app", std::nullopt};
    AccessEntry local;
    local.windows = {"main"};
    AccessEntry remote;
    remote.origin = AccessEntry::Origin::Remote;
    remote.pattern = *UrlPattern::parse("https://plumeboard.app/*");
    remote.windows = {"widget"};
    t.commands["local_only"] = {local};
    t.commands["remote_only"] = {remote};

    EXPECT_TRUE(t.check("local_only", "main", "main", "https://plumeboard.app/x"));
    EXPECT_TRUE(t.check("local_only", "main", "main", "pbapp://localhost/"));
    EXPECT_TRUE(t.check("local_only", "main", "main", "PBAPP://localhost/x"));
    // The asset scheme is not special: its host keeps its case, so this is another host.
    EXPECT_FALSE(t.check("local_only", "main", "main", "pbapp://LocalHost/x"));
    EXPECT_FALSE(t.check("local_only", "main", "main", "pbapp://elsewhere/"));
    EXPECT_FALSE(t.check("local_only", "main", "main", "https://plumeboard.app@evil.example/"));
    EXPECT_FALSE(t.check("local_only", "main", "main", "http://plumeboard.app/"));
    EXPECT_FALSE(t.check("local_only", "main", "main", "https://plumeboard.app:8443/"));
    EXPECT_FALSE(t.check("local_only", "widget", "widget", "https://plumeboard.app/"));
    EXPECT_TRUE(t.check("remote_only", "widget", "widget", "https://plumeboard.app/?widget=calendar"));
    EXPECT_FALSE(t.check("remote_only", "widget", "widget", "pbapp://localhost/"));
    EXPECT_FALSE(t.check("unknown", "main", "main", "https://plumeboard.app/"));
    EXPECT_FALSE(t.check("local_only", "main", "main", "not a url"));
    EXPECT_EQ(not_allowed_text("x_y"), "Command x_y not allowed by ACL");
    EXPECT_EQ(not_found_text("x_y"), "Command x_y not found");
}

// An address is parsed once and its parse kept for the calls that follow; a
// page load starts over; a call from another address is judged by that one.
TEST(PageAddresses, ParseEachAddressOnceAndJudgeTheAddressACallCarries) {
    PageAddresses kept;
    const auto first = kept.of("https://plumeboard.app/notes");
    EXPECT_EQ(kept.of("https://plumeboard.app/notes"), first);
    ASSERT_TRUE(first->url);
    EXPECT_EQ(first->url->host, "plumeboard.app");
    EXPECT_FALSE(kept.of("not a url")->url);

    kept.page_loaded("https://evil.example/");
    const auto loaded = kept.of("https://evil.example/");
    EXPECT_EQ(kept.of("https://evil.example/"), loaded);
    // The load started over: the earlier page's address is parsed again.
    const auto again = kept.of("https://plumeboard.app/notes");
    EXPECT_NE(again, first);
    EXPECT_EQ(again->url->serialized, first->url->serialized);

    // Past kKept addresses the oldest is forgotten, and parsed again when it comes back.
    for (std::size_t i = 0; i < PageAddresses::kKept; ++i)
        kept.of("https://plumeboard.app/" + std::to_string(i));
    const auto back = kept.of("https://evil.example/");
    EXPECT_NE(back, loaded);
    EXPECT_EQ(back->url->host, "evil.example");
}

TEST(AccessTable, JudgesTheKeptAddressOfEachCallAcrossNavigations) {
    AccessTable t;
    t.local = LocalOrigins{"pbapp", "https", "plumeboard.app", std::nullopt};
    AccessEntry local;
    local.windows = {"main"};
    t.commands["cmd"] = {local};
    PageAddresses kept;
    // Each step: a page load (or none), the address the call carries, the decision.
    struct Step {
        const char* load;
        const char* address;
        bool admitted;
    } steps[] = {
        {"https://plumeboard.app/", "https://plumeboard.app/", true},
        {nullptr, "https://plumeboard.app/notes", true},
        // The page navigated within itself to another origin (no load).
        {nullptr, "https://evil.example/notes", false},
        {nullptr, "https://plumeboard.app/notes", true},
        {"https://evil.example/", "https://evil.example/", false},
        // A call that still names the earlier page is judged by what it names.
        {nullptr, "https://plumeboard.app/", true},
        {"pbapp://localhost/index.html", "pbapp://localhost/index.html", true},
        {"https://plumeboard.app@evil.example/", "https://plumeboard.app@evil.example/", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.address);
        if (s.load) kept.page_loaded(s.load);
        EXPECT_EQ(t.check("cmd", "main", "main", *kept.of(s.address)).has_value(), s.admitted);
        EXPECT_EQ(t.check("cmd", "main", "main", std::string_view(s.address)).has_value(), s.admitted);
    }
}

}  // namespace
}  // namespace pb::shell
