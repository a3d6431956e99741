// The URL parser against the web platform tests' URL data (testdata/,
// see its README): every case of urltestdata.json and toascii.json, with a
// short list of cases that this machine's ICU decides otherwise.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/json/document.hpp"
#include "platform/shell/url/url.hpp"
#include "support/files.hpp"

namespace pb::shell {
namespace {

std::string read_data(const char* name) {
    return pb::testing::file_text(std::string(PB_TEST_SOURCE_DIR) + "/platform/shell/url/testdata/" + name);
}

// A member that is absent, null or of another type gives nullopt, so callers cannot tell these
// apart. The error is tested first because value_unsafe needs a value to be there.
std::optional<std::string> string_member(const json::Element& e, const char* key) {
    auto v = e[key];
    if (v.error() || !v.value_unsafe().is_string()) return std::nullopt;
    return std::string(v.value_unsafe().get_string().value_unsafe());
}

// Only a literal true counts; a missing member means that the case must parse.
bool is_failure_case(const json::Element& e) {
    auto v = e["failure"];
    return !v.error() && v.value_unsafe().is_bool() && v.value_unsafe().get_bool().value_unsafe();
}

// Cases keyed by input (and base for urltestdata.json) where this machine's
// ICU 72 (UTS #46 for Unicode 15.0) gives another answer than the data
// expects, each with its reason.
using CaseKey = std::pair<std::string, std::string>;
// Empty, so each URL case has to pass. A case without a base is keyed with an empty base.
const std::map<CaseKey, std::string>& url_exceptions() {
    static const std::map<CaseKey, std::string> table = {};
    return table;
}
const std::map<std::string, std::string>& toascii_exceptions() {
    static const std::map<std::string, std::string> table = {
        {"1.\u064A",
         "ICU 72 holds every label of a name with a right-to-left label to the Bidi Rule, and the "
         "digit-only label \"1\" fails its first condition; the data, from a later UTS #46, expects "
         "1.xn--mhb"},
    };
    return table;
}

std::string describe(const std::string& input, const std::optional<std::string>& base) {
    return "input <" + input + "> base <" + (base ? *base : "null") + ">";
}

// The data's "host" includes the port while "hostname" does not: host x.example with port 8443
// gives "x.example:8443". A default port such as 443 for https is dropped by the parser and so
// does not appear.
std::string host_of(const ParsedUrl& u) {
    if (!u.host) return "";
    return u.port ? *u.host + ":" + *u.port : *u.host;
}
// An empty query or fragment gives "" just like a missing one, as the URL API's search and hash
// do; "a=1" with '?' gives "?a=1".
std::string with_prefix(char prefix, const std::optional<std::string>& part) {
    return part && !part->empty() ? std::string(1, prefix) + *part : "";
}

struct Outcome {
    std::string mismatch;  // empty when the case passes
};

// Parses the input, alone or against its base, and gathers each difference into one text, so a
// failing case shows all its wrong parts at once.
Outcome check_url_case(const json::Element& e) {
    const std::string input = *string_member(e, "input");
    const auto base = string_member(e, "base");
    // Starts as an error and stays one when the base itself does not parse, so such a case counts
    // as a failure to parse.
    Result<ParsedUrl> got = Err{"no base"};
    if (!base) {
        got = parse_url(input);
    } else if (auto b = parse_url(*base); b.ok()) {
        got = resolve_url(*b, input);
    }
    // Failure cases end here, and so does an unexpected error on the next line; only then may the
    // result be read.
    if (is_failure_case(e)) return {got.ok() ? "parsed as <" + got->serialized + "> but must fail" : ""};
    if (!got.ok()) return {"failed: " + got.error()};
    const ParsedUrl& u = *got;
    const std::pair<const char*, std::string> parts[] = {
        {"href", u.serialized},
        {"protocol", u.scheme + ":"},
        {"username", u.username},
        {"password", u.password},
        {"host", host_of(u)},
        {"hostname", u.host.value_or("")},
        {"port", u.port.value_or("")},
        {"pathname", u.path},
        {"search", with_prefix('?', u.query)},
        {"hash", with_prefix('#', u.fragment)},
    };
    std::string mismatch;
    // Only members that the case has as strings are compared, so a case may leave some parts out.
    for (const auto& [name, value] : parts) {
        const auto want = string_member(e, name);
        if (want && *want != value) mismatch += std::string(name) + " <" + value + "> want <" + *want + "> ";
    }
    // What the shell hands on is parsed again by whoever receives it.
    auto again = parse_url(u.serialized);
    if (!again.ok() || again->serialized != u.serialized)
        mismatch += "href does not parse to itself: " + (again.ok() ? again->serialized : again.error());
    return {mismatch};
}

TEST(UrlConformance, WebPlatformUrlTestData) {
    auto doc = json::Document::parse_owned(read_data("urltestdata.json"));
    ASSERT_TRUE(doc.ok()) << doc.error();
    ASSERT_TRUE(doc->root().is_array());
    std::size_t cases = 0;
    std::set<CaseKey> excepted_seen;
    const json::Array entries = doc->root().get_array().value_unsafe();
    for (auto e : entries) {
        // The data mixes plain strings, used as comments, with the case objects.
        if (!e.is_object()) continue;  // comments
        ++cases;
        const std::string input = *string_member(e, "input");
        const auto base = string_member(e, "base");
        const CaseKey key{input, base.value_or("")};
        const Outcome out = check_url_case(e);
        // A listed case must still fail. Once it passes, the test fails too, so that an outdated
        // entry gets removed from the table.
        if (url_exceptions().count(key)) {
            excepted_seen.insert(key);
            EXPECT_FALSE(out.mismatch.empty())
                << describe(input, base) << ": listed as an exception but passes";
            continue;
        }
        EXPECT_TRUE(out.mismatch.empty()) << describe(input, base) << ": " << out.mismatch;
    }
    // Keys are gathered in a set, so an input that the data repeats counts once. A smaller set
    // means that a table entry matched nothing.
    EXPECT_EQ(excepted_seen.size(), url_exceptions().size()) << "an exception names no case of the data";
    // A floor on the count, so that a cut or nearly empty data file cannot pass by having few
    // cases to check.
    EXPECT_GT(cases, 800u);
}

TEST(UrlConformance, WebPlatformToAsciiData) {
    auto doc = json::Document::parse_owned(read_data("toascii.json"));
    ASSERT_TRUE(doc.ok()) << doc.error();
    ASSERT_TRUE(doc->root().is_array());
    std::size_t cases = 0, excepted = 0;
    const json::Array entries = doc->root().get_array().value_unsafe();
    for (auto e : entries) {
        if (!e.is_object()) continue;
        ++cases;
        const std::string input = *string_member(e, "input");
        const auto want = string_member(e, "output");  // absent (null): a failure
        // The name is tested as the host of a whole URL. The added "/x" must come back as the
        // path, which shows that the input did not spill over into other parts.
        auto got = parse_url("https://" + input + "/x");
        std::string mismatch;
        // At most one of these three conditions holds, as each needs a different mix of expected
        // output and parse result. An expected failure that does fail leaves the mismatch empty.
        if (!want && got.ok()) mismatch = "parsed with host <" + got->host.value_or("") + "> but must fail";
        if (want && !got.ok()) mismatch = "failed: " + got.error();
        if (want && got.ok() && (got->host != *want || got->path != "/x"))
            mismatch = "host <" + got->host.value_or("") + "> path <" + got->path + "> want <" + *want + ">";
        // Handled as in the test above: a listed input has to mismatch.
        if (toascii_exceptions().count(input)) {
            ++excepted;
            EXPECT_FALSE(mismatch.empty()) << "<" << input << ">: listed as an exception but passes";
            continue;
        }
        EXPECT_TRUE(mismatch.empty()) << "<" << input << ">: " << mismatch;
    }
    // Here each match is counted, not each distinct input, so the data must hold each listed name
    // exactly once.
    EXPECT_EQ(excepted, toascii_exceptions().size());
    EXPECT_GT(cases, 40u);
}

}  // namespace
}  // namespace pb::shell
