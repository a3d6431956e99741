// Finding the stored snapshot: the file in each group's container, then the
// text under the defaults key in each group's suite, groups in their fixed
// order. The newest "generatedAtMs" wins and the earlier candidate wins a tie;
// nothing else of the snapshot takes part in the choice, and nothing is cached.
//
// Decoding a copy costs several times parsing it, and parsing one several
// times a quick look at its root, which in turn costs several times reading
// the time where the writer puts it: the choice is made on the times alone,
// each read from the writer's layout (or by a quick look, or a parse, where
// the cheaper reading cannot tell), and only the chosen copy is parsed and
// decoded. A chosen copy that does not parse or
// decode gives way to the next by the same rule, which picks what decoding
// them all and comparing would: a copy that does not parse has no time for
// that reading, and dropping it from the order leaves the others' order as
// it was.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "core/json/lenient.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/snapshot_decode.hpp"
#include "liveactivity/Shared/widget_storage.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

// Visits the candidates in their fixed order. `readFile` decides how much of
// a file is read; `visit` returns true to stop.
template <class ReadFile, class Visit>
void forEachCandidate(const WidgetStorage& storage, ReadFile readFile, Visit visit) {
    for (auto group : Snapshot::appGroupIDs) {
        auto dir = storage.containerDirectory(group);
        if (!dir) continue;
        auto bytes = readFile(*dir / Snapshot::fileName);
        if (!bytes) continue;
        if (visit(std::move(*bytes), "file:" + std::string(group))) return;
    }
    for (auto group : Snapshot::appGroupIDs) {
        auto text = storage.defaultsString(group, Snapshot::defaultsKey);
        if (!text) continue;
        if (visit(std::move(*text), "defaults:" + std::string(group))) return;
    }
}

constexpr std::size_t kPadding = simdjson::SIMDJSON_PADDING;

// A candidate's text as read. A file is read with the parser's padding after
// it (zero bytes), so that it is looked at and parsed where it stands; a
// defaults text comes as the storage gives it.
struct CandidateText {
    std::string bytes;
    std::size_t size = 0;  // of the text; what follows is the padding

    explicit CandidateText(std::string text) : bytes(std::move(text)), size(bytes.size()) {}
    CandidateText(std::string buffer, std::size_t textSize) : bytes(std::move(buffer)), size(textSize) {
        bytes.resize(size + kPadding, '\0');
    }
    std::string_view text() const { return {bytes.data(), size}; }
    json::Padding padding() const {
        return bytes.size() >= size + kPadding ? json::Padding::follows : json::Padding::absent;
    }
};

// The file's bytes when it holds at most `limit` of them, as files::read_file
// with that limit gives them, but read straight into a buffer with room for
// the padding.
std::optional<CandidateText> readPadded(const std::filesystem::path& path, std::size_t limit) {
    auto file = files::open_readable(path);
    if (!file.ok()) return std::nullopt;
    if (file->size() > limit) return std::nullopt;
    // Read to the end rather than trusting the size: the file may grow. A
    // file of the size it reports is read by one read, and the read that
    // finds its end needs no more room.
    std::string buffer;
    buffer.resize(static_cast<std::size_t>(file->size()) + kPadding);
    std::size_t size = 0;
    for (;;) {
        if (size == buffer.size()) buffer.resize(std::min(2 * buffer.size(), limit + 1));
        const ssize_t n = ::read(file->fd(), buffer.data() + size, buffer.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
        if (size > limit) return std::nullopt;
    }
    return CandidateText(std::move(buffer), size);
}

// A candidate whose time reads: only those can decode.
struct Candidate {
    CandidateText text;
    std::string source;
    std::int64_t generatedAtMs = 0;
    bool tried = false;
};

// decode() refuses these before parsing.
bool parsedAtAll(const CandidateText& text) {
    return text.size != 0 && text.size <= Snapshot::readLimit;
}

Result<json::Document> parse(CandidateText text) {
    if (text.padding() == json::Padding::absent) return json::Document::parse(text.text());
    // parse_owned pads within the room the padding leaves: nothing is copied.
    text.bytes.resize(text.size);
    return json::Document::parse_owned(std::move(text.bytes));
}

// The document of the text when decode() would parse it at all.
std::optional<json::Document> parseCandidate(CandidateText text) {
    if (!parsedAtAll(text)) return std::nullopt;
    auto document = parse(std::move(text));
    if (!document.ok()) return std::nullopt;
    return std::move(document).value();
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether `needle` occurs in `text`, found by its byte at `pivot`, chosen to
// be rare in a snapshot: memchr skips the rest far faster than memmem reads.
bool contains(std::string_view text, std::string_view needle, std::size_t pivot) {
    if (text.size() < needle.size()) return false;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin + pivot; p < end;) {
        const void* hit = std::memchr(p, needle[pivot], static_cast<std::size_t>(end - p));
        if (hit == nullptr) return false;
        const char* start = static_cast<const char*>(hit) - pivot;
        if (static_cast<std::size_t>(end - start) >= needle.size() &&
            std::string_view(start, needle.size()) == needle)
            return true;
        p = static_cast<const char*>(hit) + 1;
    }
    return false;
}

// The root's "generatedAtMs" read from the text as the writer lays it out,
// without a look at the whole structure: the member comes before any nested
// value, every key before it is written without escapes, its value is a plain
// integer of at most 18 digits, and nothing after it can spell the key again
// (a later key equal to it needs its letters as they are or a \u escape).
// Exact for text that parses; unsure wherever the layout is otherwise.
json::PeekedInt64 writersTime(std::string_view text) {
    using Outcome = json::PeekedInt64::Outcome;
    constexpr std::string_view kKey = "generatedAtMs";
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isJsonSpace(text[i])) ++i;
    };
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    skipSpace();
    if (!at('{')) return {};
    ++i;
    for (;;) {
        skipSpace();
        if (!at('"')) return {};
        const std::size_t keyEnd = text.find_first_of("\"\\", i + 1);
        if (keyEnd == std::string_view::npos || text[keyEnd] != '"') return {};
        const std::string_view key = text.substr(i + 1, keyEnd - i - 1);
        i = keyEnd + 1;
        skipSpace();
        if (!at(':')) return {};
        ++i;
        skipSpace();
        if (i >= text.size() || text[i] == '{' || text[i] == '[') return {};
        const std::size_t valueStart = i;
        if (text[i] == '"') {
            // A string: to its closing quote, escapes skipped.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            if (i >= text.size()) return {};
            ++i;
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '}' && !isJsonSpace(text[i])) ++i;
        }
        if (key == kKey) {
            const std::string_view value = text.substr(valueStart, i - valueStart);
            const bool negative = !value.empty() && value.front() == '-';
            const std::string_view digits = value.substr(negative ? 1 : 0);
            // "-0" and leading zeros are left to the parser.
            if (digits.empty() || digits.size() > 18 ||
                (digits.front() == '0' && (negative || digits.size() > 1)))
                return {};
            std::int64_t number = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return {};
                number = number * 10 + (c - '0');
            }
            const std::string_view rest = text.substr(i);
            if (contains(rest, kKey, kKey.find('A')) || contains(rest, "\\u", 0)) return {};
            return {Outcome::value, negative ? -number : number};
        }
        skipSpace();
        if (at(',')) {
            ++i;
            continue;
        }
        // The root closes without the key before any nested value.
        if (at('}')) return {Outcome::none};
        return {};
    }
}

