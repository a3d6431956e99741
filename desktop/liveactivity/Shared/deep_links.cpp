// Links of the program's scheme that the widgets open.
//
// Links built from parts percent-encode every query byte outside the
// unreserved set, so "&", "=", "+" and "#" inside an id can never change the
// query's shape. Stored link texts are parsed as they are; the empty text and
// texts that are no URI reference fall back to the link of their own record.

#include <boost/url/parse.hpp>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_url.hpp"

namespace pb::liveactivity {
namespace links {

// Works on bytes, not characters: each one outside the set becomes "%" and two uppercase hex
// digits, so "a&b" gives "a%26b", a space gives "%20" and a UTF-8 "é" gives "%C3%A9". Pass raw
// values; a second encoding would turn each "%" into "%25".
std::string encodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Plain char may be signed; without the cast a byte of 0x80 or above could shift to a
        // negative number and index kHex out of bounds.
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// The host goes in unencoded, so it has to be a plain literal like those the callers here pass;
// names and values are both encoded. An empty query adds no "?".
WidgetURL build(std::string_view host,
                const std::vector<std::pair<std::string_view, std::string_view>>& query) {
    std::string text(kScheme);
    text += "://";
    text += host;
    for (std::size_t i = 0; i < query.size(); ++i) {
        text += i == 0 ? '?' : '&';
        text += encodeQueryValue(query[i].first);
        text += '=';
        text += encodeQueryValue(query[i].second);
    }
    return WidgetURL{std::move(text)};
}

std::optional<WidgetURL> parse(std::string_view text) {
    // The grammar accepts the empty text as a relative reference, so without this test it would
    // come back as a link and the callers' fallbacks would not run.
    if (text.empty()) return std::nullopt;
    auto parsed = boost::urls::parse_uri_reference(boost::core::string_view(text.data(), text.size()));
    if (!parsed) return std::nullopt;
    // The parse only checks the text: the link keeps it byte for byte, and a relative reference
    // without the scheme passes too.
    return WidgetURL{std::string(text)};
}

WidgetURL taskLink(std::string_view noteId, std::string_view taskId) {
    return build("task", {{"note", noteId}, {"task", taskId}});
}

}  // namespace links

using Snapshot = PlumeboardWidgetSnapshot;

std::optional<WidgetURL> Snapshot::MonthCalendar::dayDeepLink(std::string_view dayKey) {
    return links::build("calendar", {{"view", "calendar"}, {"day", dayKey}});
}

std::optional<WidgetURL> Snapshot::Agenda::dayDeepLink(std::string_view dayKey) {
    return links::build("calendar", {{"view", "timegrid"}, {"day", dayKey}});
}

std::optional<WidgetURL> Snapshot::Agenda::Item::deepLink() const {
    // The reader fills a missing kind with "task", so such an entry still gets a link when both
    // ids are there.
    if (kind == "routine" || !noteId || !taskId || noteId->empty() || taskId->empty()) return std::nullopt;
    return links::taskLink(*noteId, *taskId);
}

std::optional<WidgetURL> Snapshot::TodayNote::itemDeepLink(const Item& item) const {
    return links::taskLink(noteId, item.taskId);
}

WidgetURL Snapshot::TodayNote::noteDeepLink(std::string_view noteId) {
    return links::build("note", {{"id", noteId}});
}

WidgetURL Snapshot::TodayNote::deepLinkURL() const {
    // The reader's default link holds the note id unencoded; an id with a space fails the parse
    // here, and the next line builds the link with the id encoded.
    if (auto url = links::parse(deepLink)) return *url;
    return noteDeepLink(noteId);
}

WidgetURL Snapshot::Dashboard::deepLinkURL() const {
    if (auto url = links::parse(deepLink)) return *url;
    return WidgetURL{std::string(defaultDeepLink)};
}

std::optional<WidgetURL> Snapshot::MonthCalendar::deepLinkURL() const {
    if (auto url = links::parse(deepLink)) return url;
    // The default is parsed as well, so a month key that makes it no valid reference gives no link
    // at all.
    return links::parse(defaultDeepLink(monthKey));
}

std::optional<WidgetURL> Snapshot::deepLinkURL() const {
    if (auto url = links::parse(deepLink)) return url;
    return links::parse("plumeboard://calendar?view=timegrid&day=" + dayKey);
}

}  // namespace pb::liveactivity
