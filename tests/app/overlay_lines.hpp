#pragma once
// Input and output lines of the overlay's headless runs: page calls, the
// tasks snapshot, and the output between two call answers.

#include <cstddef>
#include <string>
#include <vector>

#include "app/driver_run.hpp"
#include "core/json/writer.hpp"

namespace pb::testing {

inline std::string call(int id, const std::string& command, const std::string& args,
                        const std::string& window = "main") {
    return "{\"id\":" + std::to_string(id) + ",\"call\":" + json::string_literal(command) +
           ",\"args\":" + args + ",\"window\":\"" + window + "\",\"webview\":\"" + window + "\"}";
}

// A marker in the output: the answer line of a quick call.
inline std::string mark(int id) {
    return call(id, "get_app_zoom", "{}");
}

inline std::string task_json(int n) {
    const std::string id = std::to_string(n);
    return R"({"noteId":"n)" + id + R"(","taskId":"t)" + id + R"(","text":"할 일 )" + id +
           R"(","noteTitle":"노트","state":"todo","statusLabel":"할 일"})";
}

// A snapshot of `tasks` open tasks on 2026-12-16.
inline std::string snapshot_json(int tasks, int generation = 1) {
    std::string list;
    for (int i = 1; i <= tasks; ++i) list += (i > 1 ? "," : "") + task_json(i);
    return R"({"version":1,"sessionNonce":"s-1","generation":)" + std::to_string(generation) +
           R"(,"asOf":1765843200000,"dayKey":"2026-12-16","dateLabel":"12월 16일","accentColor":"#336699",)"
           R"("counts":{"todo":)" +
           std::to_string(tasks) +
           R"(,"inProgress":0,"retrying":0,"completed":0,"ended":0},"activeTasks":[)" + list +
           R"(],"completedTasks":[]})";
}

// The output lines after the answer of call `from` and before that of `to`,
// leaving out those that contain `skip` when it is given.
inline std::vector<std::string> between(const DriverRun& r, int from, int to, const std::string& skip = "") {
    const std::string a = "{\"id\":" + std::to_string(from) + ",";
    const std::string b = "{\"id\":" + std::to_string(to) + ",";
    std::vector<std::string> out;
    bool in = false;
    for (const auto& l : r.lines) {
        if (l.rfind(a, 0) == 0) {
            in = true;
            continue;
        }
        if (l.rfind(b, 0) == 0) break;
        if (in && (skip.empty() || l.find(skip) == std::string::npos)) out.push_back(l);
    }
    return out;
}

inline bool has(const std::vector<std::string>& lines, const std::string& needle) {
    for (const auto& l : lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

inline std::ptrdiff_t index_of(const std::vector<std::string>& lines, const std::string& needle) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(needle) != std::string::npos) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

inline std::size_t count(const std::vector<std::string>& lines, const std::string& needle) {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.find(needle) != std::string::npos ? 1 : 0;
    return n;
}

inline std::string all(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace pb::testing
