// The program's GTK desktop on its demo page (pb-bench-desktop: the desktop as
// `plumeboard-desktop --demo-page` runs it, with the timed page calls) against
// bare-webview (one window, one webview, the same page as files, a message
// handler that answers null), each started as a process with a fresh home in the X
// server and D-Bus session this runs in (tests/support/gtk_session):
// - the time from the start to the line that reports the page ready (both
//   programs await the page's own change of state in the page);
// - the peak resident size of the program and every process under it (the
//   web and network processes), summed, after the page calls;
// - the page's own measure of 1000 calls one after another (get_app_zoom
//   against a null answer to the same message).
// - what the desktop calendar window adds to the resident size of the
//   program and its processes: the program once without it and once with it
//   switched on, each measured once its pages are ready.
// Each repetition starts one program (two for the calendar window);
// scripts/bench interleaves them. The
// session's tray host and notification server (the tests' demo services) run
// beside both, as a desktop's do.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPageCalls = 1000;
// A loaded machine can take long to start a web process.
constexpr int kTimeoutMs = 120'000;

struct Side {
    std::vector<std::string> argv;
    std::string ready_line;
    std::string calls_prefix;  // followed by " ms"
};

Side ours() {
    return {{PB_BENCH_DESKTOP, std::to_string(kPageCalls)},
            "pb-bench-desktop: demo page ready",
            "pb-bench-desktop: " + std::to_string(kPageCalls) + " page calls in "};
}

Side bare() {
    return {{PB_BARE_WEBVIEW, PB_DEMO_PAGE_DIR},
            "bare-webview: page ready",
            "bare-webview: " + std::to_string(kPageCalls) + " page calls in "};
}

// A home of its own for each start, removed with it.
class FreshHome {
public:
    FreshHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pb-gtk-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        path = pattern;
        for (const char* dir : {".config", ".local/share", ".cache", ".local/state", "runtime"})
            std::filesystem::create_directories(path / dir);
        std::filesystem::permissions(path / "runtime", std::filesystem::perms::owner_all);
    }
    ~FreshHome() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"HOME", path},
                {"XDG_CONFIG_HOME", path / ".config"},
                {"XDG_DATA_HOME", path / ".local/share"},
                {"XDG_CACHE_HOME", path / ".cache"},
                {"XDG_STATE_HOME", path / ".local/state"},
                {"XDG_RUNTIME_DIR", path / "runtime"}};
    }
    std::filesystem::path path;
};

// pid -> parent pid of every process.
std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> out;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return out;
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: comm may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        out[pid] = static_cast<pid_t>(ppid);
    }
    ::closedir(proc);
    return out;
}

std::set<pid_t> tree(pid_t root) {
    const auto parent = parents();
    std::set<pid_t> out{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ppid] : parent)
            if (out.count(ppid) && out.insert(pid).second) grew = true;
    }
    return out;
}

// A size line of a process's status in KiB ("VmHWM:" the peak resident
// size, "VmRSS:" the resident size now), 0 when it is gone.
long status_kib(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
    return 0;
}

long peak_kib(pid_t pid) {
    return status_kib(pid, "VmHWM:");
}

