/*
 * Pins how an endpoint template is filled in and how the server's answer to it is judged, with
 * 1.4.42 as the running version. read_manifest() takes an HTTP status, a body and that version,
 * and has three outcomes: an error text, success without an update, or success with an Update. The
 * tables take these outcomes one by one, and the last test puts oversized JSON numbers into
 * otherwise good bodies. Error texts are compared whole, so a change of wording in the reader has
 * to be made here too.
 */
#include "platform/shell/updater/manifest.hpp"
#include "support/wide_numbers.hpp"

#include <gtest/gtest.h>

namespace pb::shell::updater {
namespace {

TEST(Endpoint, PlaceholdersAreReplacedInBothForms) {
    // Both braces of a placeholder must be in the same form: `{{target%7D%7D` stays as it is,
    // while `%7b%7barch%7d%7d` is replaced, with hex digits in either case. Unknown or unclosed
    // names are left alone and are no error. In `{{{{arch}}}}` only the inner pairs belong to the
    // placeholder, so the outer ones remain and the result is `{{x86_64}}`.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://example.org/downloads/latest.json", "https://example.org/downloads/latest.json"},
        {"https://e.org/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}",
         "https://e.org/linux/x86_64/1.4.42?b=tarball"},
        {"https://e.org/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d/%7B%7Bcurrent_version%7D%7D",
         "https://e.org/linux-x86_64/1.4.42"},
        {"https://e.org/{{unknown}}/{{target}", "https://e.org/{{unknown}}/{{target}"},
        {"https://e.org/{{target%7D%7D", "https://e.org/{{target%7D%7D"},
        {"{{{{arch}}}}", "{{x86_64}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expand_endpoint(c.in, "1.4.42"), c.out);
    }
}

const SemVer& running() {
    // Parsed once and kept in a static, so the returned reference stays valid for the whole run.
    // The parse is dereferenced unchecked, which needs a literal with all three parts.
    static const SemVer v = *SemVer::parse("1.4.42");
    return v;
}

// The text names both accepted keys, the one with the bundle type first, which is also the order
// of preference.
constexpr const char* kPlatformsMissing =
    "None of the platforms `linux-x86_64-tarball` and `linux-x86_64` were found in the response `platforms` "
    "object";

TEST(Manifest, NewerReleasesBecomeUpdates) {
    const struct {
        const char* name;
        const char* body;
        // The expected version has lost its leading v's, so "vv1.4.43" gives "1.4.43", but keeps
        // its pre-release and build parts. Build metadata counts in the comparison: 1.4.42+hotfix
        // is an update for 1.4.42, although SemVer precedence ignores such metadata.
        const char* version;
        const char* target;
        const char* url;
        const char* signature;
    } cases[] = {
        {"app key",
         R"({"version":"1.4.43","platforms":{"linux-x86_64-tarball":{"url":"https://a/p","signature":"S"},"linux-x86_64":{"url":"https://b","signature":"T"}}})",
         "1.4.43", "linux-x86_64-tarball", "https://a/p", "S"},
        {"plain key",
         R"({"version":"1.4.43","platforms":{"linux-x86_64":{"url":"https://b","signature":"T"},"darwin-x86_64":{"url":"x","signature":"y"}}})",
         "1.4.43", "linux-x86_64", "https://b", "T"},
        {"top-level url", R"({"version":"1.5.0","url":"https://c","signature":"U"})", "1.5.0",
         "linux-x86_64-tarball", "https://c", "U"},
        {"leading v stripped", R"({"version":"vv1.4.43","url":"https://c","signature":"U"})", "1.4.43",
         "linux-x86_64-tarball", "https://c", "U"},
        {"name instead of version", R"({"name":"v1.4.43","url":"https://c","signature":"U"})", "1.4.43",
         "linux-x86_64-tarball", "https://c", "U"},
        {"pre-release of the next", R"({"version":"1.4.43-beta.1","url":"https://c","signature":"U"})",
         "1.4.43-beta.1", "linux-x86_64-tarball", "https://c", "U"},
        {"build metadata only", R"({"version":"1.4.42+hotfix","url":"https://c","signature":"U"})",
         "1.4.42+hotfix", "linux-x86_64-tarball", "https://c", "U"},
        {"pub_date and notes",
         R"({"version":"1.4.43","notes":"n","pub_date":"2026-12-16T09:30:00Z","url":"https://c","signature":"U","other":[1]})",
         "1.4.43", "linux-x86_64-tarball", "https://c", "U"},
        {"null optionals",
         R"({"version":"1.4.43","notes":null,"pub_date":null,"platforms":null,"url":"https://c","signature":"U"})",
         "1.4.43", "linux-x86_64-tarball", "https://c", "U"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto update = read_manifest(200, c.body, running());
        ASSERT_TRUE(update.ok()) << update.error();
        // There are two layers to open: the result, which may hold an error, and the optional
        // within it, which is empty when there is nothing newer. Both must be asserted before the
        // double dereference below.
        ASSERT_TRUE(update->has_value());
        const Update& u = **update;
        EXPECT_EQ(u.version, c.version);
        EXPECT_EQ(u.current_version, "1.4.42");
        EXPECT_EQ(u.target, c.target);
        EXPECT_EQ(u.download_url, c.url);
        EXPECT_EQ(u.signature, c.signature);
    }
}

TEST(Manifest, NoUpdate) {
    const struct {
        const char* name;
        // 204 settles the answer before the body is looked at, so even "not json" passes. Another
        // 2xx status such as 203 has its body read like that of a 200.
        long status;
        const char* body;
    } cases[] = {
        {"204 with no body", 204, ""},
        {"204 ignores the body", 204, "not json"},
        {"equal version", 200, R"({"version":"1.4.42","url":"https://c","signature":"U"})"},
        {"equal with v", 200, R"({"version":"v1.4.42","url":"https://c","signature":"U"})"},
        {"older", 200, R"({"version":"1.4.41","url":"https://c","signature":"U"})"},
        {"pre-release of the running", 200, R"({"version":"1.4.42-rc.1","url":"https://c","signature":"U"})"},
        {"other 2xx", 203,
         R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://b","signature":"T"}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto update = read_manifest(c.status, c.body, running());
        ASSERT_TRUE(update.ok()) << update.error();
        EXPECT_FALSE(update->has_value());
    }
    // Against a running 1.4.43 the beta is older.
    auto beta = read_manifest(200, R"({"version":"1.4.43-beta.1","url":"https://c","signature":"U"})",
                              *SemVer::parse("1.4.43"));
    ASSERT_TRUE(beta.ok());
    // With the pre-release row of the test above this fixes the order 1.4.42 < 1.4.43-beta.1 <
    // 1.4.43: the beta is offered to 1.4.42 but not to the final release.
    EXPECT_FALSE(beta->has_value());
}

TEST(Manifest, ErrorTexts) {
    const struct {
        const char* name;
        // The statuses just outside the 2xx range, 199 and 304, are refused like 404 and 500, with
        // one text whatever the body holds.
        long status;
        // The platform is looked up before versions are compared. A 1.0.0 manifest without a Linux
        // x86_64 entry is therefore an error, while the 1.0.0 manifest in NoUpdate, which has one,
        // just means no update.
        const char* body;
        const char* error;  // exact, or nullptr for "some parse error"
    } cases[] = {
        {"404", 404, "{}", "Could not fetch a valid release JSON from the remote"},
        {"500", 500, "", "Could not fetch a valid release JSON from the remote"},
        {"304", 304, "", "Could not fetch a valid release JSON from the remote"},
        {"199", 199, "", "Could not fetch a valid release JSON from the remote"},
        {"not json", 200, "<html>", nullptr},
        {"trailing bytes", 200, R"({"version":"1.4.43"} x)", nullptr},
        {"empty body", 200, "", nullptr},
        {"array", 200, "[]", "invalid type: expected the release JSON to be an object"},
        {"no version", 200, R"({"url":"https://c","signature":"U"})", "missing field `version`"},
        {"version not a string", 200, R"({"version":1,"url":"https://c","signature":"U"})",
         "invalid type for `version`: expected a string"},
        {"version not semver", 200, R"({"version":"1.4","url":"https://c","signature":"U"})", nullptr},
        {"only v", 200, R"({"version":"vvv","url":"https://c","signature":"U"})", nullptr},
        {"bad pub_date", 200,
         R"({"version":"1.4.43","pub_date":"16 Dec 2026","url":"https://c","signature":"U"})",
         "invalid value for `pub_date`: 16 Dec 2026"},
        {"pub_date not a string", 200,
         R"({"version":"1.4.43","pub_date":5,"url":"https://c","signature":"U"})",
         "invalid type for `pub_date`: expected a string"},
        {"no url", 200, R"({"version":"1.4.43","signature":"U"})",
         "the `url` field was not set on the updater response"},
        {"no signature", 200, R"({"version":"1.4.43","url":"https://c"})",
         "the `signature` field was not set on the updater response"},
        {"only the macOS keys", 200,
         R"({"version":"1.4.43","platforms":{"darwin-x86_64-app":{"url":"x","signature":"y"},"darwin-x86_64":{"url":"x","signature":"y"}}})",
         kPlatformsMissing},
        {"neither platform, older version", 200,
         R"({"version":"1.0.0","platforms":{"linux-aarch64":{"url":"x","signature":"y"}}})",
         kPlatformsMissing},
        {"platforms not an object", 200, R"({"version":"1.4.43","platforms":[]})",
         "invalid type for `platforms`: expected an object"},
        {"platform entry not an object", 200, R"({"version":"1.4.43","platforms":{"linux-x86_64":"x"}})",
         "invalid type for the platform `linux-x86_64`: expected an object"},
        {"platform entry without signature", 200,
         R"({"version":"1.4.43","platforms":{"linux-x86_64-tarball":{"url":"https://a"}}})",
         "the `signature` field was not set on the updater response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto update = read_manifest(c.status, c.body, running());
        // Must stop the test on failure, since error() is read next.
        ASSERT_FALSE(update.ok());
        if (c.error) {
            EXPECT_EQ(update.error(), c.error);
        } else {
            EXPECT_FALSE(update.error().empty());
        }
    }
    // The same body as the "version not semver" row, here with its exact text, which quotes the
    // version as it was sent.
    EXPECT_EQ(read_manifest(200, R"({"version":"1.4","url":"https://c","signature":"U"})", running()).error(),
              "invalid value for `version`: 1.4 (expected a version of the form MAJOR.MINOR.PATCH)");
}

// A number beyond the JSON reader's native ranges fails only the member that
// holds it: a required or optional text is refused as any other number is,
// and anywhere else it is ignored.
TEST(Manifest, NumbersBeyondTheRangesFailOnlyTheirMember) {
    for (const auto& n : pb::testing::kWideNumbers) {
        SCOPED_TRACE(n.text);
        // As a std::string it can be joined with + to the raw literals around it. No quotes are
        // added, so it stands in the JSON as a bare number.
        const std::string v = n.text;
        // A number under `name` is reported as `version`, because `name` only stands in for that
        // field. In the rows without an error the number sits in unread members: at the top level,
        // in an array, in another platform's entry and in the chosen entry itself.
        const struct {
            std::string body;
            const char* error;  // nullptr: an update to 1.4.43
        } cases[] = {
            {R"({"version":)" + v + R"(,"url":"https://c","signature":"U"})",
             "invalid type for `version`: expected a string"},
            {R"({"name":)" + v + R"(,"url":"https://c","signature":"U"})",
             "invalid type for `version`: expected a string"},
            {R"({"version":"1.4.43","url":)" + v + R"(,"signature":"U"})",
             "invalid type for `url`: expected a string"},
            {R"({"version":"1.4.43","platforms":{"linux-x86_64":{"url":"https://b","signature":)" + v + "}}}",
             "invalid type for `signature`: expected a string"},
            {R"({"version":"1.4.43","notes":)" + v + R"(,"url":"https://c","signature":"U"})",
             "invalid type for `notes`: expected a string"},
            {R"({"version":"1.4.43","pub_date":)" + v + R"(,"url":"https://c","signature":"U"})",
             "invalid type for `pub_date`: expected a string"},
            {R"({"version":"1.4.43","platforms":)" + v + "}",
             "invalid type for `platforms`: expected an object"},
            // Members the manifest does not read.
            {R"({"size":)" + v + R"(,"version":"1.4.43","url":"https://c","signature":"U","more":[)" + v +
                 "]}",
             nullptr},
            {R"({"version":"1.4.43","platforms":{"darwin-x86_64":{"size":)" + v +
                 R"(},"linux-x86_64":{"url":"https://b","signature":"T","size":)" + v + "}}}",
             nullptr},
        };
        for (const auto& c : cases) {
            auto update = read_manifest(200, c.body, running());
            if (c.error) {
                // The body is printed because one number runs through all rows and the trace names
                // only the number.
                ASSERT_FALSE(update.ok()) << c.body;
                EXPECT_EQ(update.error(), c.error) << c.body;
            } else {
                ASSERT_TRUE(update.ok()) << c.body << ": " << update.error();
                ASSERT_TRUE(update->has_value()) << c.body;
                EXPECT_EQ((*update)->version, "1.4.43");
            }
        }
    }
}

}  // namespace
}  // namespace pb::shell::updater
