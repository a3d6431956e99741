/*
 * Checks how a run stamp, made of a pid, a start and a pid namespace, is judged, formatted and
 * parsed. The first two tests pass a hand-made process table, so their verdicts do not depend on
 * what the machine is running; the last asks the system about this process, its parent and a
 * forked child. A stamp is dead only if its namespace is the table's own and its pid is gone or
 * runs with another start. Whatever cannot be decided counts as not dead.
 */
#include "core/dead_run.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

using pb::left_by_dead_run;
using pb::ProcessTable;
using pb::RunStamp;
using State = ProcessTable::Found::State;

// Also written out in decimal in the stamp texts below, which must change with it.
constexpr std::uint64_t kOurs = 4026531836;

// A process table of our own making: `self` and what each pid answers.
class TableOf final : public ProcessTable {
public:
    TableOf(RunStamp self, std::map<long, Found> processes)
        : m_self(self), m_processes(std::move(processes)) {}
    RunStamp self() const override { return m_self; }
    Found find(long pid) const override {
        const auto it = m_processes.find(pid);
        // A pid left out of the map is gone, which is how 250 serves as the free pid in the tests.
        return it == m_processes.end() ? Found{State::gone, 0} : it->second;
    }

private:
    RunStamp m_self;
    std::map<long, Found> m_processes;
};

TEST(DeadRun, JudgedByPidStartAndNamespace) {
    // This run is 100. Pid 300 started at 9000, so a stamp saying 300 and 8000 belongs to an
    // earlier holder of the pid and is dead.
    const TableOf table({100, 5000, kOurs}, {{100, {State::running, 5000}},
                                             {200, {State::running, 7000}},
                                             {300, {State::running, 9000}},
                                             {400, {State::unknown, 0}}});
    // The rows with kOurs + 1 repeat dead rows with only the namespace changed, so that field
    // alone turns the verdict.
    const struct {
        const char* label;
        RunStamp stamp;
        bool dead;
    } cases[] = {
        {"this run", {100, 5000, kOurs}, false},
        {"a live run", {200, 7000, kOurs}, false},
        {"no process has the pid", {250, 7000, kOurs}, true},
        {"the pid reused by another process", {300, 8000, kOurs}, true},
        {"the pid reused by this run", {100, 4000, kOurs}, true},
        {"another pid namespace, its pid free here", {250, 7000, kOurs + 1}, false},
        {"another pid namespace, its pid reused here", {300, 8000, kOurs + 1}, false},
        {"a start that cannot be read", {400, 8000, kOurs}, false},
        {"a stamp without a start", {250, 0, kOurs}, false},
        {"a stamp without a namespace", {250, 7000, 0}, false},
        {"no pid", {0, 7000, kOurs}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(left_by_dead_run(c.stamp, table), c.dead) << c.label;

    // A run that does not know its own namespace judges nothing dead.
    const TableOf blind({100, 5000, 0}, {});
    // The same stamp is dead by the first table; here only the zero namespace of the table's own
    // run differs in effect, since 250 is absent from both.
    EXPECT_FALSE(left_by_dead_run(RunStamp{250, 7000, kOurs}, blind));
}

TEST(DeadRun, StampTextRoundTripsAndOnlyStampsParse) {
    // The start is the largest unsigned 64-bit value; one more, ending in 616, is among the texts
    // refused below.
    const RunStamp stamp{4194304, 18446744073709551615ull, kOurs};
    EXPECT_EQ(pb::format_run_stamp(stamp), "4194304.18446744073709551615.4026531836");
    EXPECT_EQ(pb::parse_run_stamp(pb::format_run_stamp(stamp)), stamp);
    // Near misses: absent, empty or extra fields, a sign, a leading zero, a zero start or
    // namespace, and numbers out of range.
    for (const char* text : {"", "12", "12.34", "12.34.", ".34.56", "12..56", "12.34.56.78", "12.34.56x",
                             "-12.34.56", "012.34.56", "12.0.56", "12.34.0", "2147483648.34.56",
                             "12.18446744073709551616.56", "12 34 56", "12.34.pid:[56]"})
        EXPECT_EQ(pb::parse_run_stamp(text), std::nullopt) << '"' << text << '"';
    // Text that is no stamp is never dead, whatever the table says.
    const TableOf empty({100, 5000, kOurs}, {});
    EXPECT_FALSE(left_by_dead_run(std::string_view("250"), empty));
    EXPECT_TRUE(left_by_dead_run(std::string_view("250.7000.4026531836"), empty));
}

// The system's table: this run is alive, a child that has ended and been
// reaped is dead, and the stamps of both are whole.
TEST(DeadRun, SystemTableKnowsThisRunAndAnEndedChild) {
    const RunStamp self = pb::this_run();
    EXPECT_EQ(self.pid, static_cast<long>(::getpid()));
    // A zero here would make every later verdict "not dead", so the test stops first.
    ASSERT_NE(self.start, 0u);
    ASSERT_NE(self.pid_namespace, 0u);
    EXPECT_FALSE(left_by_dead_run(self));
    EXPECT_FALSE(left_by_dead_run(pb::this_run())) << "the stamp does not change within the run";

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The parent has already called this_run, so the pid check below also shows that the child
        // does not report its parent's stamp.
        const std::string text = pb::format_run_stamp(pb::this_run());
        (void)!::write(pipe_fds[1], text.data(), text.size());
        // Leaves at once, so the child neither returns into the test runner nor runs exit
        // handlers.
        std::_Exit(0);
    }
    ::close(pipe_fds[1]);
    char buffer[128];
    // The parent's write end is closed by now, so a child that dies without writing yields 0 here,
    // not an endless wait.
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    ::close(pipe_fds[0]);
    int status = 0;
    // Until it is reaped, an ended child still holds its pid, so this has to come before the
    // verdict on its stamp.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(n, 0);
    const auto stamp = pb::parse_run_stamp(std::string_view(buffer, static_cast<std::size_t>(n)));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->pid, static_cast<long>(child));
    EXPECT_EQ(stamp->pid_namespace, self.pid_namespace);
    EXPECT_TRUE(left_by_dead_run(*stamp));
    // The parent runs, and a start it never had makes its pid's stamp dead.
    EXPECT_FALSE(
        left_by_dead_run(RunStamp{static_cast<long>(::getppid()),
                                  pb::system_process_table().find(::getppid()).start, self.pid_namespace}));
    // The pid is alive, but one added to the start makes the stamp another process's, as in the
    // reused pid rows above.
    EXPECT_TRUE(left_by_dead_run(RunStamp{self.pid, self.start + 1, self.pid_namespace}));
}

}  // namespace
