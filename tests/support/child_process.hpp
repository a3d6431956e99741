#pragma once
// The one way tests run another program: started with an environment and
// arguments, its standard input a pipe the test writes to, its standard
// output and error read as lines by a thread of the helper, so a test can
// wait for a line with a deadline while it does other work (runs the GTK
// loop, say). Every wait has a deadline below the runner's limit; a child
// that outlives its deadline is killed with its process group, so a hang
// fails the test instead of stalling it. No wait outlasts kReaperLimit.
//
//   Child app({PB_DESKTOP_EXE, {"--headless"}, {{"PB_HOME", home}}});
//   app.send(R"({"id":1,"call":"get_app_zoom"})");
//   EXPECT_TRUE(app.wait_for_line(R"({"id":1,"ok":1.0})"));
//   EXPECT_EQ(app.finish().code, 0);
//
//   const Output out = run_child({"/bin/sh", {"-c", "echo hi"}});

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_limits.hpp"

extern char** environ;

namespace pb::testing {

// How long a child may run before finish() or wait() kill it, and how long a
// wait for one of its lines lasts.
inline constexpr std::chrono::milliseconds kChildRunDeadline{60'000};
inline constexpr std::chrono::milliseconds kChildLineDeadline{20'000};
// What the destructor gives a child whose input it closed before it kills it.
inline constexpr std::chrono::milliseconds kChildStopDeadline{5'000};

static_assert(kChildRunDeadline < kReaperLimit, "a child is killed before the runner's limit");
static_assert(kChildLineDeadline < kChildRunDeadline, "a line is awaited no longer than a run");

// What to start.
struct Command {
    std::string program;            // a path, or a name looked up in PATH
    std::vector<std::string> args;  // after the program's name
    // Over the test's own environment; an empty optional unsets the name.
    std::map<std::string, std::optional<std::string>> env = {};
    bool inherit_env = true;  // false: only `env`
    std::filesystem::path cwd = {};
    // Descriptors of the test the child gets as 3, 4, … in this order (an X
    // server's -displayfd, say); the test keeps its own and closes them.
    std::vector<int> fds = {};
};

// How a child ended.
struct Exit {
    bool exited = false;  // by itself, with `code`
    int code = -1;        // -1 unless it exited
    int signal = 0;       // the signal that ended it
    bool killed = false;  // by the helper, at a deadline

    bool ok() const { return exited && code == 0; }
    std::string describe() const {
        if (killed) return "killed at its deadline";
        if (exited) return "exit " + std::to_string(code);
        if (signal) return std::string("signal ") + ::strsignal(signal);
        return "not started";
    }
};

class Child {
public:
    using Match = std::function<bool(const std::string&)>;

    explicit Child(Command command) : m_command(std::move(command)) { start(); }
    ~Child() {
        close_input();
        if (m_pid > 0) (void)wait(kChildStopDeadline);
        stop_reader();
        if (m_pidfd >= 0) ::close(m_pidfd);
        if (m_stop[0] >= 0) ::close(m_stop[0]);
        if (m_stop[1] >= 0) ::close(m_stop[1]);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_started; }
    const std::string& error() const { return m_error; }
    pid_t pid() const { return m_started ? m_first_pid : -1; }
    // Readable once the child has ended (for a main loop that waits on it);
    // -1 when it did not start.
    int exit_fd() const { return m_pidfd; }

    // Writes to the child's standard input; false once it is closed.
    bool write(std::string_view text) {
        while (!text.empty() && m_in >= 0) {
            const ssize_t n = ::write(m_in, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        return text.empty();
    }
    bool send(std::string_view line) { return write(std::string(line) + "\n"); }
    void close_input() {
        if (m_in >= 0) ::close(m_in);
        m_in = -1;
    }

    // What came on standard output and error so far, whole lines and all text.
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_mutex);
        return m_streams[0].lines;
    }
    std::vector<std::string> err_lines() const {
        std::lock_guard lock(m_mutex);
        return m_streams[1].lines;
    }
    std::string out() const {
        std::lock_guard lock(m_mutex);
        return m_streams[0].text;
    }
    std::string err() const {
        std::lock_guard lock(m_mutex);
        return m_streams[1].text;
    }

    // A line seen so far that satisfies `match` (looks without waiting).
    std::optional<std::string> find_line(const Match& match) const { return find(0, match); }
    std::optional<std::string> find_err_line(const Match& match) const { return find(1, match); }

    // Waits until a line of standard output (of error) satisfies `match`;
    // nothing at the deadline or when the stream ends first.
    std::optional<std::string> wait_for(const Match& match,
                                        std::chrono::milliseconds deadline = kChildLineDeadline) {
        return wait_in(0, match, deadline);
    }
    std::optional<std::string> wait_for_line(const std::string& line,
                                             std::chrono::milliseconds deadline = kChildLineDeadline) {
        return wait_in(
            0, [&](const std::string& l) { return l == line; }, deadline);
    }
    std::optional<std::string> wait_for_err(const Match& match,
                                            std::chrono::milliseconds deadline = kChildLineDeadline) {
        return wait_in(1, match, deadline);
    }

    // How it ended, when it has (looks without waiting).
    // Once it has, everything it wrote is read, as after wait().
    std::optional<Exit> exited() {
        if (m_pid > 0) reap(WNOHANG);
        if (m_pid > 0 || !m_started) return std::nullopt;
        stop_reader();
        return m_exit;
    }

    // Waits for the child's end; at the deadline it is killed with its group.
    // Everything it wrote before its end is read.
    Exit wait(std::chrono::milliseconds deadline = kChildRunDeadline) {
        deadline = std::min<std::chrono::milliseconds>(deadline, kReaperLimit);
        if (m_pid > 0) {
            pollfd p{m_pidfd, POLLIN, 0};
            const auto until = std::chrono::steady_clock::now() + deadline;
            while (m_pid > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    kill();
                    break;
                }
                if (::poll(&p, 1, static_cast<int>(left.count())) > 0) reap(0);
            }
        }
        stop_reader();
        return m_exit;
    }
    // Closes the input, then waits as wait() does.
    Exit finish(std::chrono::milliseconds deadline = kChildRunDeadline) {
        close_input();
        return wait(deadline);
    }

    // Sends `sig` to the child alone.
    void signal(int sig) {
        if (m_pid > 0) ::kill(m_pid, sig);
    }
    // Ends the child and everything it started in its group, now.
    Exit kill() {
        if (m_pid <= 0) return m_exit;
        ::kill(-m_pid, SIGKILL);
        reap(0);
        m_exit.killed = true;
        return m_exit;
    }

private:
    struct Stream {
        int fd = -1;
        std::string text;
        std::string partial;
        std::vector<std::string> lines;
        bool ended = false;
    };

    void start() {
        // A write to a child that has gone fails instead of ending the test.
        static const bool sigpipe_ignored = [] {
            std::signal(SIGPIPE, SIG_IGN);
            return true;
        }();
        (void)sigpipe_ignored;

        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
            ::pipe2(m_stop, O_CLOEXEC) != 0) {
            m_error = std::string("pipe: ") + std::strerror(errno);
            return;
        }
        std::vector<std::string> vars;
        if (m_command.inherit_env) {
            for (char** e = environ; *e; ++e) {
                const std::string v(*e);
                if (!m_command.env.count(v.substr(0, v.find('=')))) vars.push_back(v);
            }
        }
        for (const auto& [name, value] : m_command.env)
            if (value) vars.push_back(name + "=" + *value);
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> args{m_command.program};
        args.insert(args.end(), m_command.args.begin(), m_command.args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // The given descriptors, first copied above every number they go to,
        // so that no move onto 3, 4, … closes one not moved yet.
        const int first_free = 3 + static_cast<int>(m_command.fds.size());
        std::vector<int> copies;
        for (int fd : m_command.fds) {
            const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, first_free);
            if (copy < 0) {
                m_error = "descriptor " + std::to_string(fd) + ": " + std::strerror(errno);
                for (int c : copies) ::close(c);
                for (int p : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(p);
                return;
            }
            copies.push_back(copy);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (std::size_t i = 0; i < copies.size(); ++i)
            posix_spawn_file_actions_adddup2(&actions, copies[i], 3 + static_cast<int>(i));
        // Nothing else of the test's (its X and bus connections) reaches the child.
        posix_spawn_file_actions_addclosefrom_np(&actions, first_free);
        if (!m_command.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, m_command.cwd.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // Its own process group, so a kill at the deadline ends what it started too.
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        const int rc =
            ::posix_spawnp(&m_pid, m_command.program.c_str(), &actions, &attr, argv.data(), envp.data());
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        for (int c : copies) ::close(c);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        if (rc != 0) {
            m_error = m_command.program + ": " + std::strerror(rc);
            m_pid = -1;
            for (int fd : {in[1], out[0], err[0]}) ::close(fd);
            return;
        }
        m_first_pid = m_pid;
        m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        m_in = in[1];
        m_streams[0].fd = out[0];
        m_streams[1].fd = err[0];
        m_started = true;
        m_reader = std::thread([this] { read_streams(); });
    }

    // Runs on the reader thread until both streams end or stop_reader();
    // then takes what is left without waiting.
    void read_streams() {
        for (;;) {
            pollfd p[3] = {
                {m_streams[0].fd, POLLIN, 0}, {m_streams[1].fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            int open = 0;
            for (int i = 0; i < 2; ++i) {
                if (p[i].fd >= 0) ++open;
            }
            if (open == 0) return;
            if (::poll(p, 3, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            for (int i = 0; i < 2; ++i)
                if (p[i].fd >= 0 && (p[i].revents & (POLLIN | POLLHUP | POLLERR))) read_once(i);
            if (p[2].revents & POLLIN) {
                // The child has ended: what it wrote is in the pipes.
                for (int i = 0; i < 2; ++i) {
                    if (m_streams[i].fd < 0) continue;
                    ::fcntl(m_streams[i].fd, F_SETFL, O_NONBLOCK);
                    while (read_once(i)) {
                    }
                    end_stream(i);
                }
                return;
            }
        }
    }

    // One read of stream `i`; false at its end or when nothing is there.
    bool read_once(int i) {
        char buffer[4096];
        const ssize_t n = ::read(m_streams[i].fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return true;
        if (n < 0 && errno == EAGAIN) return false;
        if (n <= 0) {
            end_stream(i);
            return false;
        }
        std::lock_guard lock(m_mutex);
        Stream& s = m_streams[i];
        s.text.append(buffer, static_cast<std::size_t>(n));
        s.partial.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t at; (at = s.partial.find('\n')) != std::string::npos;) {
            s.lines.push_back(s.partial.substr(0, at));
            s.partial.erase(0, at + 1);
        }
        m_changed.notify_all();
        return true;
    }

    void end_stream(int i) {
        std::lock_guard lock(m_mutex);
        Stream& s = m_streams[i];
        if (s.fd < 0) return;
        ::close(s.fd);
        s.fd = -1;
        if (!s.partial.empty()) s.lines.push_back(std::move(s.partial));
        s.partial.clear();
        s.ended = true;
        m_changed.notify_all();
    }

    void stop_reader() {
        if (!m_reader.joinable()) return;
        const char byte = 1;
        (void)!::write(m_stop[1], &byte, 1);
        m_reader.join();
    }

    std::optional<std::string> find(int i, const Match& match) const {
        std::lock_guard lock(m_mutex);
        for (const auto& l : m_streams[i].lines)
            if (match(l)) return l;
        return std::nullopt;
    }

    std::optional<std::string> wait_in(int i, const Match& match, std::chrono::milliseconds deadline) {
        deadline = std::min<std::chrono::milliseconds>(deadline, kReaperLimit);
        std::unique_lock lock(m_mutex);
        std::size_t seen = 0;
        std::optional<std::string> found;
        m_changed.wait_for(lock, deadline, [&] {
            const auto& lines = m_streams[i].lines;
            for (; seen < lines.size() && !found; ++seen)
                if (match(lines[seen])) found = lines[seen];
            return found || m_streams[i].ended || !m_started;
        });
        return found;
    }

    void reap(int options) {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(m_pid, &status, options);
        } while (r < 0 && errno == EINTR);
        if (r != m_pid) return;
        m_pid = -1;
        m_exit.exited = WIFEXITED(status);
        m_exit.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_exit.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    Command m_command;
    bool m_started = false;
    std::string m_error;
    pid_t m_pid = -1;  // until reaped
    pid_t m_first_pid = -1;
    int m_pidfd = -1;
    int m_in = -1;
    int m_stop[2] = {-1, -1};
    Exit m_exit;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Stream m_streams[2];
    std::thread m_reader;
};

// A whole run's output.
struct Output {
    Exit exit;
    std::string out, err;
    std::vector<std::string> lines;  // of standard output

    int code() const { return exit.code; }
};

// Runs `command` to its end with `input` on its standard input.
inline Output run_child(Command command, std::string_view input = {},
                        std::chrono::milliseconds deadline = kChildRunDeadline) {
    Child child(std::move(command));
    Output o;
    if (!child.started()) {
        o.err = child.error();
        return o;
    }
    child.write(input);
    o.exit = child.finish(deadline);
    o.out = child.out();
    o.err = child.err();
    o.lines = child.lines();
    return o;
}

}  // namespace pb::testing
