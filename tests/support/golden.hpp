#pragma once
// Golden files: a text the test makes, compared with the reviewed file under
// tests/. scripts/update-goldens rewrites them (PB_UPDATE_GOLDEN set): review
// the diff before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/files.hpp"

namespace pb::testing {

// Whether this run rewrites the golden files instead of comparing them.
inline bool updating_goldens() {
    return std::getenv("PB_UPDATE_GOLDEN") != nullptr;
}

// `relative` is the file's path below tests/.
inline ::testing::AssertionResult matches_golden(const std::string& relative, const std::string& actual) {
    const std::filesystem::path path = std::filesystem::path(PB_TEST_SOURCE_DIR) / relative;
    if (updating_goldens()) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << actual;
        if (!out.flush()) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    const auto expected = read_file(path);
    if (!expected)
        return ::testing::AssertionFailure() << "no golden file " << path << "; run scripts/update-goldens";
    if (*expected == actual) return ::testing::AssertionSuccess();
    // The first line that differs, so the failure says where; a text that
    // ends first shows its end there.
    std::istringstream a(*expected), b(actual);
    std::string la, lb;
    int line = 1;
    for (;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(a, la));
        const bool more_b = static_cast<bool>(std::getline(b, lb));
        if (!more_a) la = "(the end)";
        if (!more_b) lb = "(the end)";
        if (!more_a || !more_b || la != lb) break;
    }
    return ::testing::AssertionFailure()
           << relative << " differs at line " << line << "\n  golden: " << la << "\n  now:    " << lb
           << "\nrun scripts/update-goldens and review the diff";
}

}  // namespace pb::testing
