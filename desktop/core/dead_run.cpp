/*
 * Decides whether the process that left a stamped file behind has ended. A stamp is three numbers,
 * taken from the system for the calling process, written as text and parsed back later, then
 * compared with what the process table reports for the same pid. Zero stands for a start time or
 * namespace that could not be read, and doubt ends in false, so the leftover stays.
 */
#include "core/dead_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <string>

namespace pb {

namespace {

// The start time in `/proc/<which>/stat`; nothing when it cannot be read,
// with errno of the open when the file is not there.
std::optional<std::uint64_t> read_start(const std::string& which, int& open_error) {
    open_error = 0;
    const std::string path = "/proc/" + which + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        open_error = errno;
        return std::nullopt;
    }
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    const std::string_view line(buffer, static_cast<std::size_t>(n));
    // pid (comm) state ...: comm may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    // The first field after the parenthesis is number 3, the state, so the loop skips nineteen
    // fields before it reads field 22.
    for (int field = 3;; ++field) {
        const auto begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        const auto end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            std::uint64_t start = 0;
            const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + end, start);
            // Digits must fill the whole field, and a start of 0 is refused because 0 means
            // unknown in a stamp.
            if (ec != std::errc() || ptr != rest.data() + end || start == 0) return std::nullopt;
            return start;
        }
        rest.remove_prefix(end);
    }
}

class SystemProcessTable final : public ProcessTable {
public:
    // A part that cannot be read stays 0, and left_by_dead_run does not call such a stamp dead.
    RunStamp self() const override {
        RunStamp stamp;
        stamp.pid = static_cast<long>(::getpid());
        int ignored = 0;
        stamp.start = read_start("self", ignored).value_or(0);
        struct stat st {};
        if (::stat("/proc/self/ns/pid", &st) == 0)
            stamp.pid_namespace = static_cast<std::uint64_t>(st.st_ino);
        return stamp;
    }

    Found find(long pid) const override {
        int open_error = 0;
        if (const auto start = read_start(std::to_string(pid), open_error))
            return {Found::State::running, *start};
        // Without /proc, or with its entry hidden, only kill(2) can tell.
        if (open_error == ENOENT && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            return {Found::State::gone, 0};
        // Also reached when kill fails with EPERM: the process exists but may not be signalled.
        return {};
    }
};

bool parse_number(std::string_view text, std::uint64_t& out) {
    // Twenty digits are enough for the largest 64-bit value, and from_chars fails on overflow.
    // Refusing a leading 0 also refuses 0 itself, so the text of a stamp with an unknown part does
    // not parse.
    if (text.empty() || text.size() > 20 || text.front() == '0') return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

std::string format_run_stamp(const RunStamp& stamp) {
    return std::to_string(stamp.pid) + "." + std::to_string(stamp.start) + "." +
           std::to_string(stamp.pid_namespace);
}

std::optional<RunStamp> parse_run_stamp(std::string_view text) {
    const auto first = text.find('.');
    const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::uint64_t pid = 0, start = 0, ns = 0;
    // In "812.5000.77" the dots are at 3 and 8, which gives 812, 5000 and 77. A third dot would
    // fall into the last part and fail there. The pid limit keeps the cast to pid_t in find() in
    // range.
    if (!parse_number(text.substr(0, first), pid) ||
        !parse_number(text.substr(first + 1, second - first - 1), start) ||
        !parse_number(text.substr(second + 1), ns) || pid > 0x7fffffff)
        return std::nullopt;
    return RunStamp{static_cast<long>(pid), start, ns};
}

const ProcessTable& system_process_table() {
    static const SystemProcessTable table;
    return table;
}

RunStamp this_run() {
    return system_process_table().self();
}

bool left_by_dead_run(const RunStamp& stamp, const ProcessTable& table) {
    if (stamp.pid <= 0 || stamp.start == 0 || stamp.pid_namespace == 0) return false;
    const RunStamp self = table.self();
    // The same pid in another namespace names an unrelated process, so the lookup below would
    // prove nothing.
    if (self.pid_namespace == 0 || stamp.pid_namespace != self.pid_namespace) return false;
    const ProcessTable::Found found = table.find(stamp.pid);
    switch (found.state) {
        case ProcessTable::Found::State::gone:
            return true;
        case ProcessTable::Found::State::running:
            // With stamp 812.5000.77, a pid 812 that started at 9000 is a later process, so the
            // run is dead; a start of 5000 is the run itself.
            return found.start != stamp.start;
        case ProcessTable::Found::State::unknown:
            return false;
    }
    return false;
}

bool left_by_dead_run(std::string_view stamp_text, const ProcessTable& table) {
    const auto stamp = parse_run_stamp(stamp_text);
    return stamp && left_by_dead_run(*stamp, table);
}

}  // namespace pb
