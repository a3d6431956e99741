#pragma once
// The launch's one update pass: check the release manifest, download and
// verify a newer package, ask the user, install it and restart. It runs on
// its own detached thread and reports only through standard error and the two
// dialogs.

#include <memory>
#include <string>

#include "core/async.hpp"
#include "core/result.hpp"
#include "platform/shell/message_dialog.hpp"
#include "platform/shell/updater/updater_service.hpp"
#include "src/direct_updater/direct_updater_state.hpp"

namespace pb::direct_updater {

enum class UpdatePassOutcome { no_update = 0, failed = 1, skipped = 2, installed = 3 };

// What the pass needs of the application. The services must stay alive until
// the process ends, since nothing waits for the updater thread.
struct UpdaterContext {
    shell::DialogService& dialogs;
    shell::UpdaterService& updater;
    shell::UpdaterSettings settings;
    std::string current_version;
};

// The dialog texts.
inline constexpr const char* kPromptTitle = "Plumeboard 업데이트 준비됨";
inline constexpr const char* kPromptAccept = "지금 다시 시작";
inline constexpr const char* kPromptDecline = "나중에";
inline constexpr const char* kFailureTitle = "Plumeboard 업데이트";
std::string prompt_message(const std::string& version);
std::string failure_message(const std::string& error);

// Runs the pass on the calling thread; the two waits (the user's answer and
// the install) run as blocking jobs on the shared runtime.
UpdatePassOutcome run_update_pass(const UpdaterContext& context, std::shared_ptr<DirectUpdaterState> state);

// Waits for the prompt's answer; a sender dropped without sending is a "no".
bool wait_for_prompt_answer(async::Channel<bool>::Receiver answer);

// Installs the downloaded package through the updater.
Status install_update_blocking(shell::Updater& updater, shell::Update update,
                               const shell::DownloadedPackage& package);

// Starts the detached thread "plumeboard-updater" that runs one pass, and
// returns at once. A thread that cannot be started means no pass this launch.
void spawn_direct_updater(UpdaterContext context);

}  // namespace pb::direct_updater
