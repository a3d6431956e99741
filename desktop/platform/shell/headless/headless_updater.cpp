// The headless updater service: every check answers "no newer release".

#include "platform/shell/headless/headless_updater.hpp"

namespace pb::shell::headless {
namespace {

class NoUpdateUpdater final : public Updater {
public:
    explicit NoUpdateUpdater(std::shared_ptr<HeadlessUpdaterService::Counts> counts)
        : m_counts(std::move(counts)) {}

    Result<std::optional<Update>> check() override {
        m_counts->checks.fetch_add(1);
        return std::optional<Update>{};
    }
    // A check never offers an update, so there is nothing to fetch or install.
    Status check_replaceable() override { return Err{"headless: no update is offered"}; }
    Result<DownloadedPackage> download_verified(const Update&) override {
        return Err{"headless: no update is offered"};
    }
    Status install_downloaded(const Update&, const DownloadedPackage&) override {
        return Err{"headless: no update is offered"};
    }

private:
    std::shared_ptr<HeadlessUpdaterService::Counts> m_counts;
};

}  // namespace

HeadlessUpdaterService::HeadlessUpdaterService() : m_counts(std::make_shared<Counts>()) {}

Result<std::unique_ptr<Updater>> HeadlessUpdaterService::updater(const UpdaterSettings&, std::string_view) {
    m_counts->updaters.fetch_add(1);
    return std::unique_ptr<Updater>(new NoUpdateUpdater(m_counts));
}

void HeadlessUpdaterService::restart() {}

}  // namespace pb::shell::headless
