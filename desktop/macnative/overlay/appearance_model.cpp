/*
 * Holds the overlay's placement settings, the handoff count and the changes sent back by the
 * user's choices, and converts them to and from JSON. An appearance is immutable in use: decoding,
 * accepting a drop and choosing an anchor each build a new one through the same normalising
 * constructor, so its limits hold however it was made. A drop starts from an appearance or from a
 * measured position and encodes only the fields it carries. Appearance texts are read field by
 * field with defaults, while attention texts are accepted or rejected whole.
 */
#include "macnative/overlay/appearance_model.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/json/document.hpp"
#include "core/json/lenient.hpp"
#include "core/json/writer.hpp"
#include "core/unicode.hpp"
#include "macnative/overlay/raw_values.hpp"

namespace pb::macnative {

namespace {

// The strings in this and the next two tables are both what encode() writes and what reading
// matches, so a changed spelling turns existing texts into unknown values.
constexpr detail::RawValues<PBBlobEdgeChoice, 3> kEdgeChoices{{
    {PBBlobEdgeChoice::both, "both"},
    {PBBlobEdgeChoice::left, "left"},
    {PBBlobEdgeChoice::right, "right"},
}};

constexpr detail::RawValues<PBBlobScreenChoice, 3> kScreenChoices{{
    {PBBlobScreenChoice::any, "any"},
    {PBBlobScreenChoice::builtin, "builtin"},
    {PBBlobScreenChoice::external, "external"},
}};

constexpr detail::RawValues<PBBlobAnchorChoice, 8> kAnchorChoices{{
    {PBBlobAnchorChoice::edge, "edge"},
    {PBBlobAnchorChoice::topLeft, "top-left"},
    {PBBlobAnchorChoice::topRight, "top-right"},
    {PBBlobAnchorChoice::bottomLeft, "bottom-left"},
    {PBBlobAnchorChoice::bottomRight, "bottom-right"},
    {PBBlobAnchorChoice::leftMiddle, "left-middle"},
    {PBBlobAnchorChoice::rightMiddle, "right-middle"},
    {PBBlobAnchorChoice::custom, "custom"},
}};

double normaliseOpacity(double opacity) {
    // NaN is tested first because std::clamp would pass it through: each of its comparisons with
    // NaN is false. An opacity of 5 becomes 1, and one below the minimum becomes the minimum.
    if (std::isnan(opacity)) return 1;
    return std::clamp(opacity, PBBlobAppearance::minimumOpacity, 1.0);
}

double normaliseAnchorY(double anchorY) {
    // NaN falls back to the default height here, whereas the constructor of a drop turns it into
    // 0.
    if (std::isnan(anchorY)) return PBBlobAppearance::defaultAnchorY;
    return std::clamp(anchorY, 0.0, 1.0);
}

// Trimmed of white space and line breaks, then cut to 64 user-perceived
// characters with no second trim; empty gives none.
std::optional<std::string> normaliseAnchorScreen(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const std::string_view trimmed = text::trim_whitespace_and_newlines(*name);
    if (trimmed.empty()) return std::nullopt;
    return text::cut_graphemes(trimmed, PBBlobAppearance::maximumAnchorScreenLength);
}

// The keyed view of the text's top-level object; none when the text is not
// JSON or not an object. `holder` keeps the document alive for the view.
std::optional<json::Keyed> parseObject(std::string_view text, std::optional<json::Document>& holder) {
    auto parsed = json::Document::parse(text);
    if (!parsed.ok()) return std::nullopt;
    holder.emplace(std::move(parsed).value());
    return json::Keyed::of(holder->root());
}

}  // namespace

std::string_view rawValue(PBBlobEdgeChoice choice) {
    return detail::rawOf(kEdgeChoices, choice);
}
std::string_view rawValue(PBBlobScreenChoice choice) {
    return detail::rawOf(kScreenChoices, choice);
}
std::string_view rawValue(PBBlobAnchorChoice choice) {
    return detail::rawOf(kAnchorChoices, choice);
}

std::optional<PBBlobEdgeChoice> edgeChoiceFromRaw(std::string_view raw) {
    return detail::fromRaw(kEdgeChoices, raw);
}
std::optional<PBBlobScreenChoice> screenChoiceFromRaw(std::string_view raw) {
    return detail::fromRaw(kScreenChoices, raw);
}
std::optional<PBBlobAnchorChoice> anchorChoiceFromRaw(std::string_view raw) {
    return detail::fromRaw(kAnchorChoices, raw);
}

// ---- PBBlobAppearance ----

PBBlobAppearance::PBBlobAppearance(PBBlobEdgeChoice /*edge*/, PBBlobScreenChoice screen, double opacity,
                                   PBBlobAnchorChoice anchor, PBBlobEdge /*anchorEdge*/, double anchorY,
                                   std::optional<std::string> anchorScreen, bool /*follow*/)
    : m_edge(PBBlobEdgeChoice::left),
      m_screen(screen),
      m_opacity(normaliseOpacity(opacity)),
      m_anchor(anchor == PBBlobAnchorChoice::custom ? PBBlobAnchorChoice::custom
                                                    : PBBlobAnchorChoice::leftMiddle),
      m_anchorEdge(PBBlobEdge::left),
      m_anchorY(normaliseAnchorY(anchorY)),
      m_anchorScreen(normaliseAnchorScreen(anchorScreen)),
      m_follow(false) {}

// Built once on first use. Decoding an empty object leads to the same values, since its missing
// anchor also normalises to leftMiddle.
const PBBlobAppearance& PBBlobAppearance::defaultAppearance() {
    static const PBBlobAppearance appearance(PBBlobEdgeChoice::left, PBBlobScreenChoice::any, 1,
                                             PBBlobAnchorChoice::leftMiddle, PBBlobEdge::left, defaultAnchorY,
                                             std::nullopt, false);
    return appearance;
}

std::optional<PBBlobAppearance> PBBlobAppearance::decode(std::string_view json) {
    // Declared before the view that points into it, so that the document is destroyed after the
    // view.
    std::optional<json::Document> doc;
    const auto object = parseObject(json, doc);
    if (!object) return std::nullopt;

    // "edge", "anchorEdge" and "follow" are read and ignored: normalisation
    // fixes them whatever they hold.
    PBBlobScreenChoice screen = PBBlobScreenChoice::any;
    // A missing field and an unknown name both end as the default, so {"screen":"tv","opacity":5}
    // still decodes, to any and 1. Only a text that is not a JSON object gives none.
    if (const auto raw = object->try_if_present<std::string>("screen"))
        screen = screenChoiceFromRaw(*raw).value_or(PBBlobScreenChoice::any);

    const double opacity = object->try_if_present<double>("opacity").value_or(1.0);

    // The constructor keeps custom and turns every other anchor into leftMiddle. A missing anchor,
    // an unknown one and "top-right" therefore all come out as leftMiddle.
    PBBlobAnchorChoice anchor = PBBlobAnchorChoice::edge;
    if (const auto raw = object->try_if_present<std::string>("anchor"))
        anchor = anchorChoiceFromRaw(*raw).value_or(PBBlobAnchorChoice::edge);

    const double anchorY = object->try_if_present<double>("anchorY").value_or(defaultAnchorY);
    const auto anchorScreen = object->try_if_present<std::string>("anchorScreen");

    return PBBlobAppearance(PBBlobEdgeChoice::left, screen, opacity, anchor, PBBlobEdge::left, anchorY,
                            anchorScreen, false);
}

// The result is custom whichever anchor the drop names, and the drop's edge is not taken over. A
// height or screen that the drop lacks keeps its present value. The drop stores its screen name as
// given; trimming and cutting happen here, through the constructor.
PBBlobAppearance PBBlobAppearance::accepting(const PBBlobAnchorDrop& drop) const {
    return PBBlobAppearance(m_edge, m_screen, m_opacity, PBBlobAnchorChoice::custom, m_anchorEdge,
                            drop.anchorY().value_or(m_anchorY),
                            drop.anchorScreen() ? drop.anchorScreen() : m_anchorScreen, m_follow);
}

// Height and screen are kept even when the anchor becomes leftMiddle, so a later switch to custom
// finds the former place again.
PBBlobAppearance PBBlobAppearance::withAnchor(PBBlobAnchorChoice anchor) const {
    return PBBlobAppearance(m_edge, m_screen, m_opacity, anchor, m_anchorEdge, m_anchorY, m_anchorScreen,
                            m_follow);
}

std::string PBBlobAppearance::encode() const {
    json::Writer w;
    w.begin_object();
    w.key("edge").string(rawValue(m_edge));
    w.key("screen").string(rawValue(m_screen));
    // The constructor has already removed NaN and clamped opacity and anchorY, so both can be
    // written as JSON numbers.
    w.key("opacity").number(m_opacity);
    w.key("anchor").string(rawValue(m_anchor));
    w.key("anchorEdge").string(rawValue(m_anchorEdge));
    w.key("anchorY").number(m_anchorY);
    // Without a screen name the key is left out rather than written as null.
    if (m_anchorScreen) w.key("anchorScreen").string(*m_anchorScreen);
    w.key("follow").boolean(m_follow);
    w.end_object();
    return std::move(w).take();
}

// ---- PBHandoffAttention ----

PBHandoffAttention::PBHandoffAttention(std::int64_t count, std::optional<std::string> newestId,
                                       std::optional<std::string> newestTitle,
                                       std::optional<std::string> newestFrom)
    : PBHandoffAttention(Unclamped{}, std::clamp<std::int64_t>(count, 0, 999), std::move(newestId),
                         std::move(newestTitle), std::move(newestFrom)) {}

// Lets decode() keep the count exactly as it was sent: 1500 stays 1500 and -3 stays -3, where the
// public constructor would give 999 and 0. Methods that use the count must therefore cope with
// values outside 0...999.
PBHandoffAttention::PBHandoffAttention(Unclamped, std::int64_t count, std::optional<std::string> newestId,
                                       std::optional<std::string> newestTitle,
                                       std::optional<std::string> newestFrom)
    : m_count(count),
      m_newestId(std::move(newestId)),
      m_newestTitle(std::move(newestTitle)),
      m_newestFrom(std::move(newestFrom)) {}

// A count of 0 without an identifier yields neither a badge nor a pin.
const PBHandoffAttention& PBHandoffAttention::none() {
    static const PBHandoffAttention attention(0, std::nullopt, std::nullopt, std::nullopt);
    return attention;
}

std::optional<PBHandoffAttention> PBHandoffAttention::decode(std::string_view json) {
    std::optional<json::Document> doc;
    const auto object = parseObject(json, doc);
    if (!object) return std::nullopt;

    auto count = object->require<std::int64_t>("count");
    auto newestId = object->if_present<std::string>("newestId");
    auto newestTitle = object->if_present<std::string>("newestTitle");
    auto newestFrom = object->if_present<std::string>("newestFrom");
    // One field that fails to read rejects the whole text, so a count is never shown beside a
    // partly read identifier, title or sender.
    if (!count.ok() || !newestId.ok() || !newestTitle.ok() || !newestFrom.ok()) return std::nullopt;

    return PBHandoffAttention(Unclamped{}, *count, std::move(newestId).value(),
                              std::move(newestTitle).value(), std::move(newestFrom).value());
}

// True while there is something to show whose newest identifier is not the acknowledged one. With
// newestId "b", an acknowledged "a" or none pins, and "b" does not. Without an identifier nothing
// pins, because it could never be acknowledged.
bool PBHandoffAttention::pins(const std::optional<std::string>& acknowledged) const {
    if (m_count <= 0 || !m_newestId) return false;
    return !acknowledged || *acknowledged != *m_newestId;
}

// 0 and negative decoded counts give none, 7 gives "7", 99 gives "99", and everything from 100 up
// gives "99+".
std::optional<std::string> PBHandoffAttention::badge() const {
    if (m_count < 1) return std::nullopt;
    if (m_count >= 100) return std::string("99+");
    return std::to_string(m_count);
}

std::string PBHandoffAttention::encode() const {
    json::Writer w;
    w.begin_object();
    w.key("count").integer(m_count);
    if (m_newestId) w.key("newestId").string(*m_newestId);
    if (m_newestTitle) w.key("newestTitle").string(*m_newestTitle);
    if (m_newestFrom) w.key("newestFrom").string(*m_newestFrom);
    w.end_object();
    return std::move(w).take();
}

// ---- PBBlobAnchorDrop ----

PBBlobAnchorDrop::PBBlobAnchorDrop(PBBlobEdge anchorEdge, double anchorY,
                                   std::optional<std::string> anchorScreen)
    : m_anchor(PBBlobAnchorChoice::custom),
      m_anchorEdge(anchorEdge),
      m_anchorY(std::isnan(anchorY) ? 0.0 : std::clamp(anchorY, 0.0, 1.0)),
      m_anchorScreen(std::move(anchorScreen)) {}

PBBlobAnchorDrop::PBBlobAnchorDrop(PBBlobAnchorChoice anchor, const PBBlobAppearance& from)
    : m_anchor(anchor) {
    // Only a custom anchor needs a position, so edge, height and screen are copied from the
    // appearance in that case alone; for other anchors they keep their initial values.
    if (anchor == PBBlobAnchorChoice::custom) {
        m_anchorEdge = from.anchorEdge();
        m_anchorY = from.anchorY();
        m_anchorScreen = from.anchorScreen();
    }
}

PBBlobAnchorDrop PBBlobAnchorDrop::choosing(PBBlobAnchorChoice anchor, const PBBlobAppearance& from) {
    return PBBlobAnchorDrop(anchor, from);
}

PBBlobAnchorDrop PBBlobAnchorDrop::disabling(const PBBlobAppearance& from) {
    // The current anchor travels with the switch-off, together with its position if it is custom,
    // so the text still names the place in use.
    PBBlobAnchorDrop drop(from.anchor(), from);
    drop.m_enabled = false;
    return drop;
}

PBBlobAnchorDrop PBBlobAnchorDrop::openingSettings(const PBBlobAppearance& from) {
    // As with disabling, the present anchor is repeated unchanged; only the openSettings flag is
    // new.
    PBBlobAnchorDrop drop(from.anchor(), from);
    drop.m_openSettings = true;
    return drop;
}

// The tests ask whether a field is set, not whether it is true, so the false stored by disabling()
// is written as "enabled":false. A field that was never set has no key, which lets a reader tell
// "unchanged" from "off".
std::string PBBlobAnchorDrop::encode() const {
    json::Writer w;
    w.begin_object();
    w.key("anchor").string(rawValue(m_anchor));
    if (m_anchorEdge) w.key("anchorEdge").string(rawValue(*m_anchorEdge));
    if (m_anchorY) w.key("anchorY").number(*m_anchorY);
    if (m_anchorScreen) w.key("anchorScreen").string(*m_anchorScreen);
    if (m_follow) w.key("follow").boolean(*m_follow);
    if (m_enabled) w.key("enabled").boolean(*m_enabled);
    if (m_openSettings) w.key("openSettings").boolean(*m_openSettings);
    w.end_object();
    return std::move(w).take();
}

}  // namespace pb::macnative
