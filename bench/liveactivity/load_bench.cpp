// What a timeline request's snapshot loading costs: load() over the four
// candidates, each at the 256 KiB read limit, and one decode of such a copy.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <map>
#include <string>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_storage.hpp"

namespace {

using pb::liveactivity::PlumeboardWidgetSnapshot;

// A well-formed snapshot of exactly `size` bytes: as many blocks as fit,
// then white space.
std::string snapshotOfSize(std::size_t size, long long generatedAtMs) {
    std::string head = R"({"version":1,"generatedAtMs":)" + std::to_string(generatedAtMs) +
                       R"(,"dayKey":"2026-09-10","timezone":"Asia/Seoul","locale":"ko",)"
                       R"("deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10","blocks":[)";
    std::string blocks;
    for (int i = 0;; ++i) {
        std::string block = R"({"id":"block-)" + std::to_string(i) +
                            R"(","noteId":"note-2026-09-10","taskId":"task-)" + std::to_string(i) +
                            R"(","title":"오늘 할 일 )" + std::to_string(i) +
                            R"(","noteTitle":"9월 10일","startMinute":540,"endMinute":600,"done":false,)"
                            R"("inProgress":false,"inherited":false,"color":"#0ea5e9"})";
        if (head.size() + blocks.size() + block.size() + 4 > size) break;
        blocks += (i ? "," : "") + block;
    }
    std::string s = head + blocks + "]}";
    s.append(size - s.size(), ' ');
    return s;
}

class BenchStorage final : public pb::liveactivity::WidgetStorage {
public:
    BenchStorage() {
        m_root = std::filesystem::temp_directory_path() / ("pb-load-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
    }
    ~BenchStorage() override {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::optional<std::filesystem::path> containerDirectory(std::string_view groupID) const override {
        auto dir = m_root / std::string(groupID);
        std::filesystem::create_directories(dir);
        return dir;
    }
    std::optional<std::string> defaultsString(std::string_view suite, std::string_view) const override {
        auto it = defaults.find(std::string(suite));
        if (it == defaults.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string> defaults;

private:
    std::filesystem::path m_root;
};

void BM_LoadFourCandidatesAtTheLimit(benchmark::State& state) {
    BenchStorage storage;
    long long at = 1789000000000;
    for (auto group : PlumeboardWidgetSnapshot::appGroupIDs) {
        auto dir = *storage.containerDirectory(group);
        (void)pb::files::replace_atomically(dir / PlumeboardWidgetSnapshot::fileName,
                                            snapshotOfSize(PlumeboardWidgetSnapshot::readLimit, at++));
        storage.defaults[std::string(group)] = snapshotOfSize(PlumeboardWidgetSnapshot::readLimit, at++);
    }
    for (auto _ : state) {
        auto snapshot = PlumeboardWidgetSnapshot::load(storage);
        if (!snapshot) state.SkipWithError("nothing loaded");
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4 *
                            static_cast<std::int64_t>(PlumeboardWidgetSnapshot::readLimit));
}
BENCHMARK(BM_LoadFourCandidatesAtTheLimit)->Unit(benchmark::kMillisecond);

// The least load() can do: read the two files and the two defaults values and
// parse all four.
void BM_ReadAndParseFourCandidates(benchmark::State& state) {
    BenchStorage storage;
    long long at = 1789000000000;
    for (auto group : PlumeboardWidgetSnapshot::appGroupIDs) {
        auto dir = *storage.containerDirectory(group);
        (void)pb::files::replace_atomically(dir / PlumeboardWidgetSnapshot::fileName,
                                            snapshotOfSize(PlumeboardWidgetSnapshot::readLimit, at++));
        storage.defaults[std::string(group)] = snapshotOfSize(PlumeboardWidgetSnapshot::readLimit, at++);
    }
    for (auto _ : state) {
        for (auto group : PlumeboardWidgetSnapshot::appGroupIDs) {
            auto bytes =
                pb::files::read_file(*storage.containerDirectory(group) / PlumeboardWidgetSnapshot::fileName,
                                     PlumeboardWidgetSnapshot::readLimit);
            if (!bytes.ok()) state.SkipWithError("file unread");
            auto doc = pb::json::Document::parse(*bytes);
            benchmark::DoNotOptimize(doc);
        }
        for (auto group : PlumeboardWidgetSnapshot::appGroupIDs) {
            auto text = storage.defaultsString(group, PlumeboardWidgetSnapshot::defaultsKey);
            auto doc = pb::json::Document::parse(*text);
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4 *
                            static_cast<std::int64_t>(PlumeboardWidgetSnapshot::readLimit));
}
BENCHMARK(BM_ReadAndParseFourCandidates)->Unit(benchmark::kMillisecond);

void BM_DecodeOneCopyAtTheLimit(benchmark::State& state) {
    std::string text = snapshotOfSize(PlumeboardWidgetSnapshot::readLimit, 1);
    for (auto _ : state) {
        auto snapshot = PlumeboardWidgetSnapshot::decode(text);
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeOneCopyAtTheLimit)->Unit(benchmark::kMillisecond);

}  // namespace
