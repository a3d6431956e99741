#pragma once
// The compositor's own pointer under tests/support/sway_session: a virtual
// pointer device on sway's seat, driven through the session's helper.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.hpp"

namespace pb::testing::sway {

// Inside the sway session, with its pointer device.
inline bool here() {
    return std::getenv("SWAYSOCK") != nullptr && std::getenv("PB_POINTER_SOCKET") != nullptr &&
           std::getenv("PB_WL_POINTER_EXE") != nullptr;
}

// One command of the pointer device; done once sway has taken it.
inline void pointer(std::vector<std::string> args) {
    args.insert(args.begin(), std::getenv("PB_POINTER_SOCKET"));
    const auto out = run_child({std::getenv("PB_WL_POINTER_EXE"), std::move(args)});
    EXPECT_TRUE(out.exit.ok()) << out.err;
}

}  // namespace pb::testing::sway
