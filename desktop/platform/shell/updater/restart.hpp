#pragma once
// Restarting the application after an update.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace pb::shell::updater {

class Restarter {
public:
    virtual ~Restarter() = default;
    virtual void restart() = 0;
};

// The real restart. restart() marks the coming exit as a restart, asks the
// main loop to exit through `request_exit` (so the exit clean-up runs on the
// main thread as for any exit) and blocks the calling thread until the process
// ends. When the process then exits normally (std::exit or a return from
// main), it executes the program again, from the path and with the arguments
// it was started with; the update replaced the file at that path.
class ProcessRestarter final : public Restarter {
public:
    // Reads the running program's path and arguments now, before an install
    // moves the old program away.
    static Result<std::unique_ptr<ProcessRestarter>> create(std::function<void()> request_exit);
    // Executes `program` with `arguments` (argv[0] included) instead.
    static std::unique_ptr<ProcessRestarter> create(std::function<void()> request_exit,
                                                    std::filesystem::path program,
                                                    std::vector<std::string> arguments);

    [[noreturn]] void restart() override;

private:
    ProcessRestarter(std::function<void()> request_exit, std::filesystem::path program,
                     std::vector<std::string> arguments);
    std::function<void()> m_request_exit;
    std::filesystem::path m_program;
    std::vector<std::string> m_arguments;
};

// Executes the program of a requested restart now, and returns only when
// none was requested or it cannot be executed. A process that ends without
// running its exit handlers (std::_Exit) calls it first; std::exit and a
// return from main run it by themselves.
void exec_pending_restart();

// A stand-in for tests: counts the calls and returns.
class RecordingRestarter final : public Restarter {
public:
    void restart() override { m_calls.fetch_add(1); }
    int calls() const { return m_calls.load(); }

private:
    std::atomic<int> m_calls{0};
};

}  // namespace pb::shell::updater
