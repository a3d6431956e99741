// The strict record reader against simdjson's raw parse of the same 64 KiB,
// and the writer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/json/document.hpp"
#include "core/json/record.hpp"
#include "core/json/writer.hpp"

namespace pb::json {
namespace {

enum class State : std::uint8_t { Todo, InProgress, Completed };
constexpr std::string_view kStateNames[] = {"todo", "in_progress", "completed"};
std::span<const std::string_view> json_variants(State) {
    return kStateNames;
}

struct Task {
    std::string noteId;
    std::string taskId;
    std::string text;
    State state = State::Todo;
    std::optional<std::string> dueTime;
    std::optional<std::uint64_t> completedAt;
    double weight = 0;
};
constexpr Member<Task> kTaskMembers[] = {
    member<&Task::noteId>("noteId"),   member<&Task::taskId>("taskId"),
    member<&Task::text>("text"),       member<&Task::state>("state"),
    member<&Task::dueTime>("dueTime"), member<&Task::completedAt>("completedAt"),
    member<&Task::weight>("weight"),
};
constexpr Record<Task> kTask{"Task", kTaskMembers};
Status read_json(const Element& e, Task& out) {
    return read_record(e, kTask, out);
}
void write_json(Writer& w, const Task& v) {
    write_record(w, kTask, v);
}

struct Day {
    std::uint8_t version = 0;
    std::uint64_t generation = 0;
    std::string dayKey;
    std::vector<Task> tasks;
};
constexpr Member<Day> kDayMembers[] = {
    member<&Day::version>("version"),
    member<&Day::generation>("generation"),
    member<&Day::dayKey>("dayKey"),
    member<&Day::tasks>("tasks"),
};
constexpr Record<Day> kDay{"Day", kDayMembers};
Status read_json(const Element& e, Day& out) {
    return read_record(e, kDay, out);
}
void write_json(Writer& w, const Day& v) {
    write_record(w, kDay, v);
}

Day make_day(std::size_t target_bytes) {
    Day day{1, 42, "2026-12-16", {}};
    for (std::size_t i = 0; encode_text(day).size() < target_bytes; ++i) {
        Task t;
        t.noteId = "note-" + std::to_string(i / 7);
        t.taskId = "task-" + std::to_string(i);
        t.text = "할 일 \"" + std::to_string(i) + "\" with some words to read";
        t.state = static_cast<State>(i % 3);
        if (i % 2 == 0) t.dueTime = "09:30";
        if (t.state == State::Completed) t.completedAt = 1765843200000ull + i;
        t.weight = 0.25 * static_cast<double>(i);
        day.tasks.push_back(std::move(t));
    }
    return day;
}

const std::string& day_text() {
    static const std::string text = encode_text(make_day(64 * 1024));
    return text;
}

void BM_RawParse(benchmark::State& state) {
    const simdjson::padded_string padded(day_text());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto root = parser.parse(padded);
        benchmark::DoNotOptimize(root.error());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_RawParse);

void BM_StrictRead(benchmark::State& state) {
    for (auto _ : state) {
        auto day = decode_text<Day>(day_text());
        if (!day.ok()) state.SkipWithError(day.error().c_str());
        benchmark::DoNotOptimize(day);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_StrictRead);

void BM_StrictDecodeParsed(benchmark::State& state) {
    auto doc = Document::parse(day_text());
    for (auto _ : state) {
        Day day;
        auto status = read_json(doc->root(), day);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(day);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_StrictDecodeParsed);

void BM_WriteRecord(benchmark::State& state) {
    const Day day = make_day(64 * 1024);
    for (auto _ : state) {
        std::string text = encode_text(day);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_WriteRecord);

void BM_WriteSorted(benchmark::State& state) {
    auto doc = Document::parse(day_text());
    for (auto _ : state) {
        std::string text = write_sorted(doc->root());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_WriteSorted);

void BM_FormatDouble(benchmark::State& state) {
    const double values[] = {1.0, 0.67, 1e16, 1.5e-7, 123456.789, -0.0};
    for (auto _ : state) {
        for (double v : values) {
            std::string text = format_double(v);
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(BM_FormatDouble);

}  // namespace
}  // namespace pb::json
