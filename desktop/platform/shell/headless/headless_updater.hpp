#pragma once
// The headless updater service: it never reaches the network. Every check
// answers "no newer release", as an endpoint answering 204 would, so a
// headless run can make its launch's update pass without contacting the
// configured origin.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/shell/updater/updater_service.hpp"

namespace pb::shell::headless {

class HeadlessUpdaterService final : public UpdaterService {
public:
    HeadlessUpdaterService();

    Result<std::unique_ptr<Updater>> updater(const UpdaterSettings& settings,
                                             std::string_view current_version) override;
    // Never reached while no update is offered; returns without restarting.
    void restart() override;

    // What the passes did; thread-safe.
    std::size_t updaters_built() const { return m_counts->updaters.load(); }
    std::size_t checks() const { return m_counts->checks.load(); }

    struct Counts {
        std::atomic<std::size_t> updaters{0};
        std::atomic<std::size_t> checks{0};
    };

private:
    // Shared with the updaters handed out, which may outlive the service.
    std::shared_ptr<Counts> m_counts;
};

}  // namespace pb::shell::headless
