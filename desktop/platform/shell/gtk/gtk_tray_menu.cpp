// The tray's GtkMenu, built from a menu model through the one GtkMenu builder.

#include <gtk/gtk.h>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_menu_parts.hpp"
#include "platform/ui/gtk/gtk_menu_builder.hpp"

namespace pb::shell::gtk {

using menu_detail::Activation;
using menu_detail::CheckBinding;
using menu_detail::data_of;
using menu_detail::GtkMenuNode;
using menu_detail::set_model_check;

namespace {

// Lets the model move a check item's mark without the item's handler running as if the user had
// chosen it. It holds its own reference, so the widget's memory stays valid for as long as the
// binding lives, even if the menu lets the item go first.
class WidgetCheck final : public CheckBinding {
public:
    WidgetCheck(GtkWidget* item, gulong handler)
        : m_item(GTK_WIDGET(g_object_ref(item))), m_handler(handler) {}
    ~WidgetCheck() override { g_object_unref(m_item); }
    void apply(bool checked) override {
        // set_active activates the item; that is not the user's choice.
        g_signal_handler_block(m_item, m_handler);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_item), checked);
        // GLib counts blocks per handler, so the block above needs exactly one unblock; without it
        // the user's next click would no longer reach the handler.
        g_signal_handler_unblock(m_item, m_handler);
    }

private:
    GtkWidget* m_item;
    gulong m_handler;
};

}  // namespace

struct GtkMenuView::Impl {
    GtkWidget* menu = nullptr;
    std::vector<std::shared_ptr<CheckBinding>> checks;
    // One handler shared by the activations of the whole menu, submenus included.
    std::shared_ptr<MenuItemHandler> on_item;

    ~Impl() {
        // The bindings give up their references to the check items before the menu that contains
        // those items is destroyed.
        checks.clear();
        if (menu) {
            gtk_widget_destroy(menu);
            g_object_unref(menu);
        }
    }

    // The builder's items for `list`; check items bind their widgets to the
    // model as they are made.
    std::vector<ui::gtk::GtkMenuItemDesc> items_of(const MenuList& list) {
        std::vector<ui::gtk::GtkMenuItemDesc> out;
        auto entries = list.items();
        // A list whose entries cannot be read yields no items, so its menu or submenu is built
        // empty.
        if (!entries.ok()) return out;
        for (const auto& entry : *entries) {
            const MenuNodeData d = data_of(*entry);
            ui::gtk::GtkMenuItemDesc item;
            item.label = d.text;
            item.id = d.id;
            item.enabled = d.enabled;
            switch (d.kind) {
                case MenuEntryKind::Separator:
                    item.kind = ui::gtk::GtkMenuItemKind::Separator;
                    break;
                case MenuEntryKind::Submenu:
                    item.kind = ui::gtk::GtkMenuItemKind::Submenu;
                    // Recursion handles submenus at any depth, and their check items land in the
                    // same `checks`. An entry of this kind that is no MenuList gets an empty
                    // submenu.
                    if (const auto* sub = dynamic_cast<const MenuList*>(entry.get()))
                        item.submenu = items_of(*sub);
                    break;
                case MenuEntryKind::Item:
                case MenuEntryKind::Check:
                    item.kind = d.kind == MenuEntryKind::Check ? ui::gtk::GtkMenuItemKind::Check
                                                               : ui::gtk::GtkMenuItemKind::Item;
                    item.checked = d.checked;
                    item.accelerator = d.accelerator.value_or("");
                    connect(item, entry, d);
                    break;
            }
            out.push_back(std::move(item));
        }
        return out;
    }

    void connect(ui::gtk::GtkMenuItemDesc& item, const std::shared_ptr<MenuEntry>& entry,
                 const MenuNodeData& d) {
        // The model is updated before the handler runs, so a handler that reads the entry sees the
        // new state.
        item.on_activate = [activation = Activation{d.id, entry, on_item}](GtkWidget* widget) {
            // GTK has already moved the mark; the model follows it.
            if (GTK_IS_CHECK_MENU_ITEM(widget))
                set_model_check(activation, gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)));
            if (*activation.on_item) (*activation.on_item)(activation.id);
        };
        if (d.kind != MenuEntryKind::Check) return;
        // Capturing `this` works because the Impl is on the heap: handing its unique_ptr to the
        // view does not change its address. An entry that is no GtkMenuNode is left unbound.
        item.on_built = [this, entry](GtkWidget* widget, unsigned long handler) {
            auto binding = std::make_shared<WidgetCheck>(widget, handler);
            if (auto node = std::dynamic_pointer_cast<GtkMenuNode>(entry)) node->bind(binding);
            checks.push_back(std::move(binding));
        };
    }
};

Result<std::unique_ptr<GtkMenuView>> GtkMenuView::build(const MenuList& menu, MenuItemHandler on_item) {
    auto impl = std::make_unique<Impl>();
    // Must be set before items_of runs: connect copies this pointer into the activations, which
    // dereference it when an item is chosen.
    impl->on_item = std::make_shared<MenuItemHandler>(std::move(on_item));
    GtkWidget* widget = ui::gtk::build_gtk_menu(impl->items_of(menu), {"gtk", "tray menu item"});
    // Takes over the new menu's floating reference, the one ~Impl drops after destroying the
    // widget.
    impl->menu = GTK_WIDGET(g_object_ref_sink(widget));
    return std::unique_ptr<GtkMenuView>(new GtkMenuView(std::move(impl)));
}

GtkMenuView::GtkMenuView(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
GtkMenuView::~GtkMenuView() = default;

// The pointer is borrowed: the view keeps the reference, and the menu is destroyed with it.
GtkWidget* GtkMenuView::widget() const {
    return m_impl->menu;
}

}  // namespace pb::shell::gtk
