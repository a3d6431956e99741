#pragma once
// The overlay's settings as the module holds them (PBBlobAppearance), the
// hand-off attention (PBHandoffAttention) and the anchor change reported back
// to the host (PBBlobAnchorDrop).
//
// Every appearance is normalised on construction: the wire's wider
// vocabulary (right and both edges, corner anchors, follow) is decoded and
// then dropped, so the blob always rests on the left edge, in the middle or at
// a dragged height. The decoder is tolerant: each bad member takes its
// default instead of failing the whole appearance.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "macnative/overlay/blob_geometry.hpp"
#include "macnative/overlay/screen_descriptor.hpp"

namespace pb::macnative {

enum class PBBlobEdgeChoice { both, left, right };
enum class PBBlobScreenChoice { any, builtin, external };
enum class PBBlobAnchorChoice {
    edge,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    leftMiddle,
    rightMiddle,
    custom
};

std::string_view rawValue(PBBlobEdgeChoice choice);
std::string_view rawValue(PBBlobScreenChoice choice);
std::string_view rawValue(PBBlobAnchorChoice choice);
std::optional<PBBlobEdgeChoice> edgeChoiceFromRaw(std::string_view raw);
std::optional<PBBlobScreenChoice> screenChoiceFromRaw(std::string_view raw);
std::optional<PBBlobAnchorChoice> anchorChoiceFromRaw(std::string_view raw);

class PBBlobAnchorDrop;

class PBBlobAppearance {
public:
    static constexpr double minimumOpacity = 0.4;
    static constexpr double defaultAnchorY = 0.5;
    static constexpr std::size_t maximumAnchorScreenLength = 64;

    // Stores the normalised values: edge, anchorEdge and follow are ignored,
    // an anchor other than custom becomes left-middle, opacity and anchorY are
    // clamped (NaN gives 1 and 0.5), anchorScreen is trimmed and cut.
    PBBlobAppearance(PBBlobEdgeChoice edge, PBBlobScreenChoice screen, double opacity,
                     PBBlobAnchorChoice anchor, PBBlobEdge anchorEdge, double anchorY,
                     std::optional<std::string> anchorScreen, bool follow);

    // Left edge, any screen, opacity 1, left-middle at 0.5, no screen name.
    static const PBBlobAppearance& defaultAppearance();

    // Tolerant decoding; none only when the text is not a JSON object.
    static std::optional<PBBlobAppearance> decode(std::string_view json);

    PBBlobEdgeChoice edge() const { return m_edge; }
    PBBlobScreenChoice screen() const { return m_screen; }
    double opacity() const { return m_opacity; }
    PBBlobAnchorChoice anchor() const { return m_anchor; }
    PBBlobEdge anchorEdge() const { return m_anchorEdge; }
    double anchorY() const { return m_anchorY; }
    const std::optional<std::string>& anchorScreen() const { return m_anchorScreen; }
    bool follow() const { return m_follow; }

    // After a drag: custom, with the drop's anchorY and anchorScreen where it
    // has them; the drop's other members are not read.
    PBBlobAppearance accepting(const PBBlobAnchorDrop& drop) const;
    PBBlobAppearance withAnchor(PBBlobAnchorChoice anchor) const;

    // Whether the screen choice allows the screen.
    bool allows(const PBNotchScreenDescriptor& screen) const;
    // Where this appearance's anchor puts the blob on the screen, if anywhere.
    std::optional<PBBlobPlacement> fixedPlacement(const PBNotchScreenDescriptor& screen) const;

    // All eight keys, "anchorScreen" only when present.
    std::string encode() const;

    friend bool operator==(const PBBlobAppearance&, const PBBlobAppearance&) = default;

private:
    PBBlobEdgeChoice m_edge;
    PBBlobScreenChoice m_screen;
    double m_opacity;
    PBBlobAnchorChoice m_anchor;
    PBBlobEdge m_anchorEdge;
    double m_anchorY;
    std::optional<std::string> m_anchorScreen;
    bool m_follow;
};

class PBHandoffAttention {
public:
    // Clamps count into 0 ... 999.
    PBHandoffAttention(std::int64_t count, std::optional<std::string> newestId,
                       std::optional<std::string> newestTitle, std::optional<std::string> newestFrom);

    // Count 0, no texts.
    static const PBHandoffAttention& none();

    // "count" is a required integer, the texts optional; any bad member fails
    // the record. The count is kept as sent (the host bounds it).
    static std::optional<PBHandoffAttention> decode(std::string_view json);

    std::int64_t count() const { return m_count; }
    const std::optional<std::string>& newestId() const { return m_newestId; }
    const std::optional<std::string>& newestTitle() const { return m_newestTitle; }
    const std::optional<std::string>& newestFrom() const { return m_newestFrom; }

    // Whether the attention keeps the blob pinned out: a pending hand-off with
    // an id that is not the acknowledged one.
    bool pins(const std::optional<std::string>& acknowledged) const;
    // None below 1, the count up to 99, "99+" from 100.
    std::optional<std::string> badge() const;

    // "count" always, the texts only when present.
    std::string encode() const;

    friend bool operator==(const PBHandoffAttention&, const PBHandoffAttention&) = default;

private:
    struct Unclamped {};
    PBHandoffAttention(Unclamped, std::int64_t count, std::optional<std::string> newestId,
                       std::optional<std::string> newestTitle, std::optional<std::string> newestFrom);

    std::int64_t m_count;
    std::optional<std::string> m_newestId;
    std::optional<std::string> m_newestTitle;
    std::optional<std::string> m_newestFrom;
};

class PBBlobAnchorDrop {
public:
    // A custom anchor after a drag: anchorY clamped into 0 ... 1 (NaN gives
    // 0), anchorScreen stored unchanged.
    PBBlobAnchorDrop(PBBlobEdge anchorEdge, double anchorY, std::optional<std::string> anchorScreen);

    // The factories copy edge, height and screen name from the appearance only
    // when the anchor they report is custom.
    static PBBlobAnchorDrop choosing(PBBlobAnchorChoice anchor, const PBBlobAppearance& from);
    static PBBlobAnchorDrop disabling(const PBBlobAppearance& from);
    static PBBlobAnchorDrop openingSettings(const PBBlobAppearance& from);

    PBBlobAnchorChoice anchor() const { return m_anchor; }
    const std::optional<PBBlobEdge>& anchorEdge() const { return m_anchorEdge; }
    const std::optional<double>& anchorY() const { return m_anchorY; }
    const std::optional<std::string>& anchorScreen() const { return m_anchorScreen; }
    const std::optional<bool>& follow() const { return m_follow; }
    const std::optional<bool>& enabled() const { return m_enabled; }
    const std::optional<bool>& openSettings() const { return m_openSettings; }

    // Compact JSON: "anchor" always, every other member only when present.
    std::string encode() const;

    friend bool operator==(const PBBlobAnchorDrop&, const PBBlobAnchorDrop&) = default;

private:
    PBBlobAnchorDrop(PBBlobAnchorChoice anchor, const PBBlobAppearance& from);

    PBBlobAnchorChoice m_anchor;
    std::optional<PBBlobEdge> m_anchorEdge;
    std::optional<double> m_anchorY;
    std::optional<std::string> m_anchorScreen;
    std::optional<bool> m_follow;
    std::optional<bool> m_enabled;
    std::optional<bool> m_openSettings;
};

}  // namespace pb::macnative
