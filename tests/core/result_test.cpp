/*
 * Checks that the try macros hand an error from a nested call to the caller, and that a result
 * held in a variable keeps its error afterwards.
 */
#include "core/result.hpp"

#include <gtest/gtest.h>

namespace {

pb::Result<int> half(int v) {
    if (v % 2 != 0) return pb::Err{"odd"};
    return v / 2;
}

pb::Result<int> quarter(int v) {
    PB_TRY_ASSIGN(int h, half(v));
    PB_TRY_ASSIGN(int q, half(h));
    return q;
}

pb::Status check_even(int v) {
    PB_TRY(half(v));
    return {};
}

TEST(Result, PropagatesTheFirstError) {
    // 8 halves to 4, then 2. 6 halves to 3, so only the second step fails.
    EXPECT_EQ(*quarter(8), 2);
    auto r = quarter(6);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "odd");
    EXPECT_TRUE(check_even(4).ok());
    EXPECT_EQ(check_even(3).error(), "odd");
    EXPECT_EQ(half(3).value_or(-1), -1);
}

TEST(Result, TryLeavesANamedResultItsError) {
    pb::Status failed = pb::Err{"kept"};
    auto forward = [&]() -> pb::Status {
        // The operand is a named variable, so its error must not be moved out.
        PB_TRY(failed);
        return {};
    };
    EXPECT_EQ(forward().error(), "kept");
    EXPECT_EQ(failed.error(), "kept");
}

}  // namespace
