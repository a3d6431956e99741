#pragma once
// The snapshot reader on a document already parsed, for the loader: it
// parses every candidate once, chooses by generatedAtMs, and decodes only
// the one chosen.

#include <cstdint>
#include <optional>

#include "core/json/document.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"

namespace pb::liveactivity::snapshot_decode {

// The root's "generatedAtMs" read as the full reader reads it; none when
// it does not read, so that the root cannot decode either.
std::optional<std::int64_t> generatedAtMs(const json::Element& root);

// The snapshot the root holds, as PlumeboardWidgetSnapshot::fromJSON reads
// it from the text the root was parsed from.
std::optional<PlumeboardWidgetSnapshot> fromRoot(const json::Element& root);

}  // namespace pb::liveactivity::snapshot_decode
