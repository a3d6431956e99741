#include "src/direct_updater/direct_updater.hpp"

#include <utility>

#include "core/boundary.hpp"
#include "core/diagnostics.hpp"

namespace pb::direct_updater {
namespace {

// The line is written as it stands with its own line break, so an empty
// error text still keeps ": " and one ending in a line break keeps it.
void write_diagnostic(const std::string& phrase, const std::string& error) {
    pb::diag::write_line("[plumeboard] " + phrase + ": " + error + "\n");
}

// Waits are unbounded; this only keeps each single wait within the clock's
// comfortable range.
constexpr double kAnswerWaitSlice = 3600.0;

}  // namespace

std::string prompt_message(const std::string& version) {
    return "Plumeboard " + version + " 다운로드와 검증이 끝났어요.\n\n지금 적용하고 다시 시작할까요?";
}

std::string failure_message(const std::string& error) {
    return "업데이트를 적용하지 못했어요.\n" + error;
}

bool wait_for_prompt_answer(async::Channel<bool>::Receiver answer) {
    while (true) {
        auto received = answer.receive_for(kAnswerWaitSlice);
        if (received.status == async::RecvStatus::Value) return *received.value;
        if (received.status == async::RecvStatus::Closed) return false;
    }
}

Status install_update_blocking(shell::Updater& updater, shell::Update update,
                               const shell::DownloadedPackage& package) {
    return updater.install_downloaded(update, package);
}

UpdatePassOutcome run_update_pass(const UpdaterContext& context, std::shared_ptr<DirectUpdaterState> state) {
    if (!state->try_begin_check()) return UpdatePassOutcome::skipped;

    auto updater = context.updater.updater(context.settings, context.current_version);
    if (!updater.ok()) {
        write_diagnostic("updater unavailable", updater.error());
        state->finish_check();
        return UpdatePassOutcome::failed;
    }

    auto checked = (*updater)->check();
    if (!checked.ok()) {
        write_diagnostic("update check failed", checked.error());
        state->finish_check();
        return UpdatePassOutcome::failed;
    }
    if (!checked->has_value()) {
        state->finish_check();
        return UpdatePassOutcome::no_update;
    }
    shell::Update update = std::move(**checked);
    const std::string v = update.version;
    if (!state->begin_download(v)) return UpdatePassOutcome::skipped;

    // A folder this process cannot replace costs one line, not a download
    // and a question whose yes could only fail.
    if (Status replaceable = (*updater)->check_replaceable(); !replaceable.ok()) {
        write_diagnostic("update " + v + " cannot be installed", replaceable.error());
        state->mark_download_failed(v);
        return UpdatePassOutcome::failed;
    }

    // A package kept in a file is removed when `package` goes: on every
    // return below, and before the restart.
    auto package = (*updater)->download_verified(update);
    if (!package.ok()) {
        write_diagnostic("update " + v + " download failed", package.error());
        state->mark_download_failed(v);
        return UpdatePassOutcome::failed;
    }
    if (!state->mark_downloaded(v) || !state->begin_prompt(v)) return UpdatePassOutcome::skipped;

    auto [sender, receiver] = async::Channel<bool>::make();
    // Shared so the callback stays copyable; dropping its last copy without a
    // call closes the channel, which reads as a "no".
    auto answer_sender = std::make_shared<async::Channel<bool>::Sender>(std::move(sender));
    context.dialogs.show(
        shell::MessageDialogSpec{
            kPromptTitle, prompt_message(v), shell::DialogKind::Info, {kPromptAccept, kPromptDecline}},
        [answer_sender](shell::DialogAnswer chosen) {
            answer_sender->send(chosen && *chosen == kPromptAccept);
        });
    answer_sender.reset();

    auto accepted = async::Runtime::shared().run_blocking<bool>(
        [receiver = std::move(receiver)]() mutable { return wait_for_prompt_answer(std::move(receiver)); });
    if (!accepted.ok() || !*accepted) {
        state->mark_declined(v);
        return UpdatePassOutcome::skipped;
    }
    if (!state->mark_accepted(v)) return UpdatePassOutcome::skipped;

    shell::Updater* installer = updater->get();
    auto installed = async::Runtime::shared().run_blocking<Status>(
        [installer, record = update, downloaded = &*package]() mutable {
            return install_update_blocking(*installer, std::move(record), *downloaded);
        });
    package = Err{std::string()};  // the package's file is no longer needed
    if (!installed.ok()) {
        state->mark_install_failed(v);
        write_diagnostic("update " + v + " install task failed", installed.error());
        return UpdatePassOutcome::failed;
    }
    if (!installed->ok()) {
        state->mark_install_failed(v);
        context.dialogs.show(
            shell::MessageDialogSpec{
                kFailureTitle, failure_message(installed->error()), shell::DialogKind::Info, {}},
            [](shell::DialogAnswer) {});
        return UpdatePassOutcome::failed;
    }
    if (state->mark_restarting(v)) {
        // Does not return in production; a test stand-in does, and the pass
        // then ends as installed.
        context.updater.restart();
    }
    return UpdatePassOutcome::installed;
}

void spawn_direct_updater(UpdaterContext context) {
    auto state = std::make_shared<DirectUpdaterState>();
    auto started = async::start_thread("plumeboard-updater", 0, async::Detach::Yes,
                                       [context = std::move(context), state]() {
                                           // A failure ends this thread only, saying what ended it.
                                           boundary_call({"plumeboard", "update pass failed"},
                                                         [&] { (void)run_update_pass(context, state); });
                                       });
    // A thread that cannot start is dropped without a message.
    (void)started;
}

}  // namespace pb::direct_updater
