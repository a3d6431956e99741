// widget_set_snapshot with content that does not change, against writing the
// same bytes to four files through a temporary and a rename: what the store
// does at the least (two containers, two defaults suites).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/foundation/widget_reload.hpp"
#include "src/widget_snapshot/widget_snapshot.hpp"

namespace {

namespace fs = std::filesystem;
namespace id = pb::app_identity;

// A valid snapshot of about `size` bytes.
std::string snapshotOfSize(std::size_t size) {
    // Ends with the blocks array still open; the return statement closes it with "]}".
    const std::string head = R"({"version":1,"generatedAtMs":1789000000000,"dayKey":"2026-09-10",)"
                             R"("timezone":"Asia/Seoul","locale":"ko",)"
                             R"("deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10","blocks":[)";
    std::string blocks;
    // The loop has no bound of its own and ends through the size check below.
    for (int i = 0;; ++i) {
        std::string block = R"({"id":"block-)" + std::to_string(i) +
                            R"(","noteId":"note-2026-09-10","taskId":"task-)" + std::to_string(i) +
                            R"(","title":"오늘 할 일 )" + std::to_string(i) +
                            R"(","startMinute":540,"endMinute":600,"done":false,"color":"#0ea5e9"})";
        // The 3 reserves a comma and the closing "]}", so adding a block cannot push the text past
        // size. For size 1000, the head is 177 bytes and a block with a one-digit index 153, so
        // five fit: 177 + 5 * 153 + 4 commas + 2 = 948. A size too small for one block gives an
        // empty array, and the text may then be longer than size.
        if (head.size() + blocks.size() + block.size() + 3 > size) break;
        blocks += (i ? "," : "") + block;
    }
    return head + blocks + "]}";
}

// Points the process-wide app groups, user defaults and widget center at a scratch directory, so
// the store under test writes there. It must be constructed before the first widget_set_snapshot
// call. The process id in the name keeps two bench processes running at once apart, and removal at
// scope end lets the next benchmark start from an empty directory.
struct Place {
    Place() {
        root = fs::temp_directory_path() / ("pb-store-bench-" + std::to_string(::getpid()));
        fs::create_directories(root);
        pb::foundation::install_app_group_containers(std::make_shared<pb::foundation::DiskAppGroupContainers>(
            root / "groups",
            std::vector<std::string>{std::string(id::app_group_ids[0]), std::string(id::app_group_id)}));
        pb::foundation::install_user_defaults(std::make_shared<pb::foundation::DiskUserDefaults>(
            root / "defaults", std::string(id::bundle_identifier)));
        pb::foundation::install_widget_center(
            std::make_shared<pb::foundation::MarkerFileWidgetCenter>(fs::path()));
    }
    ~Place() {
        // The error_code overload reports failure without throwing; a filesystem exception leaving
        // a destructor would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

void storeUnchanged(benchmark::State& state) {
    Place place;
    const std::string text = snapshotOfSize(static_cast<std::size_t>(state.range(0)));
    // Stores the text once before timing, so the timed calls meet content that is already there.
    // Without this the first iteration would measure a real change.
    if (!pb::widget_snapshot::widget_set_snapshot(text).ok()) state.SkipWithError("first store failed");
    for (auto _ : state) {
        auto answer = pb::widget_snapshot::widget_set_snapshot(text);
        if (!answer.ok()) state.SkipWithError(answer.error().c_str());
        benchmark::DoNotOptimize(answer);
    }
    // Counts the snapshot text once per iteration, however many files are written. fourFileWrites
    // counts the same way, so the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void fourFileWrites(benchmark::State& state) {
    Place place;
    const std::string text = snapshotOfSize(static_cast<std::size_t>(state.range(0)));
    // The directories are made before timing, so the loop pays for the file replacements and not
    // for directory creation.
    for (int i = 0; i < 4; ++i) fs::create_directories(place.root / "plain" / std::to_string(i));
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            auto st =
                pb::files::replace_atomically(place.root / "plain" / std::to_string(i) / "copy.json", text);
            if (!st.ok()) state.SkipWithError(st.error().c_str());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_StoreUnchanged(benchmark::State& state) {
    storeUnchanged(state);
}
void BM_FourFileWrites(benchmark::State& state) {
    fourFileWrites(state);
}
// Arg is the snapshot size in bytes, read back through state.range(0). Real time is used because
// waiting for the disk takes no CPU time and would otherwise be missing from the result.
BENCHMARK(BM_StoreUnchanged)->Arg(49 * 1000)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourFileWrites)->Arg(49 * 1000)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
