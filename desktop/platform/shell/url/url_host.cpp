/*
 * Turns the host part of a URL into its canonical text, or an error. A host in brackets is read as
 * IPv6; other hosts are either opaque, and only escaped, or domains. A domain is percent-decoded,
 * mapped to ASCII and checked for forbidden characters, and when its last label looks like a
 * number it has to be a valid IPv4 address. The addresses are parsed to numbers and printed again,
 * so different spellings of one address give the same text.
 */
#include "platform/shell/url/url_host.hpp"

#include <unicode/uidna.h>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/unicode.hpp"
#include "platform/shell/url/url_encode.hpp"

namespace pb::shell::url {
namespace {

bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
        case 0x00:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// Domains are checked after percent-decoding, so a "%" still present here is a literal one and is
// refused, as are control characters.
bool is_forbidden_domain_code_point(char32_t c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

int hex_digit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Gives at least one part, even for empty text, so callers may use back() without a test. The
// parts are views into the argument.
std::vector<std::string_view> split_on_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto dot = s.find('.');
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos) break;
        s.remove_prefix(dot + 1);
    }
    return parts;
}

// Values above this are out of every IPv4 range; larger numbers saturate
// here so that long digit runs cannot overflow.
constexpr std::uint64_t kIpv4NumberCap = std::uint64_t{1} << 40;

// One dot-separated part of an IPv4 address: decimal, "0x" hex or "0" octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        // A bare "0x" leaves no digits and counts as zero.
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char ch : part) {
        // One digit function serves the three radixes; the comparison with the radix refuses an
        // "8" in octal and an "a" in decimal.
        const int d = hex_digit(static_cast<unsigned char>(ch));
        if (d < 0 || static_cast<unsigned>(d) >= radix) return std::nullopt;
        value = value * radix + static_cast<unsigned>(d);
        // The cap is above 2^32, the largest limit used later, so a saturated number is still
        // refused. It is also low enough that one more multiplication by 16 fits in 64 bits.
        if (value > kIpv4NumberCap) value = kIpv4NumberCap;
    }
    return value;
}

bool ends_in_a_number(std::string_view domain) {
    auto parts = split_on_dots(domain);
    // One trailing dot is ignored, so "1.2.3.4." counts as ending in a number, while empty text
    // and "." do not.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    // Plain digits count even if they are no valid number: "09" is bad octal, but it must lead to
    // an IPv4 error and not be accepted as a name. The second test adds the hexadecimal forms.
    bool all_digits = !last.empty();
    for (const char ch : last) all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(ch));
    return all_digits || parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
    auto parts = split_on_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return Err{"IPv4 address with more than four parts"};
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto n = parse_ipv4_number(part);
        if (!n) return Err{"IPv4 address with a non-numeric part"};
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return Err{"IPv4 address part out of range"};
    // The last number fills all the bytes that the earlier ones leave. With four parts it must be
    // below 2^8, with three below 2^16, and with one below 2^32.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return Err{"IPv4 address out of range"};
    std::uint64_t address = numbers.back();
    // For "192.168.257" the first two numbers go to the top two bytes and 257 fills the lower two,
    // which gives 192.168.1.1.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!out.empty()) out += '.';
        out += std::to_string((address >> shift) & 0xFF);
    }
    return out;
}

