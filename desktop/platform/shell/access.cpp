/*
 * Decides whether a command may be called from a page. The table is looked up by command key, then
 * each entry must match on a label and on the page's origin, either as a local page or through its
 * URL pattern. Pages arrive already parsed, from a small cache that a page load resets. URL scopes
 * are a separate step: the check returns the matching entries, and a scope is fetched by its id
 * and asked about a URL.
 */
#include "platform/shell/access.hpp"

namespace pb::shell {

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point per "*".
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            // Mismatch after a star: let the latest star take one more character and retry. With
            // "a*c" on "abcc" the star first takes nothing, then "b", then "bc", and the match
            // ends at the last "c".
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

Result<UrlPattern> UrlPattern::parse(std::string_view text) {
    UrlPattern out;
    out.text = std::string(text);
    const auto sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0) return Err{"url pattern without scheme: " + out.text};
    out.scheme = std::string(text.substr(0, sep));
    std::string_view rest = text.substr(sep + 3);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // Without a slash the glob is "/", which matches the root path alone.
    out.path_glob = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        out.port = std::string(authority.substr(colon + 1));
        authority = authority.substr(0, colon);
    }
    // The host is compared by equality in matches(), so a star there could not act as a wildcard.
    if (authority.empty() || authority.find('*') != std::string_view::npos)
        return Err{"url pattern without a fixed host: " + out.text};
    out.host = std::string(authority);
    return out;
}

bool UrlPattern::matches(const ParsedUrl& url) const {
    if (url.scheme != scheme || !url.host || *url.host != host) return false;
    // Two absent ports are equal; an absent one differs from any stated port.
    if (url.port != port) return false;
    return glob_match(path_glob, url.path);
}

bool LocalOrigins::is_local(const ParsedUrl& page) const {
    if (!asset_scheme.empty() && page.scheme == asset_scheme && page.host && *page.host == "localhost")
        return true;
    return page.scheme == frontend_scheme && page.host && *page.host == frontend_host &&
           page.port == frontend_port;
}

bool UrlScope::allows(std::string_view url) const {
    // Deny goes first, so a URL matched by both lists is refused; with an empty allow list nothing
    // passes.
    for (const auto& d : deny)
        if (glob_match(d, url)) return false;
    for (const auto& a : allow)
        if (glob_match(a, url)) return true;
    return false;
}

PageAddress::PageAddress(std::string_view address) : text(address) {
    if (auto parsed = parse_url(address); parsed.ok()) url = std::move(*parsed);
}

std::shared_ptr<const PageAddress> PageAddresses::of(std::string_view address) {
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it)
        if ((*it)->text == address) return *it;
    // A hit does not move an entry, so the first one added goes first, even if just used. Callers
    // holding its pointer keep it alive.
    if (m_kept.size() >= kKept) m_kept.erase(m_kept.begin());
    return m_kept.emplace_back(std::make_shared<const PageAddress>(address));
}

void PageAddresses::page_loaded(std::string_view url) {
    m_kept.clear();
    m_kept.push_back(std::make_shared<const PageAddress>(url));
}

std::optional<std::vector<AccessEntry>> AccessTable::check(std::string_view key, std::string_view window,
                                                           std::string_view webview,
                                                           const PageAddress& page_address) const {
    const auto it = commands.find(key);
    if (it == commands.end()) return std::nullopt;
    const std::optional<ParsedUrl>& page = page_address.url;
    const bool local_page = page && local.is_local(*page);

    std::vector<AccessEntry> kept;
    for (const auto& entry : it->second) {
        // One matching glob from either list is enough; an entry with both lists empty never
        // applies.
        bool label_ok = false;
        for (const auto& w : entry.windows) label_ok = label_ok || glob_match(w, window);
        for (const auto& v : entry.webviews) label_ok = label_ok || glob_match(v, webview);
        if (!label_ok) continue;
        // An address that did not parse satisfies neither origin, and a remote entry without a
        // pattern matches no page.
        const bool origin_ok = entry.origin == AccessEntry::Origin::Local
                                   ? local_page
                                   : (page && entry.pattern && entry.pattern->matches(*page));
        if (origin_ok) kept.push_back(entry);
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

const UrlScope* AccessTable::scope(std::size_t id) const {
    const auto it = scopes.find(id);
    // The pointer refers into the map, so it lasts only as long as that scope's element.
    return it == scopes.end() ? nullptr : &it->second;
}

std::string not_allowed_text(std::string_view key) {
    return "Command " + std::string(key) + " not allowed by ACL";
}
std::string not_found_text(std::string_view key) {
    return "Command " + std::string(key) + " not found";
}

}  // namespace pb::shell
