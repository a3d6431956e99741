#pragma once
// WebKit's network and web processes (the web ones under bubblewrap) descend
// from this process and end a little after the program's web context is
// gone, still writing website data under the program's home as they go. A GTK test waits for them to end
// before it removes that home, so nothing is written into a folder being
// removed, nor left behind.

#include <gtest/gtest.h>

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/wait.hpp"

namespace pb::testing {

struct ProcessEntry {
    long pid = 0;
    long parent = 0;
    char state = 0;
    std::string comm;
};

// Every process's id, parent, state and name, read from /proc.
inline std::vector<ProcessEntry> process_table() {
    std::vector<ProcessEntry> table;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        ProcessEntry p;
        const std::string name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), p.pid).ec != std::errc{}) continue;
        // "pid (comm) state ppid ...", where comm may hold spaces and parentheses.
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        p.comm = stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 1));
        if (!(rest >> p.state >> p.parent)) continue;
        table.push_back(std::move(p));
    }
    return table;
}

// The chain of names from `pid`'s parent up to (not including) this
// process, or nothing when `pid` does not descend from this process.
inline std::optional<std::vector<std::string>> ancestors_below_self(const std::vector<ProcessEntry>& table,
                                                                    long pid) {
    const long self = static_cast<long>(::getpid());
    std::map<long, const ProcessEntry*> by_pid;
    for (const auto& p : table) by_pid[p.pid] = &p;
    std::vector<std::string> names;
    for (auto it = by_pid.find(pid); it != by_pid.end() && names.size() < 64;) {
        const long parent = it->second->parent;
        if (parent == self) return names;
        it = by_pid.find(parent);
        if (it != by_pid.end()) names.push_back(it->second->comm);
    }
    return std::nullopt;
}

// The processes descending from this one that still run (one that ended and
// is not yet reaped no longer runs), of the kind whose name starts with
// `kind` (cut to 15 bytes by the kernel: the web content processes are
// "WebKitWebProces"). With WebKit's sandbox a web process is a grandchild,
// under bubblewrap.
inline std::vector<long> web_process_ids(std::string_view kind = "WebKit") {
    const auto table = process_table();
    std::vector<long> found;
    for (const auto& p : table)
        if (p.state != 'Z' && p.comm.starts_with(kind) && ancestors_below_self(table, p.pid))
            found.push_back(p.pid);
    return found;
}

inline int running_web_processes(std::string_view kind = "WebKit") {
    return static_cast<int>(web_process_ids(kind).size());
}

// Waits for the web processes to end, then removes `home` with all in it.
inline void remove_home_after_web_processes(const std::filesystem::path& home) {
    EXPECT_TRUE(wait_until("the web processes to end", [] {
        return running_web_processes() == 0 && running_web_processes("bwrap") == 0;
    }));
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    EXPECT_FALSE(ec) << "cannot remove " << home << ": " << ec.message();
}

}  // namespace pb::testing
