/*
 * Implements the application core with fixed answers, so tray code under test can be given an app
 * handle and build menus from a real GTK menu factory with no running application behind it.
 */
#pragma once

// Just enough of an application for a tray to hand its handle to handlers,
// for the tray tests.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/app.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"

namespace pb::testing {

class TrayStubCore final : public shell::AppCore {
public:
    TrayStubCore() { m_context.product_name = "Plumeboard"; }
    const shell::AppContext& context() const override { return m_context; }
    std::shared_ptr<shell::Window> window(std::string_view) override { return nullptr; }
    std::vector<std::shared_ptr<shell::Window>> windows() override { return {}; }
    Result<std::shared_ptr<shell::Window>> create_window(const shell::WindowOptions&) override {
        return Err{"stub"};
    }
    // Emitting reports success and drops the event, so a handler that emits carries on as if it
    // had been delivered.
    Status emit_to(std::string_view, const std::string&, const std::string&) override { return {}; }
    Status emit_all(const std::string&, const std::string&) override { return {}; }
    shell::MenuFactory& menus() override { return m_menus; }
    Result<shell::RgbaImage> decode_image(const std::vector<unsigned char>&) override { return Err{"stub"}; }
    Status add_tray_icon(shell::TrayIconSpec) override { return Err{"stub"}; }
    // A reference has to come back and the stub holds no service to refer to, so a call here or to
    // opener() ends the test process.
    shell::DialogService& dialogs() override { std::abort(); }
    shell::Opener& opener() override { std::abort(); }
    Result<std::filesystem::path> app_data_dir() override { return Err{"stub"}; }

protected:
    // The exit code is ignored, so a handler that asks to quit leaves the test running.
    void request_exit_impl(int) override {}

private:
    shell::AppContext m_context;
    shell::gtk::GtkMenuFactory m_menus{nullptr, "Plumeboard", {}};
};

}  // namespace pb::testing
