#include "platform/shell/updater/restart.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "core/diagnostics.hpp"

namespace pb::shell::updater {
namespace {

// What the exit handler executes. Deliberately leaked: it is read by an
// atexit handler, after static destruction may have begun.
struct PendingExec {
    std::mutex mutex;
    bool armed = false;
    std::string program;
    std::vector<std::string> arguments;
};

PendingExec& pending() {
    static auto* p = new PendingExec();
    return *p;
}

void exec_at_exit() {
    exec_pending_restart();
}

}  // namespace

void exec_pending_restart() {
    PendingExec& p = pending();
    std::lock_guard lock(p.mutex);
    if (!p.armed) return;
    std::vector<char*> argv;
    argv.reserve(p.arguments.size() + 1);
    for (auto& a : p.arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // exit() flushes stdio only after its handlers, and execv would drop what
    // is still buffered (the last lines on standard output among it).
    std::fflush(nullptr);
    ::execv(p.program.c_str(), argv.data());
    // Only reached when the new program cannot be executed; the process then
    // ends as it would have without a restart.
    pb::diag::report("plumeboard", "restart failed", std::string("could not execute ") + p.program);
    p.armed = false;
}

ProcessRestarter::ProcessRestarter(std::function<void()> request_exit, std::filesystem::path program,
                                   std::vector<std::string> arguments)
    : m_request_exit(std::move(request_exit)),
      m_program(std::move(program)),
      m_arguments(std::move(arguments)) {}

Result<std::unique_ptr<ProcessRestarter>> ProcessRestarter::create(std::function<void()> request_exit) {
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Err{"could not find the running program: " + ec.message()};
    // /proc files report no size, so this reads to the end instead.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < cmdline.size()) {
        std::size_t end = cmdline.find('\0', start);
        if (end == std::string::npos) end = cmdline.size();
        arguments.emplace_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    if (arguments.empty()) arguments.push_back(program.string());
    return create(std::move(request_exit), std::move(program), std::move(arguments));
}

std::unique_ptr<ProcessRestarter> ProcessRestarter::create(std::function<void()> request_exit,
                                                           std::filesystem::path program,
                                                           std::vector<std::string> arguments) {
    return std::unique_ptr<ProcessRestarter>(
        new ProcessRestarter(std::move(request_exit), std::move(program), std::move(arguments)));
}

void ProcessRestarter::restart() {
    {
        PendingExec& p = pending();
        std::lock_guard lock(p.mutex);
        if (!p.armed) {
            p.armed = true;
            p.program = m_program.string();
            p.arguments = m_arguments;
            std::atexit(exec_at_exit);
        }
    }
    if (m_request_exit) m_request_exit();
    // The process ends from the main thread; this thread only waits for it.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace pb::shell::updater
