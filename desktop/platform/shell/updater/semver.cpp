/*
 * Turns version text into numbers and identifier lists, prints them back and orders two versions.
 * Parsing cuts the text into core, pre-release and build parts first and validates each part
 * afterwards, so a failure returns an error and no half-filled version. The order relies on what
 * parsing guarantees, such as identifiers that are not empty, and treats an identifier made of
 * digits as a number.
 */
#include "platform/shell/updater/semver.hpp"

#include <algorithm>

namespace pb::shell::updater {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for empty text as well, so the parsing functions test for emptiness before they rely on it.
bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
    if (part.empty() || !all_digits(part))
        return Err{std::string("invalid ") + std::string(what) + " number"};
    if (part.size() > 1 && part[0] == '0')
        return Err{std::string("leading zero in the ") + std::string(what) + " number"};
    std::uint64_t value = 0;
    for (char c : part) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as unsigned arithmetic would wrap silently. With the value at
        // 1844674407370955161 a next digit of 5 still fits and gives UINT64_MAX, while a 6 lowers
        // the bound to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return Err{std::string("the ") + std::string(what) + " number is too large"};
        value = value * 10 + digit;
    }
    return value;
}

// Splits a dot-separated identifier list; numeric pre-release identifiers may
// not have leading zeros, build identifiers may.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view id =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        const char* what = pre_release ? "pre-release" : "build metadata";
        // Catches "a..b" and "a.", and also a bare "-" or "+" with nothing after it, since an
        // empty list text yields one empty identifier.
        if (id.empty()) return Err{std::string("empty ") + what + " identifier"};
        if (!std::all_of(id.begin(), id.end(), is_identifier_char))
            return Err{std::string("invalid character in the ") + what};
        if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id))
            return Err{"leading zero in a numeric pre-release identifier"};
        out.emplace_back(id);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

// Numeric identifiers compare by value; text of any length is fine, since
// comparing the digits without their leading zeros by length and then by
// bytes is the same as comparing the values.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
    // A zero of any length strips to empty text, so "0" and "00" have equal values here.
    const auto strip = [](std::string_view s) {
        const std::size_t nz = s.find_first_not_of('0');
        return nz == std::string_view::npos ? std::string_view{} : s.substr(nz);
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

// A number sorts before a word, so "1" comes before "alpha". Two numbers go by value, which puts
// "2" before "11" although the bytes would say otherwise; two words go by their bytes, upper case
// before lower case.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool an = all_digits(a);
    const bool bn = all_digits(b);
    if (an && bn) {
        const auto c = compare_numeric(a, b);
        // Build metadata may write one value two ways ("01", "1"); fall back to
        // the bytes so the order stays total.
        return c != 0 ? c : a.compare(b) <=> 0;
    }
    if (an) return std::strong_ordering::less;
    if (bn) return std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

// The first differing identifier decides. When one list is the start of the other, the shorter
// sorts first: "beta" comes before "beta.1".
std::strong_ordering compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = compare_identifier(a[i], b[i]);
        if (c != 0) return c;
    }
    return a.size() <=> b.size();
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
    SemVer v;
    std::string_view core = text;
    std::string_view pre;
    std::string_view build;
    bool has_pre = false;
    bool has_build = false;

    // The build part must be cut off before the search for "-", because build identifiers may
    // contain hyphens: "1.0.0+a-b" has the build "a-b" and no pre-release. A second "+" stays in
    // the build text and is refused there as an invalid character.
    if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        has_build = true;
    }
    // Only the first hyphen separates, so "1.0.0-rc-1" has the pre-release "rc-1". The flag
    // remembers a separator with nothing after it, which must fail and not pass for a missing
    // part.
    if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
        pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        has_pre = true;
    }

    const std::size_t d1 = core.find('.');
    const std::size_t d2 = d1 == std::string_view::npos ? d1 : core.find('.', d1 + 1);
    if (d1 == std::string_view::npos || d2 == std::string_view::npos ||
        core.find('.', d2 + 1) != std::string_view::npos)
        return Err{"expected a version of the form MAJOR.MINOR.PATCH"};

    PB_TRY_ASSIGN(v.major, parse_number(core.substr(0, d1), "major"));
    PB_TRY_ASSIGN(v.minor, parse_number(core.substr(d1 + 1, d2 - d1 - 1), "minor"));
    PB_TRY_ASSIGN(v.patch, parse_number(core.substr(d2 + 1), "patch"));
    if (has_pre) {
        PB_TRY_ASSIGN(v.pre_release, parse_identifiers(pre, true));
    }
    if (has_build) {
        PB_TRY_ASSIGN(v.build, parse_identifiers(build, false));
    }
    return v;
}

std::string SemVer::to_string() const {
    std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    // The lead character goes before the first identifier and a dot before each later one, so an
    // empty list adds nothing.
    const auto append = [&out](char lead, const std::vector<std::string>& ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            out += i == 0 ? lead : '.';
            out += ids[i];
        }
    };
    append('-', pre_release);
    append('+', build);
    return out;
}

// The first difference decides, from the major number down to the build metadata. Equality is
// defined through this order, so two versions that differ only in build metadata are not equal.
std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release sorts after all of its pre-releases.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto c = compare_lists(a.pre_release, b.pre_release); c != 0) return c;
    // No build metadata sorts first; compare_lists puts the empty list first.
    return compare_lists(a.build, b.build);
}

}  // namespace pb::shell::updater