class Started {
public:
    Started(const Side& side, const FreshHome& home) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        begin = std::chrono::steady_clock::now();
        pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::dup2(out[1], STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            for (const auto& [name, value] : home.environment()) ::setenv(name.c_str(), value.c_str(), 1);
            // bare-webview's count (pb-bench-desktop takes it as its argument).
            ::setenv("PB_BENCH_PAGE_CALLS", std::to_string(kPageCalls).c_str(), 1);
            std::vector<char*> args;
            for (const auto& a : side.argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        ::close(out[1]);
        m_out = out[0];
    }
    ~Started() {
        if (pid > 0) {
            ::kill(-pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
            // The web processes end with the program; any left are ended.
            for (int i = 0; i < 100 && ::kill(-pid, 0) == 0; ++i) ::usleep(10'000);
            ::kill(-pid, SIGKILL);
        }
        if (m_out >= 0) ::close(m_out);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // The next line the program writes, waiting for it; none at its end or
    // after the timeout.
    std::optional<std::string> line() {
        for (;;) {
            if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, kTimeoutMs) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // The first line that starts with `prefix`.
    std::optional<std::string> line_starting(const std::string& prefix) {
        while (auto l = line())
            if (l->rfind(prefix, 0) == 0) return l;
        return std::nullopt;
    }

    pid_t pid = -1;
    std::chrono::steady_clock::time_point begin;

private:
    int m_out = -1;
    std::string m_buffer;
};

// The demo session's bus services, on the bus until their input closes.
class BusServices {
public:
    BusServices() {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execl(PB_BUS_SERVICES, PB_BUS_SERVICES, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        char chunk[64];
        std::string said;
        pollfd p{out[0], POLLIN, 0};
        while (said.find("ready\n") == std::string::npos && ::poll(&p, 1, kTimeoutMs) > 0) {
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            said.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        ready = said.find("ready\n") != std::string::npos;
    }
    ~BusServices() {
        if (m_in >= 0) ::close(m_in);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    bool ready = false;

private:
    pid_t m_pid = -1;
    int m_in = -1;
};

void BM_DemoPage(benchmark::State& state, Side side) {
    static BusServices services;
    if (!services.ready) {
        state.SkipWithError("the bus services did not start");
        return;
    }
    for (auto _ : state) {
        FreshHome home;
        Started program(side, home);
        if (program.pid <= 0 || home.path.empty()) {
            state.SkipWithError("the program did not start");
            break;
        }
        if (!program.line_starting(side.ready_line)) {
            state.SkipWithError("the page never reported ready");
            break;
        }
        const auto ready = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ready - program.begin).count());
        const auto calls = program.line_starting(side.calls_prefix);
        if (!calls) {
            state.SkipWithError("the page calls did not end");
            break;
        }
        char* end = nullptr;
        const double calls_ms = std::strtod(calls->c_str() + side.calls_prefix.size(), &end);
        if (end == calls->c_str() + side.calls_prefix.size()) {
            state.SkipWithError(("the page calls failed: " + *calls).c_str());
            break;
        }
        long kib = 0;
        std::size_t processes = 0;
        for (pid_t pid : tree(program.pid)) {
            kib += peak_kib(pid);
            ++processes;
        }
        state.counters["page_calls_ms"] = calls_ms;
        state.counters["peak_mib"] = static_cast<double>(kib) / 1024.0;
        state.counters["processes"] = static_cast<double>(processes);
    }
}
// The resident size of the program and every process under it, in KiB.
long resident_kib(pid_t root) {
    long kib = 0;
    for (pid_t pid : tree(root)) kib += status_kib(pid, "VmRSS:");
    return kib;
}

// Starts the desktop with the calendar window switched on or off, waits for
// its pages, and gives its resident size in KiB (0 after an error).
long desktop_resident_kib(benchmark::State& state, bool calendar) {
    FreshHome home;
    if (home.path.empty()) return 0;
    Side side = ours();
    if (calendar) {
        side.argv.insert(side.argv.begin() + 1, "--calendar");
        const auto data = home.path / ".local/share/plumeboard/data";
        std::filesystem::create_directories(data);
        std::ofstream(data / "desktop-widget.json") << R"({"enabled":true,"x":40,"y":40})";
    }
    Started program(side, home);
    if (program.pid <= 0) {
        state.SkipWithError("the program did not start");
        return 0;
    }
    // The lines come in any order: the calendar's page may be ready first.
    bool page = false, calls = false, calendar_page = !calendar;
    while (!(page && calls && calendar_page)) {
        const auto line = program.line();
        if (!line) {
            state.SkipWithError(page && calls ? "the calendar page did not get ready"
                                              : "the demo page did not get ready");
            return 0;
        }
        page = page || line->rfind(side.ready_line, 0) == 0;
        calls = calls || line->rfind(side.calls_prefix, 0) == 0;
        calendar_page = calendar_page || *line == "pb-bench-desktop: calendar page ready";
    }
    return resident_kib(program.pid);
}

void BM_CalendarWindow(benchmark::State& state) {
    static BusServices services;
    if (!services.ready) {
        state.SkipWithError("the bus services did not start");
        return;
    }
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const long without = desktop_resident_kib(state, false);
        const long with = without > 0 ? desktop_resident_kib(state, true) : 0;
        if (without <= 0 || with <= 0) break;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        state.counters["without_mib"] = static_cast<double>(without) / 1024.0;
        state.counters["with_mib"] = static_cast<double>(with) / 1024.0;
        state.counters["growth_mib"] = static_cast<double>(with - without) / 1024.0;
    }
}

BENCHMARK_CAPTURE(BM_DemoPage, ours, ours())->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoPage, bare, bare())->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
