/*
 * Runs real shells and `cat` through Child and run_child, and checks what arrives on their pipes,
 * how they end and what the helper reports. Tests that act on a running program hold a Child and
 * use its wait_for calls to know that a line has come. Complete output is compared only after
 * finish() or run_child(), since both join the reader thread first. The scripts lean on shell and
 * /proc behaviour, so the tests need a Linux system.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace pb::testing {
namespace {

using namespace std::chrono_literals;

TEST(Child, TalksLineByLineAndTellsItsExit) {
    ::setenv("PB_CHILD_TEST_INHERITED", "from the test", 1);
    ::setenv("PB_CHILD_TEST_UNSET", "present", 1);
    // After `-c` and its script, "sh" becomes $0 and "arg" becomes $1. `${NAME-unset}` prints
    // "unset" only for a name that is absent, so an empty value would not pass for a removed one.
    Child child(
        {"/bin/sh",
         {"-c",
          R"(echo "$1 $GIVEN $PB_CHILD_TEST_INHERITED ${PB_CHILD_TEST_UNSET-unset}"; echo to-err >&2;)"
          R"( read line; echo "got $line"; printf 'no newline'; exit 3)",
          "sh", "arg"},
         {{"GIVEN", "given"}, {"PB_CHILD_TEST_UNSET", std::nullopt}}});
    ASSERT_TRUE(child.started()) << child.error();
    EXPECT_EQ(child.wait_for_line("arg given from the test unset"), "arg given from the test unset");
    EXPECT_TRUE(child.wait_for_err([](const std::string& l) { return l == "to-err"; }));
    EXPECT_TRUE(child.send("hello"));
    EXPECT_EQ(child.wait_for([](const std::string& l) { return l.starts_with("got "); }), "got hello");
    const Exit exit = child.finish();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 3);
    EXPECT_FALSE(exit.ok());
    EXPECT_EQ(exit.describe(), "exit 3");
    // The last text came without a newline; it becomes a line only when the reader meets the
    // stream's end.
    EXPECT_EQ(child.lines(),
              (std::vector<std::string>{"arg given from the test unset", "got hello", "no newline"}));
    EXPECT_EQ(child.err(), "to-err\n");
    ::unsetenv("PB_CHILD_TEST_INHERITED");
    ::unsetenv("PB_CHILD_TEST_UNSET");
}

TEST(Child, StartsFromOnlyTheGivenEnvironmentInTheGivenFolder) {
    TempDir dir;
    const Output out =
        run_child({"/bin/sh", {"-c", "pwd; env | sort"}, {{"ONLY", "this"}}, false, dir.path()});
    EXPECT_TRUE(out.exit.ok()) << out.err;
    ASSERT_GE(out.lines.size(), 2u) << out.out;
    EXPECT_EQ(out.lines[0], dir.path().string());
    // The shell adds its own PWD and the like, but nothing of the test's.
    EXPECT_NE(out.out.find("ONLY=this\n"), std::string::npos) << out.out;
    EXPECT_EQ(out.out.find("LSAN_OPTIONS"), std::string::npos) << out.out;
}

TEST(Child, GivesInputAndReadsTheWholeOutput) {
    std::string input;
    // About 209 kB, more than a default Linux pipe holds (64 KiB), so `cat` would block on its
    // output, and write() on its input, if the reader thread did not drain the output meanwhile.
    for (int i = 0; i < 20'000; ++i) input += "line " + std::to_string(i) + "\n";
    const Output out = run_child({"cat", {}}, input);
    EXPECT_TRUE(out.exit.ok()) << out.exit.describe();
    EXPECT_EQ(out.out, input);
    EXPECT_EQ(out.lines.size(), 20'000u);
}

TEST(Child, AWaitEndsWithTheStreamOrTheDeadline) {
    Child ended({"/bin/sh", {"-c", "echo one"}});
    EXPECT_FALSE(ended.wait_for_line("two", 10s)) << "the output ended without it";
    EXPECT_EQ(ended.finish().code, 0);

    // With its input open and empty, `cat` neither writes nor ends, so only the deadline can end
    // this wait. finish() then closes the input, and `cat` exits with 0.
    Child silent({"cat", {}});
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(silent.wait_for_line("anything", 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_FALSE(silent.exited());
    EXPECT_TRUE(silent.finish().ok());
}

// A shell without job control gives a background command /dev/null as input; going through
// descriptor 3 keeps `cat` on the test's pipe, so it stays alive until killed.
TEST(Child, AChildPastItsDeadlineIsKilledWithWhatItStarted) {
    // The shell starts a second program that holds the output open.
    Child child({"/bin/sh", {"-c", "exec 3<&0; cat <&3 & echo $!; wait"}});
    const auto pid_line = child.wait_for([](const std::string&) { return true; });
    ASSERT_TRUE(pid_line);
    // wait() leaves the input open; finish() would close it and let `cat` end by itself.
    const Exit exit = child.wait(200ms);
    EXPECT_TRUE(exit.killed);
    EXPECT_FALSE(exit.exited);
    EXPECT_EQ(exit.signal, SIGKILL);
    EXPECT_EQ(exit.describe(), "killed at its deadline");
    // The third field of stat is the state. A killed process stays as "Z" until its new parent
    // reaps it, then the file is gone and the read fails; either counts as ended.
    const std::string stat = "/proc/" + *pid_line + "/stat";
    EXPECT_TRUE(wait_until("the second program's end", [&] {
        std::ifstream in(stat);
        std::string pid, name, state;
        in >> pid >> name >> state;
        return !in || state == "Z";
    }));
}

// The descriptors given land on 3, 4, … in their order, whatever numbers
// they have in the test (here each other's), and no other reaches the child.
TEST(Child, GetsTheGivenDescriptorsFromThreeOnAndNoOther) {
    int first[2], second[2], kept[2];
    ASSERT_EQ(::pipe(first), 0);
    ASSERT_EQ(::pipe(second), 0);
    ASSERT_EQ(::pipe(kept), 0);  // not close-on-exec, and not given
    // The write ends on 4 and 3 when those are free, so that giving them as
    // 3 and 4 swaps them.
    if (::fcntl(3, F_GETFD) < 0 && ::fcntl(4, F_GETFD) < 0) {
        ASSERT_EQ(::dup2(first[1], 4), 4);
        ASSERT_EQ(::dup2(second[1], 3), 3);
        ::close(first[1]);
        ::close(second[1]);
        first[1] = 4;
        second[1] = 3;
    }
    const Output out = run_child({"/bin/sh",
                                  {"-c", "echo three >&3; echo four >&4; ls /proc/self/fd"},
                                  {},
                                  true,
                                  {},
                                  {first[1], second[1]}});
    EXPECT_TRUE(out.exit.ok()) << out.err;
    // A read meets the end of a pipe only once every write end is closed, so read_all would block
    // if the test kept its own.
    for (int fd : {first[1], second[1], kept[1]}) ::close(fd);
    const auto read_all = [](int fd) {
        std::string text;
        char buffer[64];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        ::close(fd);
        return text;
    };
    EXPECT_EQ(read_all(first[0]), "three\n");
    EXPECT_EQ(read_all(second[0]), "four\n");
    ::close(kept[0]);
    // 0-2, 3 and 4, and the listing's own.
    std::vector<std::string> fds = out.lines;
    std::sort(fds.begin(), fds.end());
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"})) << out.out;
}

TEST(Child, AProgramThatCannotStartSaysWhy) {
    // No process exists here: the input was never opened, so send() fails, and wait_for_line
    // returns at once instead of after 10 s.
    Child child({"/nonexistent/pb-program", {}});
    EXPECT_FALSE(child.started());
    EXPECT_EQ(child.error(), "/nonexistent/pb-program: No such file or directory");
    EXPECT_FALSE(child.send("x"));
    EXPECT_FALSE(child.wait_for_line("x", 10s));
    EXPECT_FALSE(child.finish().exited);
    EXPECT_EQ(run_child({"/nonexistent/pb-program", {}}).err,
              "/nonexistent/pb-program: No such file or directory");
}

TEST(Child, ASignalReachesTheChild) {
    Child child({"cat", {}});
    // The input stays open, so the signal alone ends `cat`; `killed` is set only by the helper's
    // own kill().
    child.signal(SIGTERM);
    const Exit exit = child.wait();
    EXPECT_FALSE(exit.exited);
    EXPECT_FALSE(exit.killed);
    EXPECT_EQ(exit.signal, SIGTERM);
}

}  // namespace
}  // namespace pb::testing
