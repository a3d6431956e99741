/*
 * Builds one draw list that mixes groups, shapes, text and a symbol, shifts it with translated,
 * and checks the result command by command before shifting it back and comparing the two
 * descriptions.
 */
#include "platform/ui/draw_list.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "platform/ui/dump.hpp"
#include "platform/ui/test_printers.hpp"

namespace pb::ui {
namespace {

// Every command moves by the offset where it has a place; what has none
// (an end, a shadow's offset, a rotation's angle) stays.
TEST(DrawListTranslated, MovesEveryCommandsPlaceAndNothingElse) {
    const Path box = Shape::rounded_rectangle(4).path({10, 20, 30, 40});
    BeginGroupCommand group;
    group.bounds = {10, 20, 30, 40};
    group.opacity = 0.5;
    group.shadow = ShadowSpec{{0, 0, 0, 0.2}, 6, 1, 2};
    group.clip = box;
    group.rotation = Angle::degrees(90);
    TextCommand text;
    text.frame = {1, 2, 3, 4};
    text.run.text = "가나";
    SymbolCommand symbol;
    symbol.name = "checkmark";
    symbol.box = {5, 6, 7, 8};
    const DrawList list{group,
                        FillCommand{box, {1, 0, 0, 1}},
                        StrokeCommand{box, {0, 1, 0, 1}, {}},
                        text,
                        symbol,
                        EndGroupCommand{}};

    // The offsets differ in size and sign, so a swapped or dropped axis shows: origin {10, 20}
    // becomes {110, -30} while the size stays 30 by 40.
    const DrawList moved = translated(list, 100, -50);
    // Stops the test on a mismatch, since the indexing below would run past a shorter list.
    ASSERT_EQ(moved.size(), list.size());
    // std::get throws if another kind of command sits at this index, so the order is checked too.
    const auto& g = std::get<BeginGroupCommand>(moved[0]);
    EXPECT_EQ(g.bounds, (Rect{110, -30, 30, 40}));
    EXPECT_EQ(g.clip->bounds(), (Rect{110, -30, 30, 40}));
    EXPECT_EQ(g.opacity, 0.5);
    EXPECT_EQ(g.shadow->x, 1);
    EXPECT_EQ(g.shadow->y, 2);
    EXPECT_EQ(g.rotation->radians, group.rotation->radians);
    EXPECT_EQ(std::get<FillCommand>(moved[1]).path.bounds(), (Rect{110, -30, 30, 40}));
    EXPECT_EQ(std::get<StrokeCommand>(moved[2]).path.bounds(), (Rect{110, -30, 30, 40}));
    EXPECT_EQ(std::get<TextCommand>(moved[3]).frame, (Rect{101, -48, 3, 4}));
    EXPECT_EQ(std::get<TextCommand>(moved[3]).run.text, "가나");
    EXPECT_EQ(std::get<SymbolCommand>(moved[4]).box, (Rect{105, -44, 7, 8}));
    EXPECT_TRUE(std::holds_alternative<EndGroupCommand>(moved[5]));
    // Whole-number offsets cancel exactly, so the texts can be compared without a tolerance.
    EXPECT_EQ(describe(translated(moved, -100, 50)), describe(list));
}

}  // namespace
}  // namespace pb::ui
