// The strict record reader (its fast path, and the DOM reader alone) against
// simdjson's raw parse of the same 64 KiB, and the writer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/json/document.hpp"
#include "core/json/on_demand_record.hpp"
#include "core/json/record.hpp"
#include "core/json/writer.hpp"

namespace pb::json {
namespace {

// The values index kStateNames, so the two must keep the same order: Completed is 2 and its name
// is the third. make_day also casts 0 to 2 straight to this type.
enum class State : std::uint8_t { Todo, InProgress, Completed };
constexpr std::string_view kStateNames[] = {"todo", "in_progress", "completed"};
// The argument is unnamed because only its type matters: it picks this overload for State.
std::span<const std::string_view> json_variants(State) {
    return kStateNames;
}

// One entry of Day::tasks. The optional members tell an absent value from an empty or zero one,
// and make_day leaves each of them out of some tasks so that the readers meet both cases.
struct Task {
    std::string noteId;
    std::string taskId;
    std::string text;
    State state = State::Todo;
    std::optional<std::string> dueTime;
    std::optional<std::uint64_t> completedAt;
    double weight = 0;
};
// Ties each JSON name to its member. The strict readers and the writer share this table, but the
// hand-written floor readers below repeat the names, so a renamed or added member must be changed
// there too.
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
bool read_json_fast(OnDemandValue& v, Task& out) {
    return read_record_fast(v, kTask, out);
}
void write_json(Writer& w, const Task& v) {
    write_record(w, kTask, v);
}

// The root object of the benchmark text. The floor readers treat whatever key is not one of the
// other three as `generation`, so a new member here needs its own branch in them.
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
bool read_json_fast(OnDemandValue& v, Day& out) {
    return read_record_fast(v, kDay, out);
}
void write_json(Writer& w, const Day& v) {
    write_record(w, kDay, v);
}

// Adds tasks until the encoded day reaches `target_bytes`, so the text ends at or just past the
// target, by less than one task. Nothing random goes in: the same target gives the same day every
// time, which BM_WriteRecord relies on for its byte count.
Day make_day(std::size_t target_bytes) {
    Day day{1, 42, "2026-12-16", {}};
    // The whole day is encoded again before each task to measure it, which makes the work grow
    // with the square of the size; keep this out of timed loops.
    for (std::size_t i = 0; encode_text(day).size() < target_bytes; ++i) {
        Task t;
        t.noteId = "note-" + std::to_string(i / 7);
        t.taskId = "task-" + std::to_string(i);
        // The quotes must be escaped in JSON and the Korean letters take several bytes each, so
        // readers and writer cannot treat the text as plain ASCII.
        t.text = "할 일 \"" + std::to_string(i) + "\" with some words to read";
        t.state = static_cast<State>(i % 3);
        if (i % 2 == 0) t.dueTime = "09:30";
        // Every third task is completed. For i = 5 the state is 5 % 3 = 2, so completedAt is
        // 1765843200005; 5 is odd, so there is no dueTime; noteId is "note-0" and weight is 1.25.
        if (t.state == State::Completed) t.completedAt = 1765843200000ull + i;
        t.weight = 0.25 * static_cast<double>(i);
        day.tasks.push_back(std::move(t));
    }
    return day;
}

// Built on the first call and kept for the life of the program, so the benchmarks that read text
// all get the same bytes and references to it stay valid.
const std::string& day_text() {
    static const std::string text = encode_text(make_day(64 * 1024));
    return text;
}

void BM_RawParse(benchmark::State& state) {
    // simdjson may read a little past the end of its input, so it gets a padded copy, made once
    // outside the loop and not counted.
    const simdjson::padded_string padded(day_text());
    // The parser outlives the iterations and reuses its buffers, so later rounds do not pay for
    // allocating them.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto root = parser.parse(padded);
        benchmark::DoNotOptimize(root.error());
    }
    // Iterations times text length lets the library report bytes per second, which makes the
    // readers comparable with one another.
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

// The DOM reader alone, as decode_text reads what the fast path declines.
void BM_StrictReadDom(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = Document::parse(day_text());
        if (!doc.ok()) state.SkipWithError(doc.error().c_str());
        auto day = decode_as<Day>(doc->root());
        if (!day.ok()) state.SkipWithError(day.error().c_str());
        benchmark::DoNotOptimize(day);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_StrictReadDom);

// Times only the step from a parsed document to records. The document is parsed once before the
// loop and must outlive it, because the root element refers into it.
void BM_StrictDecodeParsed(benchmark::State& state) {
    auto doc = Document::parse(day_text());
    for (auto _ : state) {
        // A fresh Day each round keeps strings and vectors from reusing the capacity of the round
        // before, so allocation is part of the measured cost.
        Day day;
        auto status = read_json(doc->root(), day);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(day);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_StrictDecodeParsed);

// Floors for any reader of this text, checking nothing: simdjson's On-Demand
// API reading every value as it stands, and the same building the records.
// The second is the least a reader into these records costs; next to
// BM_RawParse it shows how close to the DOM parse a strict read can come.
template <class OnTask>
void read_on_demand(simdjson::ondemand::parser& parser, const simdjson::padded_string& text, Day& day,
                    OnTask on_task) {
    // On-Demand parses as the values are visited, moving forward only. The text and the parser
    // must therefore stay alive and unchanged throughout, and the parser can serve just one
    // document at a time.
    auto doc = parser.iterate(text);
    for (auto field : doc.get_object()) {
        const std::string_view key = field.unescaped_key();
        auto value = field.value();
        if (key == "tasks") {
            // The task is handed over unread, and `on_task` must go through its fields before it
            // returns, since the loop then moves on in the same text.
            for (auto task : value.get_array()) on_task(task.get_object());
        } else if (key == "dayKey") {
            day.dayKey = std::string_view(value.get_string());
        } else if (key == "version") {
            // The cast narrows without a range check, which a strict reader could not do; the text
            // here holds 1.
            day.version = static_cast<std::uint8_t>(std::uint64_t(value.get_uint64()));
        } else {
            day.generation = value.get_uint64();
        }
    }
}

void BM_OnDemandEveryValue(benchmark::State& state) {
    const simdjson::padded_string padded(day_text());
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        Day day;
        // The sum has no meaning of its own: it makes every value's content count, so that the
        // reads cannot be optimised away. A string adds its length and a number its whole part, so
        // a weight of 0.75 adds 0.
        std::size_t seen = 0;
        read_on_demand(parser, padded, day, [&](simdjson::ondemand::object task) {
            for (auto field : task) {
                auto value = field.value();
                // Looking at the type does not consume the value, so the matching getter can still
                // read it afterwards.
                switch (value.type()) {
                    case simdjson::ondemand::json_type::string:
                        seen += std::string_view(value.get_string()).size();
                        break;
                    case simdjson::ondemand::json_type::number:
                        seen += static_cast<std::size_t>(double(value.get_double()));
                        break;
                    default:
                        seen += bool(value.is_null());
                }
            }
        });
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_OnDemandEveryValue);

void BM_OnDemandIntoRecords(benchmark::State& state) {
    const simdjson::padded_string padded(day_text());
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        Day day;
        read_on_demand(parser, padded, day, [&](simdjson::ondemand::object task) {
            // The reference holds only until the next emplace_back, which may move the vector's
            // storage; it is used within this one call. No room is reserved, as the array's length
            // is not known before it is walked.
            Task& t = day.tasks.emplace_back();
            for (auto field : task) {
                const std::string_view key = field.unescaped_key();
                auto value = field.value();
                if (key == "noteId") {
                    // The view points into memory that the parser reuses for its next document, so
                    // the record takes a copy.
                    t.noteId = std::string_view(value.get_string());
                } else if (key == "taskId") {
                    t.taskId = std::string_view(value.get_string());
                } else if (key == "text") {
                    t.text = std::string_view(value.get_string());
                } else if (key == "state") {
                    const std::string_view name = value.get_string();
                    // Any name other than the two tested becomes InProgress, which is part of
                    // checking nothing.
                    t.state = name == "todo"        ? State::Todo
                              : name == "completed" ? State::Completed
                                                    : State::InProgress;
                } else if (key == "dueTime") {
                    t.dueTime = std::string(std::string_view(value.get_string()));
                } else if (key == "completedAt") {
                    t.completedAt = std::uint64_t(value.get_uint64());
                } else {
                    t.weight = value.get_double();
                }
            }
        });
        benchmark::DoNotOptimize(day);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_OnDemandIntoRecords);

// The same floor on the DOM: the parse of a copy of the text, as the strict
// reader makes it, and a walk building the records with no checks.
void BM_DomIntoRecords(benchmark::State& state) {
    simdjson::dom::parser parser;
    const std::string& text = day_text();
    for (auto _ : state) {
        Day day;
        simdjson::dom::object root;
        // `true` asks simdjson to copy the text into its own padded buffer, because a std::string
        // does not promise the padding.
        if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            break;
        }
        for (auto field : root) {
            if (field.key == "tasks") {
                simdjson::dom::array tasks;
                if (field.value.get(tasks) != simdjson::SUCCESS) continue;
                // The DOM already knows the element count, so one allocation can hold the tasks;
                // the On-Demand reader has no such count.
                day.tasks.reserve(tasks.size());
                for (auto task : tasks) {
                    Task& t = day.tasks.emplace_back();
                    simdjson::dom::object members;
                    if (task.get(members) != simdjson::SUCCESS) continue;
                    for (auto m : members) {
                        std::string_view text_value;
                        if (m.key == "completedAt") {
                            std::uint64_t at = 0;
                            // Goes through a local so that the optional is set only when a number
                            // was read; otherwise it stays empty.
                            if (m.value.get(at) == simdjson::SUCCESS) t.completedAt = at;
                        } else if (m.key == "weight") {
                            if (m.value.get(t.weight) != simdjson::SUCCESS) continue;
                        } else if (m.value.get(text_value) != simdjson::SUCCESS) {
                            continue;  // the other members are texts
                        } else if (m.key == "noteId") {
                            t.noteId = text_value;
                        } else if (m.key == "taskId") {
                            t.taskId = text_value;
                        } else if (m.key == "text") {
                            t.text = text_value;
                        } else if (m.key == "state") {
                            t.state = text_value == "todo"        ? State::Todo
                                      : text_value == "completed" ? State::Completed
                                                                  : State::InProgress;
                        } else {
                            t.dueTime = std::string(text_value);
                        }
                    }
                }
            } else if (field.key == "dayKey") {
                std::string_view key;
                if (field.value.get(key) == simdjson::SUCCESS) day.dayKey = key;
            } else if (field.key == "version") {
                std::uint64_t version = 0;
                if (field.value.get(version) == simdjson::SUCCESS)
                    day.version = static_cast<std::uint8_t>(version);
            } else {
                if (field.value.get(day.generation) != simdjson::SUCCESS) continue;
            }
        }
        benchmark::DoNotOptimize(day);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_DomIntoRecords);

void BM_WriteRecord(benchmark::State& state) {
    // Same target as day_text(), hence the same encoded text, so the size used for the byte count
    // below fits what is written here.
    const Day day = make_day(64 * 1024);
    for (auto _ : state) {
        std::string text = encode_text(day);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(day_text().size()));
}
BENCHMARK(BM_WriteRecord);

// Times writing from a parsed document instead of from records. The bytes counted are those of the
// source text, not of the string returned.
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
    // A spread of shapes: whole, short fraction, very large, very small, many digits and negative
    // zero. One iteration formats all six, so the time reported is for six calls, not one.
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
