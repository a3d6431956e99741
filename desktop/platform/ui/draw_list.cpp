/*
 * Builds a shifted copy of a draw list, leaving the input and the order of its commands as they
 * were.
 */
#include "platform/ui/draw_list.hpp"

#include <type_traits>
#include <utility>

namespace pb::ui {

DrawList translated(const DrawList& list, double dx, double dy) {
    DrawList out;
    out.reserve(list.size());
    auto move = [&](Rect r) { return Rect{r.x + dx, r.y + dy, r.width, r.height}; };
    for (const auto& command : list) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                // Starts from a full copy and shifts only absolute positions; a shadow's offset
                // and a rotation's angle are relative and stay. A type without a branch, such as
                // EndGroupCommand, is copied unmoved, so a new command that holds positions needs
                // its own branch.
                T moved = c;
                if constexpr (std::is_same_v<T, FillCommand> || std::is_same_v<T, StrokeCommand>) {
                    moved.path = c.path.translated(dx, dy);
                } else if constexpr (std::is_same_v<T, TextCommand>) {
                    moved.frame = move(c.frame);
                } else if constexpr (std::is_same_v<T, SymbolCommand>) {
                    moved.box = move(c.box);
                } else if constexpr (std::is_same_v<T, BeginGroupCommand>) {
                    moved.bounds = move(c.bounds);
                    if (c.clip) moved.clip = c.clip->translated(dx, dy);
                }
                out.push_back(std::move(moved));
            },
            command);
    }
    return out;
}

}  // namespace pb::ui
