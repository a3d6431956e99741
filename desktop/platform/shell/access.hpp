#pragma once
// The shell framework's per-origin command permissions: an access table from
// command key to entries (window label globs, origin local or a URL pattern,
// an optional URL scope), the local-page classification and the decision.
//
// URL patterns cover what the program's grants need of the URL Pattern
// standard: a fixed scheme, a fixed host, an optional fixed port and a path
// glob; query and fragment always match. In globs "*" stands for any run of
// characters, "/" included, and "?" for one character.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/shell/url/url.hpp"

namespace pb::shell {

bool glob_match(std::string_view pattern, std::string_view text);

struct UrlPattern {
    std::string scheme;
    std::string host;
    std::optional<std::string> port;  // absent: the scheme's default
    std::string path_glob;
    std::string text;  // as written

    // Reads "scheme://host[:port]/path-glob"; "*" only in the path.
    static Result<UrlPattern> parse(std::string_view text);
    bool matches(const ParsedUrl& url) const;
};

// Which pages count as the program's own (local) pages.
struct LocalOrigins {
    std::string asset_scheme;  // served on the host "localhost"
    std::string frontend_scheme;
    std::string frontend_host;
    std::optional<std::string> frontend_port;

    bool is_local(const ParsedUrl& page) const;
};

struct AccessEntry {
    enum class Origin { Local, Remote };
    Origin origin = Origin::Local;
    std::optional<UrlPattern> pattern;  // for Remote
    std::vector<std::string> windows;   // label globs
    std::vector<std::string> webviews;  // label globs; none in practice
    std::optional<std::size_t> scope;   // counted from 1
};

// Allowed and denied URL globs of one scope.
struct UrlScope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    bool allows(std::string_view url) const;
};

// A page's address with its parse, made once and read by every check of a
// call from that page.
struct PageAddress {
    explicit PageAddress(std::string_view address);
    std::string text;
    std::optional<ParsedUrl> url;  // absent when the text is no URL
};

// The addresses one webview's calls come from (its page and the frames in
// it), each parsed once: a page load starts over with the loaded URL; an
// address not kept is parsed and kept, the oldest forgotten past kKept.
class PageAddresses {
public:
    static constexpr std::size_t kKept = 4;
    std::shared_ptr<const PageAddress> of(std::string_view address);
    void page_loaded(std::string_view url);

private:
    std::vector<std::shared_ptr<const PageAddress>> m_kept;  // newest last
};

class AccessTable {
public:
    LocalOrigins local;
    std::map<std::string, std::vector<AccessEntry>, std::less<>> commands;
    std::map<std::size_t, UrlScope> scopes;

    // The entries that allow the call, or nothing when it is refused.
    std::optional<std::vector<AccessEntry>> check(std::string_view key, std::string_view window,
                                                  std::string_view webview, const PageAddress& page) const;
    std::optional<std::vector<AccessEntry>> check(std::string_view key, std::string_view window,
                                                  std::string_view webview, std::string_view page_url) const {
        return check(key, window, webview, PageAddress(page_url));
    }
    const UrlScope* scope(std::size_t id) const;
};

// "Command {key} not allowed by ACL" and "Command {key} not found".
std::string not_allowed_text(std::string_view key);
std::string not_found_text(std::string_view key);

}  // namespace pb::shell