// The candidate's "generatedAtMs" as decode() would read it from the
// document it parses; none when it would not parse or has no such time.
std::optional<std::int64_t> candidateTime(const CandidateText& text) {
    if (!parsedAtAll(text)) return std::nullopt;
    auto peeked = writersTime(text.text());
    if (peeked.outcome == json::PeekedInt64::Outcome::unsure)
        peeked = json::peek_root_int64(text.text(), "generatedAtMs", text.padding());
    switch (peeked.outcome) {
        case json::PeekedInt64::Outcome::value:
            return peeked.value;
        case json::PeekedInt64::Outcome::none:
            return std::nullopt;
        case json::PeekedInt64::Outcome::unsure:
            break;
    }
    auto document = json::Document::parse(text.text());
    if (!document.ok()) return std::nullopt;
    return snapshot_decode::generatedAtMs(document->root());
}

}  // namespace

std::vector<std::filesystem::path> Snapshot::containerFileURLs(const WidgetStorage& storage) {
    std::vector<std::filesystem::path> out;
    for (auto group : appGroupIDs) {
        if (auto dir = storage.containerDirectory(group)) out.push_back(*dir / fileName);
    }
    return out;
}

std::optional<std::filesystem::path> Snapshot::containerFileURL(const WidgetStorage& storage) {
    auto urls = containerFileURLs(storage);
    if (urls.empty()) return std::nullopt;
    return urls.front();
}

std::optional<Snapshot::Loaded> Snapshot::loadWithSource(const WidgetStorage& storage) {
    std::vector<Candidate> candidates;
    candidates.reserve(2 * std::size(appGroupIDs));
    // A file over the limit is never decoded, so it is not read beyond it.
    auto read = [](const std::filesystem::path& path) { return readPadded(path, readLimit); };
    // `bytes` is a file's CandidateText or a defaults text.
    forEachCandidate(storage, read, [&](auto bytes, std::string source) {
        CandidateText text(std::move(bytes));
        if (const auto at = candidateTime(text))
            candidates.push_back(Candidate{std::move(text), std::move(source), *at});
        return false;
    });
    // Newest first, the earlier one first on a tie.
    for (;;) {
        Candidate* next = nullptr;
        for (auto& c : candidates) {
            if (!c.tried && (!next || c.generatedAtMs > next->generatedAtMs)) next = &c;
        }
        if (!next) return std::nullopt;
        next->tried = true;
        auto document = parseCandidate(std::move(next->text));
        if (!document) continue;
        if (auto snapshot = snapshot_decode::fromRoot(document->root()))
            return Loaded{std::move(*snapshot), std::move(next->source)};
    }
}

std::optional<Snapshot> Snapshot::load(const WidgetStorage& storage) {
    auto loaded = loadWithSource(storage);
    if (!loaded) return std::nullopt;
    return std::move(loaded->snapshot);
}

std::optional<std::string> Snapshot::storedLocaleTag(const WidgetStorage& storage) {
    std::optional<std::string> tag;
    // A candidate that does not decode may still name its locale, whatever its
    // size, so files are read whole here.
    auto read = [](const std::filesystem::path& path) -> std::optional<std::string> {
        auto bytes = files::read_file(path);
        if (!bytes.ok()) return std::nullopt;
        return std::move(bytes).value();
    };
    forEachCandidate(storage, read, [&](std::string_view bytes, const std::string&) {
        if (auto snapshot = decode(bytes)) {
            tag = snapshot->locale;
            return true;
        }
        // Read as a dictionary would be: a repeated key gives its last value,
        // as in the decoded snapshot.
        auto document = json::Document::parse(bytes);
        if (!document.ok()) return false;
        auto object = json::Keyed::of(document->root());
        std::optional<json::Element> locale = object ? object->find("locale") : std::nullopt;
        std::optional<std::string> text = locale ? json::scalar<std::string>(*locale) : std::nullopt;
        if (!text) return false;
        tag = std::move(text);
        return true;
    });
    return tag;
}

}  // namespace pb::liveactivity
