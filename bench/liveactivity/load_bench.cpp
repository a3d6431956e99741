// What a timeline request's snapshot loading costs: load() over the four
// candidates, each at the 256 KiB read limit, beside the least any loader
// does (read the four, parse and decode the one returned), and one decode of
// such a copy.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The file's bytes by the least a reader can do: one open, one read into a
// buffer of the file's size, and the read that finds the end.
std::string readWhole(const std::filesystem::path& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t size = 0;
        for (ssize_t n; (n = ::read(fd, bytes.data() + size, bytes.size() - size)) > 0;)
            size += static_cast<std::size_t>(n);
        bytes.resize(size);
    }
    ::close(fd);
    return bytes;
}

// What any correct load() must do: read the two files and the two defaults
// values, then parse and decode the copy it returns (the newest), which is
// known here beforehand; choosing it costs the loader more.
void BM_ReadFourDecodeTheChosen(benchmark::State& state) {
    BenchStorage storage;
    long long at = 1789000000000;
    for (auto group : PlumeboardWidgetSnapshot::appGroupIDs) {
        auto dir = *storage.containerDirectory(group);
        (void)pb::files::replace_atomically(dir / PlumeboardWidgetSnapshot::fileName,
                                            snapshotOfSize(PlumeboardWidgetSnapshot::readLimit, at++));
        storage.defaults[std::string(group)] = snapshotOfSize(PlumeboardWidgetSnapshot::readLimit, at++);
    }
    // The newest is the last group's defaults value; load() returns it.
    const std::string_view newestGroup =
        PlumeboardWidgetSnapshot::appGroupIDs[std::size(PlumeboardWidgetSnapshot::appGroupIDs) - 1];
    const auto loaded = PlumeboardWidgetSnapshot::load(storage);
    if (!loaded || loaded->generatedAtMs != at - 1) {
        state.SkipWithError("load() returns another copy than the floor decodes");
        return;
    }
    std::vector<std::filesystem::path> files;
    for (auto group : PlumeboardWidgetSnapshot::appGroupIDs)
        files.push_back(*storage.containerDirectory(group) / PlumeboardWidgetSnapshot::fileName);
    for (auto _ : state) {
        for (const auto& file : files) {
            auto bytes = readWhole(file);
            if (bytes.size() != PlumeboardWidgetSnapshot::readLimit) state.SkipWithError("file unread");
            benchmark::DoNotOptimize(bytes);
        }
        std::optional<std::string> newest;
        for (auto group : PlumeboardWidgetSnapshot::appGroupIDs) {
            auto text = storage.defaultsString(group, PlumeboardWidgetSnapshot::defaultsKey);
            if (group == newestGroup) newest = std::move(text);
            benchmark::DoNotOptimize(text);
        }
        auto snapshot = PlumeboardWidgetSnapshot::decode(*newest);
        if (!snapshot) state.SkipWithError("nothing decoded");
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4 *
                            static_cast<std::int64_t>(PlumeboardWidgetSnapshot::readLimit));
}
BENCHMARK(BM_ReadFourDecodeTheChosen)->Unit(benchmark::kMillisecond);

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
