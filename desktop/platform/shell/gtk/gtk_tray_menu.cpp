// The tray's GtkMenu, built from a menu model.

#include <gtk/gtk.h>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_menu_parts.hpp"

namespace pb::shell::gtk {

using menu_detail::Activation;
using menu_detail::CheckBinding;
using menu_detail::data_of;
using menu_detail::delete_activation;
using menu_detail::GtkMenuNode;
using menu_detail::set_model_check;

namespace {

class WidgetCheck final : public CheckBinding {
public:
    WidgetCheck(GtkWidget* item, gulong handler)
        : m_item(GTK_WIDGET(g_object_ref(item))), m_handler(handler) {}
    ~WidgetCheck() override { g_object_unref(m_item); }
    void apply(bool checked) override {
        // set_active activates the item; that is not the user's choice.
        g_signal_handler_block(m_item, m_handler);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_item), checked);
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
    std::shared_ptr<MenuItemHandler> on_item;

    ~Impl() {
        checks.clear();
        if (menu) {
            gtk_widget_destroy(menu);
            g_object_unref(menu);
        }
    }

    GtkWidget* build(const MenuList& list) {
        GtkWidget* shell = gtk_menu_new();
        auto entries = list.items();
        if (!entries.ok()) return shell;
        for (const auto& entry : *entries) {
            const MenuNodeData d = data_of(*entry);
            GtkWidget* item = nullptr;
            switch (d.kind) {
                case MenuEntryKind::Separator:
                    item = gtk_separator_menu_item_new();
                    break;
                case MenuEntryKind::Submenu: {
                    item = gtk_menu_item_new_with_label(d.text.c_str());
                    const MenuList* sub = dynamic_cast<const MenuList*>(entry.get());
                    GtkWidget* child = sub ? build(*sub) : gtk_menu_new();
                    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), child);
                    break;
                }
                case MenuEntryKind::Item:
                case MenuEntryKind::Check:
                    item = d.kind == MenuEntryKind::Check ? gtk_check_menu_item_new_with_label(d.text.c_str())
                                                          : gtk_menu_item_new_with_label(d.text.c_str());
                    if (d.kind == MenuEntryKind::Check)
                        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), d.checked);
                    if (d.accelerator) {
                        guint key = 0;
                        GdkModifierType mods{};
                        gtk_accelerator_parse(d.accelerator->c_str(), &key, &mods);
                        if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
                            label && GTK_IS_ACCEL_LABEL(label))
                            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
                    }
                    connect(item, entry, d);
                    break;
            }
            gtk_widget_set_sensitive(item, d.enabled);
            g_object_set_data_full(G_OBJECT(item), "pb-id", g_strdup(d.id.c_str()), g_free);
            gtk_widget_show(item);
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
        }
        return shell;
    }

    void connect(GtkWidget* item, const std::shared_ptr<MenuEntry>& entry, const MenuNodeData& d) {
        auto* activation = new Activation{d.id, entry, on_item};
        const gulong handler = g_signal_connect_data(
            item, "activate", G_CALLBACK(+[](GtkMenuItem* widget, gpointer data) {
                boundary_call({"gtk", "tray menu item"}, [&] {
                    auto* act = static_cast<Activation*>(data);
                    // GTK has already moved the mark; the model follows it.
                    if (GTK_IS_CHECK_MENU_ITEM(widget))
                        set_model_check(*act, gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)));
                    if (*act->on_item) (*act->on_item)(act->id);
                });
            }),
            activation, delete_activation, static_cast<GConnectFlags>(0));
        if (d.kind == MenuEntryKind::Check) {
            auto binding = std::make_shared<WidgetCheck>(item, handler);
            if (auto node = std::dynamic_pointer_cast<GtkMenuNode>(entry)) node->bind(binding);
            checks.push_back(std::move(binding));
        }
    }
};

Result<std::unique_ptr<GtkMenuView>> GtkMenuView::build(const MenuList& menu, MenuItemHandler on_item) {
    auto impl = std::make_unique<Impl>();
    impl->on_item = std::make_shared<MenuItemHandler>(std::move(on_item));
    GtkWidget* widget = impl->build(menu);
    impl->menu = GTK_WIDGET(g_object_ref_sink(widget));
    return std::unique_ptr<GtkMenuView>(new GtkMenuView(std::move(impl)));
}

GtkMenuView::GtkMenuView(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
GtkMenuView::~GtkMenuView() = default;

GtkWidget* GtkMenuView::widget() const {
    return m_impl->menu;
}

}  // namespace pb::shell::gtk
