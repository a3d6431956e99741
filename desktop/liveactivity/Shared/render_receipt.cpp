// The render receipt: which widget asked for a timeline, when, and whether a
// snapshot loaded. One file serves all widgets; a request of the same kind
// within a minute of the last receipt writes nothing. Every failure only costs
// that receipt.

#include <cmath>

#include "core/files.hpp"
#include "core/json/checked.hpp"
#include "core/json/document.hpp"
#include "core/json/lenient.hpp"
#include "core/json/writer.hpp"
#include "core/numbers.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_storage.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

// A JSON number's integer value, cut toward zero and held in int64. A number
// beyond the double range (read as an infinity) is not one.
std::optional<std::int64_t> numberAsInteger(const json::Element& e) {
    switch (e.type()) {
        case json::ElementType::INT64:
            return json::get<std::int64_t>(e);
        case json::ElementType::UINT64:
            return INT64_MAX;
        case json::ElementType::DOUBLE: {
            const auto d = json::get<double>(e);
            if (!d || !std::isfinite(*d)) return std::nullopt;
            return num::saturating_trunc<std::int64_t>(*d);
        }
        default:
            return std::nullopt;
    }
}

// The receipt read as a dictionary would be: a repeated key gives its last
// value.
std::optional<Snapshot::RenderReceipt> readReceipt(const std::filesystem::path& path) {
    auto bytes = files::read_file(path);
    if (!bytes.ok()) return std::nullopt;
    auto document = json::Document::parse(*bytes);
    if (!document.ok()) return std::nullopt;
    auto object = json::Keyed::of(document->root());
    if (!object) return std::nullopt;
    auto kind = object->find("kind");
    std::optional<std::string> kindText = kind ? json::scalar<std::string>(*kind) : std::nullopt;
    auto at = object->find("at");
    std::optional<std::int64_t> atMs = at ? numberAsInteger(*at) : std::nullopt;
    if (!kindText || !atMs) return std::nullopt;
    auto loaded = object->find("loaded");
    return Snapshot::RenderReceipt{std::move(*kindText), *atMs,
                                   loaded && json::scalar<bool>(*loaded).value_or(false)};
}

}  // namespace

std::optional<Snapshot::RenderReceipt> Snapshot::loadRenderReceipt(const WidgetStorage& storage) {
    for (auto group : appGroupIDs) {
        auto dir = storage.containerDirectory(group);
        if (!dir) continue;
        if (auto receipt = readReceipt(*dir / renderReceiptFileName)) return receipt;
    }
    return std::nullopt;
}

bool Snapshot::shouldWriteRenderReceipt(std::string_view kind, double now, double minimumInterval,
                                        const std::optional<RenderReceipt>& previous) {
    if (!previous || previous->kind != kind) return true;
    double elapsed = now - static_cast<double>(previous->atMs) / 1000.0;
    if (elapsed < 0) return true;  // the clock went back
    return elapsed >= minimumInterval;
}

void Snapshot::noteRender(std::string_view kind, bool loaded, double now, const WidgetStorage& storage) {
    if (!shouldWriteRenderReceipt(kind, now, renderReceiptInterval, loadRenderReceipt(storage))) return;
    json::Writer writer;
    writer.begin_object()
        .key("kind")
        .string(kind)
        .key("at")
        .integer(num::saturating_trunc<std::int64_t>(now * 1000.0))
        .key("loaded")
        .boolean(loaded)
        .end_object();
    const std::string& bytes = writer.str();
    for (auto group : appGroupIDs) {
        if (auto dir = storage.containerDirectory(group))
            (void)files::replace_atomically(*dir / renderReceiptFileName, bytes, {.folder_not_a_link = true});
    }
}

}  // namespace pb::liveactivity
