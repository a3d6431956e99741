// Finding the stored snapshot: the file in each group's container, then the
// text under the defaults key in each group's suite, groups in their fixed
// order. The newest "generatedAtMs" wins and the earlier candidate wins a tie;
// nothing else of the snapshot takes part in the choice, and nothing is cached.
//
// Decoding a copy costs several times parsing it, so each candidate is parsed
// once, the choice is made on the times alone, and only the chosen one is
// decoded. A chosen copy that does not decode gives way to the next by the
// same rule, which picks what decoding them all and comparing would.

#include <cstdint>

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

// A candidate whose time reads: only those can decode.
struct Candidate {
    std::string bytes;
    std::string source;
    std::int64_t generatedAtMs = 0;
    bool tried = false;
};

// The document of `bytes` when decode() would parse it at all.
std::optional<json::Document> parseCandidate(std::string_view bytes) {
    // decode() refuses these before parsing.
    if (bytes.empty() || bytes.size() > Snapshot::readLimit) return std::nullopt;
    auto document = json::Document::parse(bytes);
    if (!document.ok()) return std::nullopt;
    return std::move(document).value();
}

std::optional<std::string> readAtMost(const std::filesystem::path& path, std::size_t limit) {
    auto bytes = files::read_file(path, limit);
    if (!bytes.ok()) return std::nullopt;
    return std::move(bytes).value();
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
    // The document of the newest candidate so far is kept, so that the usual
    // case parses nothing twice; the others keep only their text.
    std::optional<json::Document> newest;
    std::size_t newestIndex = 0;
    // A file over the limit is never decoded, so it is not read beyond it.
    auto read = [](const std::filesystem::path& path) { return readAtMost(path, readLimit); };
    forEachCandidate(storage, read, [&](std::string bytes, std::string source) {
        auto document = parseCandidate(bytes);
        if (!document) return false;
        const auto at = snapshot_decode::generatedAtMs(document->root());
        if (!at) return false;
        // Strictly newer wins, so the earlier candidate keeps a tie.
        const bool isNewest = !newest || *at > candidates[newestIndex].generatedAtMs;
        candidates.push_back(Candidate{std::move(bytes), std::move(source), *at});
        if (isNewest) {
            newest = std::move(document);
            newestIndex = candidates.size() - 1;
        }
        return false;
    });
    if (!newest) return std::nullopt;

    auto decoded = snapshot_decode::fromRoot(newest->root());
    newest.reset();
    candidates[newestIndex].tried = true;
    if (decoded) return Loaded{std::move(*decoded), std::move(candidates[newestIndex].source)};
    // The newest copy is broken beyond its time: the rest are tried newest
    // first, the earlier one first on a tie.
    for (;;) {
        Candidate* next = nullptr;
        for (auto& c : candidates) {
            if (!c.tried && (!next || c.generatedAtMs > next->generatedAtMs)) next = &c;
        }
        if (!next) return std::nullopt;
        next->tried = true;
        auto document = parseCandidate(next->bytes);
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
