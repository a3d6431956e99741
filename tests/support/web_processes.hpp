#pragma once
// WebKit's network and web processes are this process's children and end a
// little after the program's web context is gone, still writing website data
// under the program's home as they go. A GTK test waits for them to end
// before it removes that home, so nothing is written into a folder being
// removed, nor left behind.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "support/wait.hpp"

namespace pb::testing {

// The children of this process that are WebKit processes still running (a
// child that ended and is not yet reaped is no longer running), of the kind
// whose process name starts with `kind` (cut to 15 bytes by the kernel: the
// web content processes are "WebKitWebProces").
inline int running_web_processes(std::string_view kind = "WebKit") {
    const long self = static_cast<long>(::getpid());
    int running = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        // "pid (comm) state ppid ...", where comm may hold spaces and parentheses.
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string comm = stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        if (!(rest >> state >> parent)) continue;
        if (parent == self && state != 'Z' && comm.starts_with(kind)) ++running;
    }
    return running;
}

// Waits for the web processes to end, then removes `home` with all in it.
inline void remove_home_after_web_processes(const std::filesystem::path& home) {
    EXPECT_TRUE(wait_until("the web processes to end", [] { return running_web_processes() == 0; }));
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    EXPECT_FALSE(ec) << "cannot remove " << home << ": " << ec.message();
}

}  // namespace pb::testing
