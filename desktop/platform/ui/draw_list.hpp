#pragma once
// The flat list of draw commands that layout produces and the painter plays.
// Coordinates are absolute points; groups nest (every BeginGroup has its
// EndGroup) and carry what applies to a whole subtree: opacity, a clip, a
// drop shadow, a rotation.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/color.hpp"
#include "platform/ui/shape.hpp"
#include "platform/ui/text_measurer.hpp"

namespace pb::ui {

struct FillCommand {
    Path path;
    Rgba color;
};

struct StrokeCommand {
    Path path;
    Rgba color;
    StrokeStyle style;
};

struct TextCommand {
    Rect frame;
    TextRun run;
    std::optional<double> max_width;  // the width the text was laid out in
    int max_lines = 0;                // 0: unlimited
    Rgba color;
    Rgba strikethrough_color;
};

struct SymbolCommand {
    std::string name;
    Rect box;  // the glyph's square area, before the symbol's aspect
    Rgba color;
    FontWeight weight = FontWeight::regular;
    double font_size = 13;
};

struct ShadowSpec {
    Rgba color;
    double radius = 0;
    double x = 0;
    double y = 0;
};

struct BeginGroupCommand {
    Rect bounds;  // the subtree's frame
    double opacity = 1;
    std::optional<ShadowSpec> shadow;
    std::optional<Path> clip;
    std::optional<Angle> rotation;  // about the centre of `bounds`
};

struct EndGroupCommand {};

using DrawCommand =
    std::variant<FillCommand, StrokeCommand, TextCommand, SymbolCommand, BeginGroupCommand, EndGroupCommand>;

using DrawList = std::vector<DrawCommand>;

// One line per command, for tests that diff the list.
std::string describe(const DrawList& list);

// The same commands moved by (dx, dy).
DrawList translated(const DrawList& list, double dx, double dy);

}  // namespace pb::ui
