#pragma once
// Semantic versions (semver.org 2.0.0): strict parsing, canonical printing and
// the release order.
//
// The order compares major, minor, patch and pre-release by the standard's
// rules (a pre-release sorts before its release). Unlike the standard, build
// metadata then breaks ties: none sorts first, and two metadata lists compare
// identifier by identifier the way pre-release identifiers do. So 1.4.42+x is
// newer than 1.4.42, which the release pipeline relies on.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace pb::shell::updater {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;

    // Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" exactly: no leading zeros in
    // numeric parts, no empty identifiers, nothing around it.
    static Result<SemVer> parse(std::string_view text);

    // The canonical text, e.g. "1.4.43-beta.1+build.5".
    std::string to_string() const;

    friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
    friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace pb::shell::updater
