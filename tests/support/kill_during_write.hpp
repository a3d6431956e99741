#pragma once
// Kills a child process with SIGKILL at random moments while it replaces a
// file over and over, and checks after each kill that the file holds one of
// the versions whole. The child alternates between the versions and tells
// the parent through a pipe once each write has returned, so the parent can
// wait until at least one full write is done before it picks a moment.
//
// The parent must not have other threads that the child needs (the child
// only runs `write`, which gets the version's index).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"

namespace pb::testing {

// Lets a random moment of up to `longest` pass, for a kill to land at: it
// picks when to act, it never waits for an outcome.
inline void let_a_random_moment_pass(std::mt19937& random, std::chrono::microseconds longest) {
    std::uniform_int_distribution<long> pick(0, static_cast<long>(longest.count()));
    std::this_thread::sleep_for(std::chrono::microseconds(pick(random)));
}

struct KillOutcome {
    int kills = 0;
    int torn = 0;              // kills after which a file held neither version
    std::string torn_example;  // what the first such check saw
};

// What is wrong with `content` as one of `versions`: none when it is one of
// them whole, else a short description of what was seen.
inline std::optional<std::string> torn(const std::optional<std::string>& content,
                                       const std::vector<std::string>& versions) {
    if (!content) return std::string("<unreadable>");
    for (const auto& v : versions)
        if (*content == v) return std::nullopt;
    return content->size() > 200 ? content->substr(0, 200) + "…" : *content;
}

// `write(i)` writes version i (0 or 1) through the product's own path;
// `check()` tells what a reader finds torn after a kill (none when every file
// it reads holds a version whole).
inline KillOutcome kill_during_writes(int kills, const std::function<void(int)>& write,
                                      const std::function<std::optional<std::string>()>& check,
                                      unsigned seed = 7) {
    KillOutcome outcome;
    std::mt19937 random(seed);
    for (int k = 0; k < kills; ++k) {
        int ready[2];
        if (::pipe(ready) != 0) std::abort();
        const pid_t child = ::fork();
        if (child < 0) std::abort();
        if (child == 0) {
            ::close(ready[0]);
            for (int i = 0;; i = 1 - i) {
                write(i);
                const char byte = 1;
                (void)!::write(ready[1], &byte, 1);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);  // one whole write first
        // A random moment among the writes that follow, to kill at.
        let_a_random_moment_pass(random, std::chrono::microseconds(3000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ++outcome.kills;
        if (auto seen = check()) {
            if (outcome.torn++ == 0) outcome.torn_example = *seen;
        }
    }
    return outcome;
}

// The entries of `dir` whose names contain `part`.
inline std::vector<std::string> entries_containing(const std::filesystem::path& dir,
                                                   const std::string& part) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.find(part) != std::string::npos) found.push_back(name);
    }
    return found;
}

}  // namespace pb::testing
