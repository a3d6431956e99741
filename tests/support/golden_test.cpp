/*
 * Checks the verdict and failure text of matches_golden by feeding it altered copies of a real
 * golden file, cut and spliced at the ends of its first two lines.
 */
#include "support/golden.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.hpp"

namespace pb::testing {
namespace {

// A difference names the first line that differs, with both texts' line
// there, a text that ends first included.
TEST(Golden, ADifferenceNamesItsFirstLineInBothTexts) {
    // In an updating run matches_golden writes instead of comparing, so the altered texts below
    // would overwrite the real golden file.
    if (updating_goldens()) GTEST_SKIP() << "this run rewrites golden files";
    const std::string relative = "platform/ui/golden/summary.dump";
    const std::string golden = file_text(std::string(PB_TEST_SOURCE_DIR) + "/" + relative);
    // Offset just past the nth newline: for "ab\ncd\n", line_end(1) is 3 and line_end(2) is 6, so
    // a line's own text stops one before it.
    const auto line_end = [&](int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) at = golden.find('\n', at) + 1;
        return at;
    };
    const std::string first = golden.substr(0, line_end(1) - 1);
    const std::string second = golden.substr(line_end(1), line_end(2) - line_end(1) - 1);
    // Also stops here when the golden file cannot be opened, since file_text then gives an empty
    // string.
    ASSERT_FALSE(second.empty());
    struct Case {
        std::string actual;
        std::string message;  // "" for a match
    };
    // The appended line's case leaves out the line number, which depends on the golden file's
    // length.
    const std::vector<Case> cases = {
        {golden, ""},
        {golden.substr(0, line_end(1)), "differs at line 2\n  golden: " + second + "\n  now:    (the end)"},
        {golden.substr(0, line_end(1)) + "changed\n" + golden.substr(line_end(2)),
         "differs at line 2\n  golden: " + second + "\n  now:    changed"},
        {golden + "more\n", "golden: (the end)\n  now:    more"},
        {"other\n", "differs at line 1\n  golden: " + first + "\n  now:    other"},
    };
    for (const auto& c : cases) {
        const auto result = matches_golden(relative, c.actual);
        EXPECT_EQ(static_cast<bool>(result), c.message.empty()) << c.actual.size();
        if (!c.message.empty()) {
            EXPECT_NE(std::string(result.message()).find(c.message), std::string::npos) << result.message();
        }
    }
    const auto missing = matches_golden("platform/ui/golden/no-such.dump", "x");
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("no golden file"), std::string::npos);
}

}  // namespace
}  // namespace pb::testing