Result<std::string> parse_ipv6(std::u32string_view in) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reads past the end give zero, so the checks for a leading colon need no bounds test of their
    // own.
    const auto at = [&](std::size_t i) -> char32_t { return i < in.size() ? in[i] : char32_t{0}; };
    const auto fail = [](const char* why) { return Err{std::string("IPv6 address ") + why}; };

    if (at(p) == ':') {
        if (at(p + 1) != ':') return fail("starts with a single colon");
        p += 2;
        // Skips one piece, which stays zero, and remembers the index after it. The pieces written
        // from there on are moved to the end once the input is read.
        compress = ++piece;
    }
    while (p < in.size()) {
        if (piece == 8) return fail("with too many pieces");
        // The colon after a piece is consumed together with that piece, so a colon here is the
        // second one of a "::".
        if (in[p] == ':') {
            if (compress) return fail("with more than one \"::\"");
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && p < in.size() && hex_digit(in[p]) >= 0) {
            value = value * 0x10 + static_cast<unsigned>(hex_digit(in[p]));
            ++p;
            ++length;
        }
        if (p < in.size() && in[p] == '.') {
            if (length == 0) return fail("with an empty IPv4 part");
            // The digits were read as hexadecimal, but the dot shows that they begin an IPv4
            // address, so they are read again as decimal.
            p -= length;
            // The IPv4 address takes two pieces, so it can start at index 6 at the latest.
            if (piece > 6) return fail("with an IPv4 part too late");
            int numbers_seen = 0;
            while (p < in.size()) {
                std::optional<unsigned> v4;
                if (numbers_seen > 0) {
                    if (in[p] == '.' && numbers_seen < 4)
                        ++p;
                    else
                        return fail("with a bad IPv4 part");
                }
                if (p >= in.size() || !is_ascii_digit(in[p])) return fail("with a bad IPv4 part");
                while (p < in.size() && is_ascii_digit(in[p])) {
                    const unsigned digit = static_cast<unsigned>(in[p] - '0');
                    // The value is unset until the first digit, which tells a single "0" from a
                    // leading zero: "0" passes and "01" fails.
                    if (!v4)
                        v4 = digit;
                    else if (*v4 == 0)
                        return fail("with a leading zero in its IPv4 part");
                    else
                        v4 = *v4 * 10 + digit;
                    if (*v4 > 255) return fail("with an IPv4 part out of range");
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return fail("with too few IPv4 parts");
            break;
        }
        if (p < in.size() && in[p] == ':') {
            ++p;
            // Only a single colon at the end fails here. In "1::" the second colon is still to
            // come and is handled at the top of the loop.
            if (p >= in.size()) return fail("ends with a single colon");
        } else if (p < in.size()) {
            return fail("with an invalid code point");
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces after "::" to the end, last one first so that their order is kept. For
        // "1::2:3" the values at indexes 2 and 3 go to 6 and 7, and the zeros they change places
        // with fill the gap.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail("with too few pieces");
    }

    // The first longest run of two or more zero pieces becomes "::".
    std::optional<std::size_t> run_start;
    // Starting at one leaves a single zero piece written as "0", and the strict comparison below
    // keeps the first of two equally long runs.
    std::size_t best_len = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_len) {
            best_len = j - i;
            run_start = i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        if (run_start && i == *run_start) {
            // The piece before the run has already written one colon, so a second completes the
            // "::"; at the start both are needed. Thus 2001:db8:0:0:1:0:0:1 prints as
            // "[2001:db8::1:0:0:1]".
            out += i == 0 ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        const unsigned v = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned d = (v >> shift) & 0xF;
            // Leading zeros are dropped, but the last digit is written in any case, so a zero
            // piece prints as "0".
            if (d != 0 || started || shift == 0) {
                out += kHex[d];
                started = true;
            }
        }
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

// Keeps case and existing escapes, and escapes control characters and non-ASCII. Empty input gives
// an empty host, not an error.
Result<std::string> parse_opaque_host(std::u32string_view input) {
    std::string out;
    for (const char32_t c : input) {
        if (is_forbidden_host_code_point(c)) return Err{"forbidden code point in host"};
        append_percent_encoded(out, c, EncodeSet::C0Control);
    }
    return out;
}

const UIDNA* uts46() {
    // Immutable once made, so one instance serves every thread; it is never
    // closed, as threads may still parse URLs while the process exits.
    static const UIDNA* const idna = [] {
        // Runs once, on the first call that needs it. A failure is remembered as null too, so
        // later calls do not try again.
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                          UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                      &status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return idna;
}

// Errors of checks the lenient form turns off: hyphen positions
// (CheckHyphens) and label and name lengths (VerifyDnsLength).
constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Tells whether the name can skip ICU. Labels that start with "xn--" in any case are excluded
// although they are ASCII, because their encoded content has to be validated.
bool is_plain_ascii_domain(std::string_view domain) {
    for (const char ch : domain)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    for (const auto label : split_on_dots(domain))
        if (label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') &&
            (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-')
            return false;
    return true;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
    std::string result;
    if (is_plain_ascii_domain(domain)) {
        // UTS #46 maps such a name to itself in lower case.
        result.assign(domain);
        for (char& ch : result)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    } else {
        const UIDNA* idna = uts46();
        if (!idna) return Err{"domain to ASCII unavailable"};
        // Keeps the length and the doubled buffer size below within the 32-bit integers that ICU
        // takes.
        if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) return Err{"domain too long"};
        result.resize(domain.size() * 2 + 64);
        // The first attempt uses a guessed size. When that is too small, ICU reports the length it
        // needs, and the second attempt runs with exactly that; another overflow then counts as a
        // failure.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The status is reset for each attempt, since ICU functions return at once when they
            // are given a failed one.
            UErrorCode status = U_ZERO_ERROR;
            UIDNAInfo info = UIDNA_INFO_INITIALIZER;
            const int32_t n =
                uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                       result.data(), static_cast<int32_t>(result.size()), &info, &status);
            if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
                result.resize(static_cast<std::size_t>(n));
                continue;
            }
            if (U_FAILURE(status)) return Err{"domain to ASCII failed"};
            // ICU reports an invalid name in `info` while the status still says success, so both
            // have to be checked.
            if ((info.errors & ~kIgnoredIdnaErrors) != 0) return Err{"invalid domain name"};
            result.resize(static_cast<std::size_t>(n));
            break;
        }
    }
    // A name can become empty by mapping, for example one made only of soft hyphens, which UTS #46
    // removes.
    if (result.empty()) return Err{"empty domain name"};
    // Covers the result of both branches, so a space or slash that was percent-encoded in the
    // input is caught here.
    for (const char ch : result)
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch)))
            return Err{"forbidden code point in domain name"};
    return result;
}

Result<std::string> parse_host(std::u32string_view input, bool opaque) {
    if (!input.empty() && input.front() == '[') {
        // Both brackets are required and are cut off before the parse, which writes them again.
        // For "[]" the address parser gets empty input and fails for too few pieces.
        if (input.back() != ']' || input.size() < 2) return Err{"unclosed IPv6 address"};
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (opaque) return parse_opaque_host(input);
    // Escapes are decoded before the mapping, so "EX%41MPLE.com" and "example.com" give the same
    // host.
    PB_TRY_ASSIGN(std::string ascii,
                  domain_to_ascii(text::decode_lossy(percent_decode(text::to_utf8(input)))));
    // There is no way back to a domain from here: "1.2.3.4.5" and "example.1" are errors, not
    // names.
    if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
    return ascii;
}

}  // namespace pb::shell::url
