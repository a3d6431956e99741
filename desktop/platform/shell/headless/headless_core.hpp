/*
 * Ties one application's headless state together: windows and trays live here, while menus,
 * dialogs and URL opening are delegated to member services. All of them share one backend, which
 * decides whether an operation fails and receives the records. Windows point back to the core
 * weakly so that they can leave the list on destruction, and that is why the core must be owned by
 * a shared_ptr.
 */
#pragma once
// The headless application core: the window registry, events to webviews,
// the tray, image decoding and the app data directory, each written as a
// record and open to failure injection.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/app.hpp"
#include "platform/shell/headless/headless_dialogs.hpp"
#include "platform/shell/headless/headless_menu_factory.hpp"
#include "platform/shell/headless/headless_window.hpp"

namespace pb::shell::headless {

class HeadlessBackend;

class HeadlessCore final : public AppCore, public std::enable_shared_from_this<HeadlessCore> {
public:
    // The context parameter is moved into m_context first, and m_menus then reads the product name
    // from the member, not from the emptied parameter.
    HeadlessCore(HeadlessBackend& backend, AppContext context)
        : m_backend(backend),
          m_context(std::move(context)),
          m_menus(backend, m_context.product_name),
          m_dialogs(backend),
          m_opener(backend) {}

    const AppContext& context() const override { return m_context; }

    std::shared_ptr<Window> window(std::string_view label) override { return find(label); }
    // Same lookup as window(), but with the concrete type, for callers that need headless-only
    // controls. Returns null for an unknown label.
    std::shared_ptr<HeadlessWindow> find(std::string_view label);
    std::vector<std::shared_ptr<Window>> windows() override;
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;
    void remove(const std::string& label);

    Status emit_to(std::string_view label, const std::string& event, const std::string& payload) override;
    Status emit_all(const std::string& event, const std::string& payload) override;
    void record_event(std::string_view label, const std::string& event, const std::string& payload);

    MenuFactory& menus() override { return m_menus; }
    HeadlessMenuFactory& headless_menus() { return m_menus; }

    Result<RgbaImage> decode_image(const std::vector<unsigned char>& bytes) override;
    Status add_tray_icon(TrayIconSpec desc) override;
    std::vector<TrayIconSpec> trays() const;

    DialogService& dialogs() override { return m_dialogs; }
    HeadlessDialogs& headless_dialogs() { return m_dialogs; }
    Opener& opener() override { return m_opener; }

    Result<std::filesystem::path> app_data_dir() override;

protected:
    // The headless loop looks for the exit request after every step.
    void request_exit_impl(int) override {}

private:
    // Held by reference, here and in the member services, so the backend must outlive the core.
    HeadlessBackend& m_backend;
    // Must stay declared before m_menus, whose initializer reads it; members are initialized in
    // declaration order.
    AppContext m_context;
    HeadlessMenuFactory m_menus;
    HeadlessDialogs m_dialogs;
    HeadlessOpener m_opener;
    // Guards m_windows and m_trays only; the menu factory and the dialogs have their own locks.
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<HeadlessWindow>> m_windows;
    std::vector<TrayIconSpec> m_trays;
};

}  // namespace pb::shell::headless
