#pragma once
// Menus on GTK: the shared menu model (platform/shell/menu_model.hpp, so
// reading a menu back never touches GTK), converted on the GTK
// thread into a GMenu with GActions and accelerators for the main window's
// menu bar, or into a GtkMenu for the tray. A check mark set on the model
// later follows into every converted view.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/gtk/gtk_types.hpp"
#include "platform/shell/menu_model.hpp"

namespace pb::shell::gtk {

// Called on the GTK thread with the id of the chosen item.
using MenuItemHandler = std::function<void(const std::string& id)>;

// The GTK accelerator string for a framework accelerator ("CmdOrCtrl+Plus"
// gives "<Primary>plus", "Ctrl+Cmd+F" gives "<Control><Super>f"); an error
// names the accelerator that GTK cannot express.
Result<std::string> gtk_accelerator(std::string_view accelerator);

// Marks the application's action `detailed` ("app.name") as one whose keys
// act before a window's page (see gtk_page_keys.hpp). An action later
// removed from the application is skipped.
void act_before_page(GtkApplication* app, const std::string& detailed);
// Activates the action of `window`'s application that acts before the page
// and has this key; false when none has it.
bool activate_before_page_key(GtkWindow* window, const GdkEventKey* event);

class GtkMenuFactory final : public MenuModelFactory {
public:
    // `app` may be null: set_app_menu then only records the menu and builds
    // its GMenu without installing it (for tests of the conversion).
    // `on_item` receives app-menu choices; `on_predefined` the choices of
    // the default menu's own items, by their ids: "quit", "close_window",
    // "minimize", "fullscreen", "undo", "redo", "cut", "copy", "paste",
    // "select_all".
    GtkMenuFactory(GtkApplication* app, std::string product, MenuItemHandler on_item,
                   MenuItemHandler on_predefined = {});
    ~GtkMenuFactory() override;

    // Converts `menu` on the GTK thread (at once when called there) and
    // installs it as the application's menu bar, with one action per item in
    // the "app" namespace and the items' accelerators (Full Screen takes F11
    // as well); a top-level submenu without items is not shown. Windows that
    // show the menu bar show the new one at once, realized or not.
    Status set_app_menu(std::shared_ptr<Menu> menu) override;

    std::shared_ptr<Menu> app_menu() const;
    // The installed menu bar (GTK thread; owned by the factory; null before
    // the first set_app_menu has been converted).
    GMenuModel* menu_bar_model() const;
    // The detailed action name of an app-menu item ("app.pb-menu-3"), for
    // tests and for gtk_widget_activate_action; GTK thread.
    std::optional<std::string> action_name(std::string_view id) const;
    // Gives the installed menu bar's item `id` the label `text` (GTK
    // thread); the model keeps its own.
    void relabel(std::string_view id, const std::string& text);

    struct Impl;

protected:
    // Fails when the accelerator has no GTK form; the node keeps GTK's form.
    Result<std::shared_ptr<MenuNode>> node_impl(MenuNodeData data, MenuEntries children) override;
    std::shared_ptr<MenuRoot> root_impl(MenuEntries children) override;

private:
    std::shared_ptr<Impl> m_impl;
};

// A GtkMenu built from a menu model, for the tray. Build, use and destroy it
// on the GTK thread.
class GtkMenuView {
public:
    static Result<std::unique_ptr<GtkMenuView>> build(const MenuList& menu, MenuItemHandler on_item);
    ~GtkMenuView();
    GtkMenuView(const GtkMenuView&) = delete;
    GtkMenuView& operator=(const GtkMenuView&) = delete;

    // The GtkMenu; the view holds a reference for its life.
    GtkWidget* widget() const;

    struct Impl;

private:
    explicit GtkMenuView(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::shell::gtk
