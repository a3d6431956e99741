// The basic URL parser as a state machine over code points, one state per
// case of the URL Standard, in its order. Validation errors that do not end
// parsing are not reported: the shell only needs the resulting URL.

#include "platform/shell/url/url_parser.hpp"

#include <cstddef>

#include "core/unicode.hpp"
#include "platform/shell/url/url_encode.hpp"
#include "platform/shell/url/url_host.hpp"

namespace pb::shell::url {
namespace {

// Turns URL text into a UrlRecord and a UrlRecord back into text. basic_parse cleans the input
// with prepare_input and runs a Parser over it once; the states fill m_url field by field, taking
// missing parts from the base record, and pass control on through m_state and the cursor m_p. Text
// goes into m_url already percent-encoded, so serialize only joins the pieces with their
// delimiters. The scheme has to be stored before the later states run, because slash handling,
// host parsing and query encoding depend on whether it is special.
constexpr char32_t kEof = 0xFFFFFFFF;

// File, FileSlash and FileHost form a separate track for the file scheme, which has no credentials
// or port; it rejoins the others at PathStart or Path. Authority, Host and Port are reached only
// once two slashes were read or a special scheme implies them.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// An empty result never equals a number, so for a scheme not listed here the port state keeps
// whatever port was written.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_ascii_alpha(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
char32_t ascii_lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The encoded forms count as dots too, in either case: "%2E" is a single dot and ".%2e" a double
// one. Otherwise an encoded ".." would stay in the path as an ordinary segment.
bool is_single_dot(std::string_view s) {
    return s == "." || iequals_ascii(s, "%2e");
}
bool is_double_dot(std::string_view s) {
    return s == ".." || iequals_ascii(s, ".%2e") || iequals_ascii(s, "%2e.") || iequals_ascii(s, "%2e%2e");
}

// Accepts both "C:" and "C|"; the path state later rewrites the bar to a colon.
bool is_windows_drive_letter(std::u32string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter must stand alone as a segment: "C|" and "C:/x" match, "C:x" does not, since the third
// code point neither ends the segment nor the path.
bool starts_with_windows_drive_letter(std::u32string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char32_t c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

void shorten_path(UrlRecord& url) {
    auto& path = url.segments;
    if (url.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
}

// The input without leading and trailing C0 controls and spaces, and with
// every tab and newline removed.
std::u32string prepare_input(std::string_view input) {
    // Decoding comes first, so that trimming and filtering work on whole code points rather than
    // bytes.
    const std::u32string all = text::to_utf32(text::decode_lossy(input));
    std::size_t begin = 0, end = all.size();
    while (begin < end && all[begin] <= 0x20) ++begin;
    while (end > begin && all[end - 1] <= 0x20) --end;
    std::u32string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        if (all[i] != '\t' && all[i] != '\n' && all[i] != '\r') out += all[i];
    return out;
}

class Parser {
public:
    Parser(std::u32string input, const UrlRecord* base) : m_in(std::move(input)), m_base(base) {}

    // Drives the states, adding one to m_p after every step. A state that wants its successor to
    // see the same code point therefore does --m_p, and one that skips a code point does ++m_p.
    // Usable once per Parser: the cursor and flags are not reset, and the record is moved out.
    Result<UrlRecord> run() {
        for (;; ++m_p) {
            const char32_t c = at(m_p);
            PB_TRY(step(c));
            // Tested after the step, so the end marker is handed to a state at least once. A state
            // that steps back at the end leaves m_p at size - 1, and the loop goes round again
            // with kEof for the next state. The cast keeps the comparison signed; m_p can be -1
            // here.
            if (m_p >= static_cast<std::ptrdiff_t>(m_in.size())) break;
        }
        return std::move(m_url);
    }

private:
    std::u32string m_in;
    // Not owned; must outlive run(). Null when there is no base.
    const UrlRecord* m_base;
    UrlRecord m_url;
    State m_state = State::SchemeStart;
    // Signed because restarting sets it to -1, as does stepping back from the first position.
    std::ptrdiff_t m_p = 0;
    // Raw code points shared by several states, so a state has to clear it before handing over.
    // The two deliberate handovers are SchemeStart passing on the first letter and FileHost
    // passing on a drive letter.
    std::u32string m_buffer;
    std::string m_segment;  // the path state's buffer, already encoded
    bool m_at_sign_seen = false;
    // While set, a colon belongs to an IPv6 address and does not start the port.
    bool m_inside_brackets = false;
    bool m_password_token_seen = false;

    // Accepts positions outside the input and answers kEof, which lets the states look at m_p + 1
    // without a bounds check.
    char32_t at(std::ptrdiff_t i) const {
        return i >= 0 && i < static_cast<std::ptrdiff_t>(m_in.size()) ? m_in[static_cast<std::size_t>(i)]
                                                                      : kEof;
    }
    std::u32string_view from_pointer() const {
        const auto from = static_cast<std::size_t>(m_p);
        return from < m_in.size() ? std::u32string_view(m_in).substr(from) : std::u32string_view();
    }
    // Reads the scheme stored so far, so it is meaningless until m_url.scheme is set. That is why
    // Relative and File assign the scheme before anything else.
    bool special() const { return is_special_scheme(m_url.scheme); }
    // The code points that end an authority, host or port.
    bool ends_authority(char32_t c) const {
        return c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
    }

    // Handles one code point in the current state. It may change m_state and move m_p; an error
    // returned here ends the parse and discards the record.
    Status step(char32_t c) {
        switch (m_state) {
            case State::SchemeStart:
                if (is_ascii_alpha(c)) {
                    m_buffer += ascii_lower(c);
                    m_state = State::Scheme;
                } else {
                    m_state = State::NoScheme;
                    --m_p;
                }
                return {};

            case State::Scheme:
                if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
                    m_buffer += ascii_lower(c);
                } else if (c == ':') {
                    m_url.scheme = text::to_utf8(m_buffer);
                    m_buffer.clear();
                    if (m_url.scheme == "file") {
                        // File takes over even without slashes or a base, so "file:x" is accepted.
                        m_state = State::File;
                    } else if (special() && m_base && m_base->scheme == m_url.scheme) {
                        // With a base of the same special scheme, "http:x" is a relative
                        // reference; with another base or none, "http:x" names the host x.
                        m_state = State::SpecialRelativeOrAuthority;
                    } else if (special()) {
                        m_state = State::SpecialAuthoritySlashes;
                    } else if (at(m_p + 1) == '/') {
                        m_state = State::PathOrAuthority;
                        // Skips the slash just looked at, so PathOrAuthority starts at the code
                        // point after it: a second slash means an authority, anything else a path.
                        ++m_p;
                    } else {
                        m_url.has_opaque_path = true;
                        m_state = State::OpaquePath;
                    }
                } else {
                    // No scheme after all: start over.
                    m_buffer.clear();
                    // The buffered letters are dropped because the text is read again from the
                    // start: "img/a.png" fails at the slash, and run() raises -1 to 0 for
                    // NoScheme.
                    m_state = State::NoScheme;
                    m_p = -1;
                }
                return {};

            case State::NoScheme:
                if (!m_base || (m_base->has_opaque_path && c != '#'))
                    return Err{"relative URL without a base"};
                // An opaque path has no segments to resolve against, so only a fragment can be
                // added: "#a" on "mailto:x" gives "mailto:x#a". The cursor stays on '#', and the
                // fragment begins after it.
                if (m_base->has_opaque_path) {
                    m_url.scheme = m_base->scheme;
                    m_url.has_opaque_path = true;
                    m_url.opaque_path = m_base->opaque_path;
                    m_url.query = m_base->query;
                    m_url.fragment = "";
                    m_state = State::Fragment;
                } else {
                    m_state = m_base->scheme != "file" ? State::Relative : State::File;
                    --m_p;
                }
                return {};

            case State::SpecialRelativeOrAuthority:
                // Needs both slashes. "http:/x" falls back to Relative, which then reads the slash
                // as a path from the root of the base's host.
                if (c == '/' && at(m_p + 1) == '/') {
                    m_state = State::SpecialAuthorityIgnoreSlashes;
                    ++m_p;
                } else {
                    m_state = State::Relative;
                    --m_p;
                }
                return {};

            case State::PathOrAuthority:
                if (c == '/') {
                    m_state = State::Authority;
                } else {
                    m_state = State::Path;
                    --m_p;
                }
                return {};

            case State::Relative:
                // m_base is set on both ways into this state: NoScheme rejects a null base and
                // Scheme tests it.
                m_url.scheme = m_base->scheme;
                if (c == '/' || (special() && c == '\\')) {
                    m_state = State::RelativeSlash;
                } else {
                    // Starts from the base and drops what the reference replaces. At the end of
                    // input nothing more happens, so an empty reference gives the base without its
                    // fragment; "#f" keeps path and query, "?q" keeps the path.
                    m_url.username = m_base->username;
                    m_url.password = m_base->password;
                    m_url.host = m_base->host;
                    m_url.port = m_base->port;
                    m_url.segments = m_base->segments;
                    m_url.query = m_base->query;
                    if (c == '?') {
                        m_url.query = "";
                        m_state = State::Query;
                    } else if (c == '#') {
                        m_url.fragment = "";
                        m_state = State::Fragment;
                    } else if (c != kEof) {
                        // A new path drops the base's query and its last segment: "c" on "/a/b"
                        // leaves {a}, and the path state then appends c, giving "/a/c".
                        m_url.query.reset();
                        shorten_path(m_url);
                        m_state = State::Path;
                        --m_p;
                    }
                }
                return {};

            case State::RelativeSlash:
                if (special() && (c == '/' || c == '\\')) {
                    m_state = State::SpecialAuthorityIgnoreSlashes;
                } else if (c == '/') {
                    m_state = State::Authority;
                } else {
                    // A single slash keeps the base's host but none of its path or query.
                    m_url.username = m_base->username;
                    m_url.password = m_base->password;
                    m_url.host = m_base->host;
                    m_url.port = m_base->port;
                    m_state = State::Path;
                    --m_p;
                }
                return {};

            case State::SpecialAuthoritySlashes:
                m_state = State::SpecialAuthorityIgnoreSlashes;
                // The slashes are optional: with "//" both are consumed, otherwise the code point
                // is read again, so "http:h" still yields the host h.
                if (c == '/' && at(m_p + 1) == '/')
                    ++m_p;
                else
                    --m_p;
                return {};

            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    m_state = State::Authority;
                    --m_p;
                }
                return {};

            case State::Authority:
                if (c == '@') {
                    // The previous '@' turned out to be part of the credentials, so it is put back
                    // encoded. In "a@b@h" the username is "a" after the first '@' and "a%40b"
                    // after the second.
                    if (m_at_sign_seen) m_buffer.insert(0, U"%40");
                    m_at_sign_seen = true;
                    for (const char32_t b : m_buffer) {
                        // The first colon splits username from password. The flag outlives this
                        // '@', so later colons are encoded into the password instead of splitting
                        // again.
                        if (b == ':' && !m_password_token_seen) {
                            m_password_token_seen = true;
                            continue;
                        }
                        append_percent_encoded(m_password_token_seen ? m_url.password : m_url.username, b,
                                               EncodeSet::Userinfo);
                    }
                    m_buffer.clear();
                } else if (ends_authority(c)) {
                    if (m_at_sign_seen && m_buffer.empty()) return Err{"credentials without a host"};
                    m_p -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
                    m_buffer.clear();
                    m_state = State::Host;
                } else {
                    m_buffer += c;
                }
                return {};

            case State::Host:
                if (c == ':' && !m_inside_brackets) {
                    // Applies to every scheme: a port needs a host before it. Without a port, only
                    // special schemes insist on a non-empty host, as in the branch below.
                    if (m_buffer.empty()) return Err{"missing host"};
                    PB_TRY_ASSIGN(m_url.host, parse_host(m_buffer, !special()));
                    m_buffer.clear();
                    m_state = State::Port;
                } else if (ends_authority(c)) {
                    --m_p;
                    if (special() && m_buffer.empty()) return Err{"missing host"};
                    PB_TRY_ASSIGN(m_url.host, parse_host(m_buffer, !special()));
                    m_buffer.clear();
                    m_state = State::PathStart;
                } else {
                    // Brackets stay in the buffer, since parse_host needs them to recognise an
                    // IPv6 address.
                    if (c == '[') m_inside_brackets = true;
                    if (c == ']') m_inside_brackets = false;
                    m_buffer += c;
                }
                return {};

            case State::Port:
                if (is_ascii_digit(c)) {
                    m_buffer += c;
                } else if (ends_authority(c)) {
                    if (!m_buffer.empty()) {
                        std::uint32_t port = 0;
                        for (const char32_t d : m_buffer) {
                            port = port * 10 + (d - '0');
                            // Checked per digit, so port is at most 65535 before the next
                            // multiplication and a long run of digits cannot overflow. Leading
                            // zeros are harmless: "0080" gives 80.
                            if (port > 65535) return Err{"port out of range"};
                        }
                        const auto value = static_cast<std::uint16_t>(port);
                        if (default_port(m_url.scheme) == value)
                            m_url.port.reset();
                        else
                            m_url.port = value;
                        m_buffer.clear();
                    }
                    m_state = State::PathStart;
                    --m_p;
                } else {
                    return Err{"invalid port"};
                }
                return {};

            case State::File:
                m_url.scheme = "file";
                m_url.host = "";
                if (c == '/' || c == '\\') {
                    m_state = State::FileSlash;
                } else if (m_base && m_base->scheme == "file") {
                    m_url.host = m_base->host;
                    m_url.segments = m_base->segments;
                    m_url.query = m_base->query;
                    if (c == '?') {
                        m_url.query = "";
                        m_state = State::Query;
                    } else if (c == '#') {
                        m_url.fragment = "";
                        m_state = State::Fragment;
                    } else if (c != kEof) {
                        m_url.query.reset();
                        if (!starts_with_windows_drive_letter(from_pointer()))
                            shorten_path(m_url);
                        else
                            m_url.segments.clear();
                        m_state = State::Path;
                        --m_p;
                    }
                } else {
                    m_state = State::Path;
                    --m_p;
                }
                return {};

            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    m_state = State::FileHost;
                } else {
                    if (m_base && m_base->scheme == "file") {
                        m_url.host = m_base->host;
                        if (!starts_with_windows_drive_letter(from_pointer()) && !m_base->segments.empty() &&
                            is_normalized_windows_drive_letter(m_base->segments[0]))
                            m_url.segments.push_back(m_base->segments[0]);
                    }
                    m_state = State::Path;
                    --m_p;
                }
                return {};

            case State::FileHost:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --m_p;
                    if (is_windows_drive_letter(m_buffer)) {
                        // The buffer stays: it is the path's first segment.
                        m_state = State::Path;
                    } else if (m_buffer.empty()) {
                        m_url.host = "";
                        m_state = State::PathStart;
                    } else {
                        PB_TRY_ASSIGN(std::string host, parse_host(m_buffer, !special()));
                        if (host == "localhost") host.clear();
                        m_url.host = std::move(host);
                        m_buffer.clear();
                        m_state = State::PathStart;
                    }
                } else {
                    m_buffer += c;
                }
                return {};

            case State::PathStart:
                if (special()) {
                    m_state = State::Path;
                    if (c != '/' && c != '\\') --m_p;
                } else if (c == '?') {
                    m_url.query = "";
                    m_state = State::Query;
                } else if (c == '#') {
                    m_url.fragment = "";
                    m_state = State::Fragment;
                } else if (c != kEof) {
                    m_state = State::Path;
                    if (c != '/') --m_p;
                }
                return {};

            case State::Path:
                if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
                    // A Windows drive letter left by the file host state is
                    // still in the code point buffer.
                    if (!m_buffer.empty()) {
                        for (const char32_t b : m_buffer)
                            append_percent_encoded(m_segment, b, EncodeSet::Path);
                        m_buffer.clear();
                    }
                    const bool slash = c == '/' || (special() && c == '\\');
                    // When ".." or "." ends the path, an empty segment is added to keep the
                    // trailing slash: "/a/b/.." becomes {a, ""}, or "/a/". Followed by a slash,
                    // none is added here, because the next segment is still to come.
                    if (is_double_dot(m_segment)) {
                        shorten_path(m_url);
                        if (!slash) m_url.segments.emplace_back();
                    } else if (is_single_dot(m_segment) && !slash) {
                        m_url.segments.emplace_back();
                    } else if (!is_single_dot(m_segment)) {
                        // Only the first segment of a file path can be a drive; "C|" further down
                        // stays an ordinary name. shorten_path recognises just the colon form, so
                        // the rewrite has to happen before the segment is stored.
                        if (m_url.scheme == "file" && m_url.segments.empty() &&
                            is_windows_drive_letter(m_segment))
                            m_segment[1] = ':';
                        m_url.segments.push_back(m_segment);
                    }
                    m_segment.clear();
                    if (c == '?') {
                        m_url.query = "";
                        m_state = State::Query;
                    } else if (c == '#') {
                        m_url.fragment = "";
                        m_state = State::Fragment;
                    }
                } else {
                    append_percent_encoded(m_segment, c, EncodeSet::Path);
                }
                return {};

            case State::OpaquePath:
                if (c == '?' || c == '#') {
                    // Spaces before a query or fragment would not survive a
                    // second parse of the serialised URL.
                    while (!m_url.opaque_path.empty() && m_url.opaque_path.back() == ' ')
                        m_url.opaque_path.pop_back();
                    if (c == '?') {
                        m_url.query = "";
                        m_state = State::Query;
                    } else {
                        m_url.fragment = "";
                        m_state = State::Fragment;
                    }
                } else if (c != kEof) {
                    // No splitting and no dot handling here: slashes and ".." go into the opaque
                    // path as ordinary text.
                    append_percent_encoded(m_url.opaque_path, c, EncodeSet::C0Control);
                }
                return {};

            case State::Query:
                if (c == '#' || c == kEof) {
                    // The set depends on the scheme, which is final by now. Dereferencing
                    // m_url.query relies on each transition into Query having set it to "" first;
                    // a new transition must do the same.
                    const EncodeSet set = special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
                    for (const char32_t b : m_buffer) append_percent_encoded(*m_url.query, b, set);
                    m_buffer.clear();
                    if (c == '#') {
                        m_url.fragment = "";
                        m_state = State::Fragment;
                    }
                } else {
                    m_buffer += c;
                }
                return {};

            case State::Fragment:
                // As with the query, the state that switches here must have set the fragment to
                // "". A lone "#" therefore leaves an empty fragment, distinct from none.
                if (c != kEof) append_percent_encoded(*m_url.fragment, c, EncodeSet::Fragment);
                return {};
        }
        return {};
    }
};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// The base is only read during this call; the parts taken from it are copied into the new record.
Result<UrlRecord> basic_parse(std::string_view input, const UrlRecord* base) {
    return Parser(prepare_input(input), base).run();
}

// Each segment gets a slash in front, so {a, ""} gives "/a/" and an empty list gives an empty
// string.
std::string serialize_path(const UrlRecord& url) {
    if (url.has_opaque_path) return url.opaque_path;
    std::string out;
    for (const auto& segment : url.segments) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string serialize(const UrlRecord& url) {
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        // A password without a username is still written, as ":pw@".
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) out += ":" + url.password;
            out += '@';
        }
        out += *url.host;
        if (url.port) out += ":" + std::to_string(*url.port);
    }
    // Without "/." a path starting with an empty segment would read as a
    // host the next time the URL is parsed.
    if (!url.host && !url.has_opaque_path && url.segments.size() > 1 && url.segments[0].empty()) out += "/.";
    out += serialize_path(url);
    if (url.query) out += "?" + *url.query;
    if (url.fragment) out += "#" + *url.fragment;
    return out;
}

}  // namespace pb::shell::url
