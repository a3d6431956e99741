#pragma once
// What a run leaves behind (a temporary, a staging folder, a per-run folder)
// carries a stamp of the process that made it: its pid, its start time and
// its pid namespace. A later run removes a leftover only when that process
// has ended: no process has the pid, or the one that has it started at
// another time (the pid was reused). A stamp of another pid namespace, one
// without a start time, and a pid whose start cannot be read are never judged
// dead: a writer that may still run keeps what it writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pb {

struct RunStamp {
    long pid = 0;
    // Clock ticks after boot (field 22 of /proc/<pid>/stat); 0 when unknown.
    std::uint64_t start = 0;
    // The inode of the pid namespace (/proc/<pid>/ns/pid); 0 when unknown.
    std::uint64_t pid_namespace = 0;

    bool operator==(const RunStamp&) const = default;
};

// "<pid>.<start>.<namespace>": digits and dots, for a file's name or text.
std::string format_run_stamp(const RunStamp& stamp);
// The stamp of that text, nothing unless it is three numbers so written.
std::optional<RunStamp> parse_run_stamp(std::string_view text);

// What the rule asks of the system; tests stand in for it.
class ProcessTable {
public:
    struct Found {
        enum class State { gone, running, unknown } state = State::unknown;
        std::uint64_t start = 0;  // when running
    };

    virtual ~ProcessTable() = default;
    // The calling process's stamp.
    virtual RunStamp self() const = 0;
    // The process `pid` of our pid namespace: gone, running (with its
    // start), or unknown when it runs but its start cannot be read.
    virtual Found find(long pid) const = 0;
};

// The table of /proc and kill(2).
const ProcessTable& system_process_table();

// This process's stamp.
RunStamp this_run();

// Whether the run of `stamp` has ended, by the rule above.
bool left_by_dead_run(const RunStamp& stamp, const ProcessTable& table = system_process_table());
// The same for a stamp's text; text that is no stamp is never dead.
bool left_by_dead_run(std::string_view stamp_text, const ProcessTable& table = system_process_table());

}  // namespace pb
