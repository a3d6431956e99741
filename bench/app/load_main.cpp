// The load program: 100 000 mixed page calls through `plumeboard-desktop
// --headless` (70 % get_app_zoom, 10 % widget_capability, 10 %
// desktop_location, 5 % desktop_notify_permission, 5 % widget_set_snapshot),
// fed as fast as the driver reads them. It prints the calls per second, the
// driver's peak thread count and peak resident size, and checks that every id
// was answered exactly once. Exit status 0 when every id was answered once.
// With --mark M it also prints the driver's peak resident size once M calls
// have answered, to set beside the peak at the end: what the driver keeps
// per call.
//   pb_load [--calls N] [--mark M] [--program PATH]

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The mix by id: a fixed pattern of 20 calls, so every run sends the same lines.
std::string call_line(std::size_t id) {
    static const char* const kPattern[20] = {
        "get_app_zoom",     "get_app_zoom",        "widget_capability",
        "get_app_zoom",     "desktop_location",    "get_app_zoom",
        "get_app_zoom",     "widget_set_snapshot", "get_app_zoom",
        "get_app_zoom",     "widget_capability",   "get_app_zoom",
        "desktop_location", "get_app_zoom",        "desktop_notify_permission",
        "get_app_zoom",     "get_app_zoom",        "get_app_zoom",
        "get_app_zoom",     "get_app_zoom",
    };
    const std::string_view call = kPattern[id % 20];
    std::string line = R"({"id":)" + std::to_string(id) + R"(,"call":")" + std::string(call) + R"(","args":)";
    if (call == "widget_set_snapshot") {
        // The content changes every call, so every write reaches the widgets.
        line += R"({"snapshot":{"version":1,"generatedAtMs":)" + std::to_string(1765843200000 + id) +
                R"(,"dayKey":"2026-12-16","deepLink":"plumeboard://calendar?view=timegrid",)"
                R"("blocks":[{"id":"b)" +
                std::to_string(id) + R"(","title":"수학","startMinute":540,"endMinute":600}]}})";
    } else {
        line += "{}";
    }
    return line + "}\n";
}

long status_field(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t n = std::strlen(name);
    while (std::getline(in, line)) {
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    }
    return -1;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t calls = 100000;
    std::size_t mark = 0;
    std::string program = PB_DESKTOP_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--calls")
            calls = std::strtoul(argv[i + 1], nullptr, 10);
        else if (flag == "--mark")
            mark = std::strtoul(argv[i + 1], nullptr, 10);
        else if (flag == "--program")
            program = argv[i + 1];
    }
    const fs::path home = fs::temp_directory_path() / ("pb-load-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);

    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return 2;
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 2);
        ::setenv("PB_HOME", home.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), "--headless", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    ::signal(SIGPIPE, SIG_IGN);

    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::atomic<long> peak_threads{0};
    std::atomic<std::size_t> answers{0};
    std::thread monitor([&] {
        while (!done.load()) {
            const long t = status_field(pid, "Threads");
            if (t > peak_threads.load()) peak_threads.store(t);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread feeder([&] {
        std::string batch;
        for (std::size_t id = 1; id <= calls; ++id) {
            batch += call_line(id);
            if (batch.size() >= 1 << 16 || id == calls) {
                if (!write_all(to_child[1], batch)) break;
                batch.clear();
            }
        }
        // Work that needs the main queue runs only while the driver handles
        // lines: short waits keep it going until every call has answered
        // (at most two minutes), then the end of input ends the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (answers.load() < calls && std::chrono::steady_clock::now() < deadline) {
            if (!write_all(to_child[1], "{\"wait\":0.01}\n")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(to_child[1]);
    });

    std::vector<std::uint8_t> answered(calls + 1, 0);
    std::size_t errors = 0, unknown = 0;
    long mark_peak_kib = -1;
    std::string first_error;
    std::FILE* out = ::fdopen(from_child[0], "r");
    std::string line;
    std::vector<char> buffer(1 << 16);
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), out) != nullptr) {
        line += buffer.data();
        if (line.empty() || line.back() != '\n') continue;
        constexpr std::string_view kId = R"({"id":)";
        if (line.compare(0, kId.size(), kId) == 0) {
            const std::size_t id = std::strtoul(line.c_str() + kId.size(), nullptr, 10);
            if (id >= 1 && id <= calls) {
                if (answered[id] == 0 && answers.fetch_add(1) + 1 == mark)
                    mark_peak_kib = status_field(pid, "VmHWM");
                if (answered[id] < 255) ++answered[id];
            } else {
                ++unknown;
            }
            if (line.find(R"(,"err":)") != std::string::npos && errors++ == 0) first_error = line;
        }
        line.clear();
    }
    std::fclose(out);
    feeder.join();
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done.store(true);
    monitor.join();
    fs::remove_all(home);

    std::size_t missing = 0, repeated = 0;
    for (std::size_t id = 1; id <= calls; ++id) {
        missing += answered[id] == 0;
        repeated += answered[id] > 1;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf(
        "load: %zu calls in %.2f s, %.0f calls/s, peak threads %ld (budget <= %u), peak RSS %.1f MiB\n",
        calls, seconds, static_cast<double>(calls) / seconds, peak_threads.load(), 2 * cores + 32,
        static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (mark_peak_kib >= 0)
        std::printf("load: peak RSS after %zu calls %.1f MiB\n", mark,
                    static_cast<double>(mark_peak_kib) / 1024.0);
    std::printf(
        "load: answered once %zu, missing %zu, answered more than once %zu, unknown ids %zu, errors %zu\n",
        calls - missing - repeated, missing, repeated, unknown, errors);
    if (errors != 0) std::printf("load: first error: %s", first_error.c_str());
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!exited) std::printf("load: the driver ended with status %d\n", status);
    return missing == 0 && repeated == 0 && unknown == 0 && exited ? 0 : 1;
}
