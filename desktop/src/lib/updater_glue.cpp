// How the shell starts the launch's update pass, and the updater service of
// a desktop run.

#include "src/lib/updater_glue.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "config/app_origins.hpp"
#include "platform/shell/updater/real_updater_service.hpp"
#include "platform/shell/updater/restart.hpp"
#include "src/direct_updater/direct_updater.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/setup.hpp"

namespace pb {
namespace {

// Stands in when no updater can be had, so the pass still runs and reports
// "updater unavailable" instead of being skipped in silence.
class UnavailableUpdaterService final : public shell::UpdaterService {
public:
    explicit UnavailableUpdaterService(std::string why) : m_why(std::move(why)) {}
    Result<std::unique_ptr<shell::Updater>> updater(const shell::UpdaterSettings&,
                                                    std::string_view) override {
        return Err{m_why};
    }
    void restart() override {}

private:
    std::string m_why;
};

}  // namespace

void spawn_direct_updater_for_app(const shell::AppHandle& app,
                                  std::shared_ptr<shell::UpdaterService> updater) {
    if (!updater) updater = std::make_shared<UnavailableUpdaterService>("no updater service is registered");
    // The detached thread holds references: the service and the application
    // stay for the whole process, never destroyed.
    static auto* keep =
        new std::vector<std::pair<std::shared_ptr<shell::UpdaterService>, shell::AppHandle>>();
    static auto* keep_mutex = new std::mutex();
    {
        std::lock_guard lock(*keep_mutex);
        keep->emplace_back(updater, app);
    }
    // The built-in settings only: nothing at run time changes the endpoint or
    // the public key, and the service has no switch that skips verification.
    const shell::AppContext& ctx = app.context();
    direct_updater::spawn_direct_updater(direct_updater::UpdaterContext{
        app.dialogs(), *updater, shell::UpdaterSettings{ctx.updater.endpoints, ctx.updater.pubkey},
        ctx.version});
}

std::shared_ptr<shell::UpdaterService> make_app_updater_service() {
    auto restarter = shell::updater::ProcessRestarter::create([] {
        if (auto app = shared_app_handle().get()) app->exit(0);
    });
    if (!restarter.ok()) return std::make_shared<UnavailableUpdaterService>(restarter.error());
    shell::updater::RealUpdaterOptions options;
    if (!config::kUpdaterCaFile.empty()) options.http.ca_file = std::filesystem::path(config::kUpdaterCaFile);
    return shell::updater::make_updater_service(
        std::shared_ptr<shell::updater::Restarter>(std::move(restarter).value()), std::move(options));
}

}  // namespace pb
