// Finding the stored snapshot: the file in each group's container, then the
// text under the defaults key in each group's suite, groups in their fixed
// order. The newest "generatedAtMs" wins and the earlier candidate wins a tie;
// nothing else of the snapshot takes part in the choice, and nothing is cached.
// Each candidate is parsed once and only its "generatedAtMs" read; the rest
// is decoded for the chosen one alone, and when that fails to decode the
// choice is made again among the others.

#include <algorithm>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "core/json/lenient.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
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
        if (visit(std::string_view(*bytes), "file:" + std::string(group))) return;
    }
    for (auto group : Snapshot::appGroupIDs) {
        auto text = storage.defaultsString(group, Snapshot::defaultsKey);
        if (!text) continue;
        if (visit(std::string_view(*text), "defaults:" + std::string(group))) return;
    }
}

std::optional<std::string> readAtMost(const std::filesystem::path& path, std::size_t limit) {
    auto bytes = files::read_file(path, limit);
    if (!bytes.ok()) return std::nullopt;
    return std::move(bytes).value();
}

// The "generatedAtMs" that decode() would give `bytes`, read without decoding
// the rest; none where decode() fails for want of it.
std::optional<std::int64_t> generatedAtMsOf(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > Snapshot::readLimit) return std::nullopt;
    // One parser per thread, sized for the largest candidate once: a fresh
    // parser for each of four large copies costs more than parsing them.
    thread_local simdjson::dom::parser parser;
    if (parser.capacity() < Snapshot::readLimit &&
        parser.allocate(Snapshot::readLimit, json::kMaxDepth) != simdjson::SUCCESS)
        return std::nullopt;
    json::Element root;
    if (parser.parse(bytes.data(), bytes.size(), true).get(root) != simdjson::SUCCESS) return std::nullopt;
    auto object = json::Keyed::of(root);
    if (!object) return std::nullopt;
    auto generatedAtMs = object->require<std::int64_t>("generatedAtMs");
    if (!generatedAtMs.ok()) return std::nullopt;
    return *generatedAtMs;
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
    struct Candidate {
        std::int64_t generatedAtMs;
        std::string bytes;
        std::string source;
    };
    std::vector<Candidate> candidates;
    // A file over the limit is never decoded, so it is not read beyond it.
    auto read = [](const std::filesystem::path& path) { return readAtMost(path, readLimit); };
    forEachCandidate(storage, read, [&](std::string_view bytes, std::string source) {
        if (auto generatedAtMs = generatedAtMsOf(bytes))
            candidates.push_back({*generatedAtMs, std::string(bytes), std::move(source)});
        return false;
    });
    // Newest first; the stable sort keeps the earlier candidate first on a tie.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& l, const Candidate& r) {
        return l.generatedAtMs > r.generatedAtMs;
    });
    for (auto& candidate : candidates) {
        if (auto snapshot = decode(candidate.bytes))
            return Loaded{std::move(*snapshot), std::move(candidate.source)};
    }
    return std::nullopt;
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
