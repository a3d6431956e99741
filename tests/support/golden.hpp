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

namespace pb::testing {

// `relative` is the file's path below tests/.
inline ::testing::AssertionResult matches_golden(const std::string& relative, const std::string& actual) {
    const std::filesystem::path path = std::filesystem::path(PB_TEST_SOURCE_DIR) / relative;
    if (std::getenv("PB_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << actual;
        if (!out.flush()) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "no golden file " << path << "; run scripts/update-goldens";
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual) return ::testing::AssertionSuccess();
    // The first line that differs, so the failure says where.
    std::istringstream a(expected.str()), b(actual);
    std::string la, lb;
    int line = 1;
    for (; std::getline(a, la) && std::getline(b, lb); ++line)
        if (la != lb) break;
    return ::testing::AssertionFailure()
           << relative << " differs at line " << line << "\n  golden: " << la << "\n  now:    " << lb
           << "\nrun scripts/update-goldens and review the diff";
}

}  // namespace pb::testing
