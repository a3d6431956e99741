// Finding the stored snapshot: the file in each group's container, then the
// text under the defaults key in each group's suite, groups in their fixed
// order. The newest "generatedAtMs" wins and the earlier candidate wins a tie;
// nothing else of the snapshot takes part in the choice, and nothing is cached.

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
    std::optional<Loaded> best;
    // A file over the limit is never decoded, so it is not read beyond it.
    auto read = [](const std::filesystem::path& path) { return readAtMost(path, readLimit); };
    forEachCandidate(storage, read, [&](std::string_view bytes, std::string source) {
        auto snapshot = decode(bytes);
        if (snapshot && (!best || snapshot->generatedAtMs > best->snapshot.generatedAtMs))
            best = Loaded{std::move(*snapshot), std::move(source)};
        return false;
    });
    return best;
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
