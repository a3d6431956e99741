/*
 * Checks the record that keeps an update pass in order, one operation at a time. `reach` walks a
 * new record to a start phase, `apply` runs the operation, and the table test compares its result
 * and the snapshot with the row. The phases follow one another as Idle, Checking, Downloading,
 * Downloaded, Prompting, Installing and Restarting. An operation out of turn, or one for another
 * version than the phase holds, has to leave the record as it was. The dismissed version is kept
 * beside the phase and outlives a new check.
 */
#include "src/direct_updater/direct_updater_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace pb::direct_updater {
namespace {

using Kind = UpdatePhase::Kind;

// Brings a fresh record into `phase` along the road a pass takes, with
// `dismissed` remembered first.
void reach(DirectUpdaterState& s, const UpdatePhase& phase, const std::optional<std::string>& dismissed) {
    // A version becomes dismissed by being declined, so the record is first led through a whole
    // prompt for it. mark_declined brings it back to Idle, from where the walk to `phase` can
    // start as on a new record.
    if (dismissed) {
        ASSERT_TRUE(s.try_begin_check());
        ASSERT_TRUE(s.begin_download(*dismissed));
        ASSERT_TRUE(s.mark_downloaded(*dismissed));
        ASSERT_TRUE(s.begin_prompt(*dismissed));
        s.mark_declined(*dismissed);
    }
    const std::string& v = phase.version;
    if (phase.kind == Kind::Idle) return;
    // From here each step is taken only if the wanted phase lies further on. The steps have to
    // succeed in this order, since each operation accepts just the phase before it. The ASSERT
    // macros need a function returning void, which is why the record is changed through a
    // reference.
    ASSERT_TRUE(s.try_begin_check());
    if (phase.kind == Kind::Checking) return;
    // A start phase from Downloading on must not carry the dismissed version itself:
    // begin_download would refuse it and the walk would stop here. The rows that need both equal
    // start from Checking or Idle.
    ASSERT_TRUE(s.begin_download(v));
    if (phase.kind == Kind::Downloading) return;
    ASSERT_TRUE(s.mark_downloaded(v));
    if (phase.kind == Kind::Downloaded) return;
    ASSERT_TRUE(s.begin_prompt(v));
    if (phase.kind == Kind::Prompting) return;
    ASSERT_TRUE(s.mark_accepted(v));
    if (phase.kind == Kind::Installing) return;
    ASSERT_TRUE(s.mark_restarting(v));
}

// Names the operations, so that a row of the table can hold one as plain data and `apply` can call
// it.
enum class Op {
    TryBeginCheck,
    FinishCheck,
    BeginDownload,
    MarkDownloaded,
    MarkDownloadFailed,
    BeginPrompt,
    MarkDeclined,
    MarkAccepted,
    MarkInstallFailed,
    MarkRestarting,
};

// The result of the operation; nothing for those that return nothing.
std::optional<bool> apply(DirectUpdaterState& s, Op op, const std::string& v) {
    // TryBeginCheck and FinishCheck take no version, so `v` goes unused for them and their rows
    // pass an empty text.
    switch (op) {
        case Op::TryBeginCheck:
            return s.try_begin_check();
        case Op::FinishCheck:
            s.finish_check();
            return std::nullopt;
        case Op::BeginDownload:
            return s.begin_download(v);
        case Op::MarkDownloaded:
            return s.mark_downloaded(v);
        case Op::MarkDownloadFailed:
            s.mark_download_failed(v);
            return std::nullopt;
        case Op::BeginPrompt:
            return s.begin_prompt(v);
        case Op::MarkDeclined:
            s.mark_declined(v);
            return std::nullopt;
        case Op::MarkAccepted:
            return s.mark_accepted(v);
        case Op::MarkInstallFailed:
            s.mark_install_failed(v);
            return std::nullopt;
        case Op::MarkRestarting:
            return s.mark_restarting(v);
    }
    // Reached by no enumerator, as each case above returns; it gives the function a value on the
    // path after the switch.
    return std::nullopt;
}

// One transition: `start` and `dismissed` describe the record before `op` is called with `arg`,
// the last three fields what is expected afterwards. `result` is empty for operations that return
// nothing, which is different from an expected false.
struct Row {
    const char* name;
    UpdatePhase start;
    std::optional<std::string> dismissed;
    Op op;
    std::string arg;
    std::optional<bool> result;
    UpdatePhase phase;
    std::optional<std::string> dismissed_after;
};

const UpdatePhase kIdle = UpdatePhase::Idle();
const UpdatePhase kChecking = UpdatePhase::Checking();
UpdatePhase downloading(const char* v) {
    return UpdatePhase::Downloading(v);
}
UpdatePhase downloaded(const char* v) {
    return UpdatePhase::Downloaded(v);
}
UpdatePhase prompting(const char* v) {
    return UpdatePhase::Prompting(v);
}
UpdatePhase installing(const char* v) {
    return UpdatePhase::Installing(v);
}
UpdatePhase restarting(const char* v) {
    return UpdatePhase::Restarting(v);
}

// `reach` builds on this: for an Idle start it returns at once and leaves the new record
// untouched.
TEST(DirectUpdaterState, StartsIdle) {
    DirectUpdaterState s;
    EXPECT_EQ(s.snapshot(), (DirectUpdaterSnapshot{kIdle, std::nullopt, false}));
}

TEST(DirectUpdaterState, Transitions) {
    const std::nullopt_t none = std::nullopt;
    // Versions are compared byte for byte, so "1.5.00" and "1.5.0" are different and so are "-RC"
    // and "-rc". Downloading the dismissed version is refused and also ends the check, from
    // Checking to Idle, while any other refusal keeps the phase. A declined prompt and a failed
    // install both dismiss their version and replace an older one: "1.4.0" gives way to "1.5.0". A
    // failed download goes back to Idle without dismissing, so the version can be offered again.
    const Row rows[] = {
        {"check from idle", kIdle, none, Op::TryBeginCheck, "", true, kChecking, none},
        {"second check while checking", kChecking, none, Op::TryBeginCheck, "", false, kChecking, none},
        {"check while prompting", prompting("1.5.0"), none, Op::TryBeginCheck, "", false, prompting("1.5.0"),
         none},
        {"check while restarting", restarting("1.5.0"), none, Op::TryBeginCheck, "", false,
         restarting("1.5.0"), none},
        {"check keeps the dismissed version", kIdle, "1.4.0", Op::TryBeginCheck, "", true, kChecking,
         "1.4.0"},

        {"finish a check", kChecking, none, Op::FinishCheck, "", none, kIdle, none},
        {"finish while downloading", downloading("1.5.0"), none, Op::FinishCheck, "", none,
         downloading("1.5.0"), none},

        {"download", kChecking, none, Op::BeginDownload, "1.5.0", true, downloading("1.5.0"), none},
        {"download of the dismissed version", kChecking, "1.5.0", Op::BeginDownload, "1.5.0", false, kIdle,
         "1.5.0"},
        {"download of another version", kChecking, "1.5.1", Op::BeginDownload, "1.5.0", true,
         downloading("1.5.0"), "1.5.1"},
        {"download while idle", kIdle, "1.5.0", Op::BeginDownload, "1.5.0", false, kIdle, "1.5.0"},
        {"download while downloading", downloading("1.5.0"), none, Op::BeginDownload, "1.5.0", false,
         downloading("1.5.0"), none},
        {"empty version text", kChecking, none, Op::BeginDownload, "", true, downloading(""), none},

        {"downloaded", downloading("1.5.0"), none, Op::MarkDownloaded, "1.5.0", true, downloaded("1.5.0"),
         none},
        {"downloaded, bytes differ", downloading("1.5.00"), none, Op::MarkDownloaded, "1.5.0", false,
         downloading("1.5.00"), none},
        {"downloaded, case differs", downloading("1.5.0-RC"), none, Op::MarkDownloaded, "1.5.0-rc", false,
         downloading("1.5.0-RC"), none},
        {"empty matches only empty", downloading(""), none, Op::MarkDownloaded, "1.5.0", false,
         downloading(""), none},
        {"empty matches empty", downloading(""), none, Op::MarkDownloaded, "", true, downloaded(""), none},
        {"downloaded while checking", kChecking, none, Op::MarkDownloaded, "", false, kChecking, none},

        {"download failed", downloading("1.5.0"), "1.4.0", Op::MarkDownloadFailed, "1.5.0", none, kIdle,
         "1.4.0"},
        {"download failed does not dismiss", downloading("1.5.0"), none, Op::MarkDownloadFailed, "1.5.0",
         none, kIdle, none},
        {"download failed, other version", downloading("1.5.0"), none, Op::MarkDownloadFailed, "1.5.1", none,
         downloading("1.5.0"), none},
        {"download failed when downloaded", downloaded("1.5.0"), none, Op::MarkDownloadFailed, "1.5.0", none,
         downloaded("1.5.0"), none},

        {"prompt", downloaded("1.5.0"), none, Op::BeginPrompt, "1.5.0", true, prompting("1.5.0"), none},
        {"prompt, other version", downloaded("1.5.0"), none, Op::BeginPrompt, "1.5.1", false,
         downloaded("1.5.0"), none},
        {"prompt while downloading", downloading("1.5.0"), none, Op::BeginPrompt, "1.5.0", false,
         downloading("1.5.0"), none},

        {"declined", prompting("1.5.0"), none, Op::MarkDeclined, "1.5.0", none, kIdle, "1.5.0"},
        {"declined replaces", prompting("1.5.0"), "1.4.0", Op::MarkDeclined, "1.5.0", none, kIdle, "1.5.0"},
        {"declined, other version", prompting("1.5.0"), none, Op::MarkDeclined, "1.5.1", none,
         prompting("1.5.0"), none},
        {"declined while installing", installing("1.5.0"), none, Op::MarkDeclined, "1.5.0", none,
         installing("1.5.0"), none},

        {"accepted", prompting("1.5.0"), none, Op::MarkAccepted, "1.5.0", true, installing("1.5.0"), none},
        {"accepted, other version", prompting("1.5.0"), none, Op::MarkAccepted, "1.5.1", false,
         prompting("1.5.0"), none},
        {"accepted while downloaded", downloaded("1.5.0"), none, Op::MarkAccepted, "1.5.0", false,
         downloaded("1.5.0"), none},

        {"install failed", installing("1.5.0"), none, Op::MarkInstallFailed, "1.5.0", none, kIdle, "1.5.0"},
        {"install failed replaces", installing("1.5.0"), "1.4.0", Op::MarkInstallFailed, "1.5.0", none, kIdle,
         "1.5.0"},
        {"install failed, other version", installing("1.5.0"), none, Op::MarkInstallFailed, "1.5.1", none,
         installing("1.5.0"), none},
        {"install failed while prompting", prompting("1.5.0"), none, Op::MarkInstallFailed, "1.5.0", none,
         prompting("1.5.0"), none},

        {"restarting", installing("1.5.0"), none, Op::MarkRestarting, "1.5.0", true, restarting("1.5.0"),
         none},
        {"restarting, other version", installing("1.5.0"), none, Op::MarkRestarting, "1.5.1", false,
         installing("1.5.0"), none},
        {"restarting twice", restarting("1.5.0"), none, Op::MarkRestarting, "1.5.0", false,
         restarting("1.5.0"), none},
        {"restarting while prompting", prompting("1.5.0"), none, Op::MarkRestarting, "1.5.0", false,
         prompting("1.5.0"), none},
        {"nothing leaves restarting", restarting("1.5.0"), none, Op::MarkInstallFailed, "1.5.0", none,
         restarting("1.5.0"), none},
    };
    // Each row gets its own record, so the order of the rows does not matter.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DirectUpdaterState s;
        reach(s, row.start, row.dismissed);
        // Read after `reach`, because a row that starts in Restarting has the flag set already by
        // the walk there.
        const bool flag_before = s.snapshot().restart_requested;
        EXPECT_EQ(apply(s, row.op, row.arg), row.result);
        const auto after = s.snapshot();
        EXPECT_EQ(after.phase, row.phase);
        EXPECT_EQ(after.dismissed_version, row.dismissed_after);
        // The flag may turn on only through a successful mark_restarting and may not be cleared by
        // anything else. For "restarting twice" the operation gives false, yet the flag stays true
        // from before. An empty result compares unequal to true, so operations without a result
        // expect no change.
        EXPECT_EQ(after.restart_requested,
                  flag_before || (row.op == Op::MarkRestarting && row.result == true));
    }
}

}  // namespace
}  // namespace pb::direct_updater
