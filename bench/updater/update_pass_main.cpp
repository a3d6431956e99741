// One update pass with the real updater service, for measuring its peak
// resident size as a whole process:
//   update_pass MANIFEST_URL CA_FILE PUBLIC_KEY_BASE64_FILE APP_DIR
// checks the manifest, downloads and verifies the package, accepts the
// prompt and installs into APP_DIR (its program: plumeboard-desktop); the
// restart is only counted. Exit status 0 when the pass installed.
// With --idle it only starts and exits, giving the program's idle size.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/files.hpp"
#include "platform/shell/message_dialog.hpp"
#include "platform/shell/updater/real_updater_service.hpp"
#include "platform/shell/updater/restart.hpp"
#include "src/direct_updater/direct_updater.hpp"

namespace {

using namespace pb;

class AcceptingDialogs final : public shell::DialogService {
public:
    void show(shell::MessageDialogSpec desc, std::function<void(shell::DialogAnswer)> on_answer) override {
        if (!desc.buttons.empty()) {
            on_answer(std::string(direct_updater::kPromptAccept));
        } else {
            std::fprintf(stderr, "%s\n", desc.message.c_str());
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--idle") return 0;
    if (argc != 5) {
        std::fputs("usage: update_pass MANIFEST_URL CA_FILE PUBLIC_KEY_BASE64_FILE APP_DIR\n", stderr);
        return 2;
    }
    auto pubkey = files::read_file(argv[3]);
    if (!pubkey.ok()) return 2;
    auto restarter = std::make_shared<shell::updater::RecordingRestarter>();
    auto service = shell::updater::make_updater_service(
        restarter, {shell::updater::HttpOptions{std::filesystem::path(argv[2])},
                    shell::updater::InstallTarget{argv[4], "plumeboard-desktop"}});
    AcceptingDialogs dialogs;
    const direct_updater::UpdaterContext context{dialogs, *service, {{argv[1]}, *pubkey}, "1.4.42"};
    const auto outcome =
        direct_updater::run_update_pass(context, std::make_shared<direct_updater::DirectUpdaterState>());
    return outcome == direct_updater::UpdatePassOutcome::installed && restarter->calls() == 1 ? 0 : 1;
}
