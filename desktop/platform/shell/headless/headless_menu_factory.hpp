#pragma once
// The headless menu factory: the shared menu model, each step and each node
// operation failing on demand under "menu.<op>", the default menu under the
// titles a test sets, and the installed app menu kept as recorded state.

#include <memory>
#include <mutex>
#include <string>

#include "platform/shell/headless/headless_menu.hpp"
#include "platform/shell/menu_model.hpp"

namespace pb::shell::headless {

class HeadlessBackend;

class HeadlessMenuFactory final : public MenuModelFactory {
public:
    HeadlessMenuFactory(HeadlessBackend& backend, std::string product)
        : MenuModelFactory(std::move(product)), m_backend(backend) {}

    Status set_app_menu(std::shared_ptr<Menu> menu) override;

    std::shared_ptr<Menu> app_menu() const;

protected:
    Status step_impl(Step step, const std::string& id) override;
    Result<std::shared_ptr<MenuNode>> node_impl(MenuNodeData data, MenuEntries children) override;
    std::shared_ptr<MenuRoot> root_impl(MenuEntries children) override;
    std::optional<std::vector<std::string>> default_titles_impl() const override;

private:
    FailCheck fail_check();

    HeadlessBackend& m_backend;
    mutable std::mutex m_mutex;
    std::shared_ptr<Menu> m_app_menu;
};

}  // namespace pb::shell::headless
