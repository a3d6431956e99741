// The application's menu bar: a GMenu with one GAction per item and the
// items' accelerators.

#include <gtk/gtk.h>

#include <map>
#include <mutex>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_menu_parts.hpp"

namespace pb::shell::gtk {

using menu_detail::Activation;
using menu_detail::CheckBinding;
using menu_detail::data_of;
using menu_detail::delete_activation;
using menu_detail::GtkMenuNode;
using menu_detail::on_gtk_thread;
using menu_detail::set_model_check;

namespace {

// GMenu labels are read with mnemonics; a literal underscore is doubled.
std::string menu_label(const std::string& text) {
    // "save_as" becomes "save__as", which GTK shows with one underscore. fill and relabel both go
    // through here, so relabel can compare its text with the stored label.
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '_') out.push_back('_');
    }
    return out;
}

// Carries a check entry's state to the GAction behind it. It holds its own reference, so apply
// stays valid after clear() has taken the action out of the map.
class ActionCheck final : public CheckBinding {
public:
    explicit ActionCheck(GSimpleAction* action) : m_action(G_SIMPLE_ACTION(g_object_ref(action))) {}
    ~ActionCheck() override { g_object_unref(m_action); }
    // Setting the state doesn't emit "activate", so a change made through the binding doesn't call
    // the item's handler. The floating variant is taken over by the action.
    void apply(bool checked) override { g_simple_action_set_state(m_action, g_variant_new_boolean(checked)); }

private:
    GSimpleAction* m_action;
};

// A GtkApplicationWindow takes the application's menu bar when it is
// realized and when gtk-shell-shows-menubar changes; a menu bar installed
// after the window was shown reaches it through that notification.
void refresh_window_menu_bars() {
    // The notification is sent without a change of the setting's value; there are no settings to
    // notify when no display is open.
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_notify(G_OBJECT(settings), "gtk-shell-shows-menubar");
}

}  // namespace

// Held by shared_ptr so that an install queued by set_app_menu can tell through a weak pointer
// that the factory is gone. The mutex guards app_menu alone; the fields from model onwards have no
// lock and depend on being used on the GTK thread.
struct GtkMenuFactory::Impl {
    GtkApplication* app = nullptr;
    std::shared_ptr<MenuItemHandler> on_item;
    std::shared_ptr<MenuItemHandler> on_predefined;

    mutable std::mutex mutex;
    std::shared_ptr<Menu> app_menu;

    // GTK thread only: the installed menu bar.
    GMenu* model = nullptr;
    std::vector<std::string> actions;  // without the "app." prefix
    std::map<std::string, std::string, std::less<>> action_by_id;
    // Where each item with an id stands: its section and index there.
    std::map<std::string, std::pair<GMenu*, int>, std::less<>> place_by_id;
    std::vector<std::shared_ptr<CheckBinding>> checks;
    GSimpleActionGroup* detached_actions = nullptr;  // when there is no application
    // clear() leaves this counter running, so a new menu never reuses an old action name. A name
    // left in the application's before-page list therefore can't come to mean another item.
    std::size_t next_action = 0;
    std::shared_ptr<Menu> waiting;  // set before the application registered
    // Stays set after start-up has run, so the handler is connected once at most; the factory's
    // destructor needs it to disconnect.
    gulong startup_handler = 0;

    // After the factory's destructor this finds everything empty and the application pointer null,
    // so it does nothing more.
    ~Impl() { clear(); }

    GActionMap* action_map() {
        if (app) return G_ACTION_MAP(app);
        if (!detached_actions) detached_actions = g_simple_action_group_new();
        return G_ACTION_MAP(detached_actions);
    }

    // Takes down what fill and add_action made and can be called repeatedly. The caller takes the
    // menu bar off the application first.
    void clear() {
        for (const auto& name : actions) {
            if (app) {
                const std::string detailed = "app." + name;
                const char* none[] = {nullptr};
                // An empty list removes the accelerators; they are kept by the application under
                // the action's name and wouldn't go with the action.
                gtk_application_set_accels_for_action(app, detailed.c_str(), none);
            }
            g_action_map_remove_action(action_map(), name.c_str());
        }
        actions.clear();
        action_by_id.clear();
        // Gives back the section references that fill took for this map.
        for (auto& [id, place] : place_by_id) g_object_unref(place.first);
        place_by_id.clear();
        checks.clear();
        if (model) g_clear_object(&model);
        // Must come after the loop over the actions: action_map() would otherwise create a fresh
        // group to remove them from.
        if (detached_actions) g_clear_object(&detached_actions);
    }

    // Replaces the whole menu bar: the old one is taken off and cleared, then the new model is
    // filled completely before GTK gets it.
    void install(const std::shared_ptr<Menu>& menu) {
        // GTK takes a menu bar only from a registered application; one set
        // earlier waits for the application's start-up.
        if (app && !g_application_get_is_registered(G_APPLICATION(app))) {
            // A later menu overwrites an earlier one still waiting, so only the last is installed
            // at start-up.
            waiting = menu;
            if (!startup_handler)
                startup_handler =
                    g_signal_connect_after(app, "startup", G_CALLBACK(+[](GApplication*, gpointer data) {
                                               boundary_call({"gtk", "menu bar at start-up"}, [&] {
                                                   auto* self = static_cast<Impl*>(data);
                                                   // The exchange empties the waiting slot before
                                                   // install runs.
                                                   if (auto m = std::exchange(self->waiting, nullptr))
                                                       self->install(m);
                                               });
                                           }),
                                           this);
            return;
        }
        waiting = nullptr;
        if (app) gtk_application_set_menubar(app, nullptr);
        clear();
        model = g_menu_new();
        fill(*menu, model, true, true);
        if (app) {
            gtk_application_set_menubar(app, G_MENU_MODEL(model));
            refresh_window_menu_bars();
        }
    }

    // Appends `list` to `target`, a separator starting a new section. The
    // menu bar's top level takes its entries directly; a submenu there
    // without items is left out, as a menu that would drop down empty.
    void fill(const MenuList& list, GMenu* target, bool enabled, bool top = false) {
        // A list that can't be read adds nothing to the target.
        auto entries = list.items();
        if (!entries.ok()) return;
        GMenu* section = g_menu_new();
        // Closes the current section and opens another. Empty sections are dropped, so leading,
        // trailing and doubled separators draw nothing: A, separator, separator, B gives the two
        // sections [A] and [B]. The appended model holds its own reference, so ours is released
        // here.
        auto flush = [&] {
            if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
                g_menu_append_section(target, nullptr, G_MENU_MODEL(section));
            g_object_unref(section);
            section = g_menu_new();
        };
        for (const auto& entry : *entries) {
            const MenuNodeData d = data_of(*entry);
            switch (d.kind) {
                case MenuEntryKind::Separator:
                    flush();
                    break;
                case MenuEntryKind::Submenu: {
                    GMenu* child = g_menu_new();
                    const MenuList* sub = dynamic_cast<const MenuList*>(entry.get());
                    // A submenu has no action that could be disabled, so its disabled state is
                    // handed down and turns off every item below it.
                    if (sub) fill(*sub, child, enabled && d.enabled);
                    if (!top || g_menu_model_get_n_items(G_MENU_MODEL(child)) > 0)
                        g_menu_append_submenu(section, menu_label(d.text).c_str(), G_MENU_MODEL(child));
                    g_object_unref(child);
                    break;
                }
                case MenuEntryKind::Item:
                case MenuEntryKind::Check: {
                    const std::string name = add_action(entry, d, enabled && d.enabled);
                    const std::string detailed = "app." + name;
                    // The count is taken before the append, so it is the index the item is about
                    // to get: 2 for the third item of a section. With a repeated id the first item
                    // keeps the place.
                    if (!d.id.empty() && !place_by_id.contains(d.id))
                        place_by_id.emplace(d.id, std::pair{G_MENU(g_object_ref(section)),
                                                            g_menu_model_get_n_items(G_MENU_MODEL(section))});
                    g_menu_append(section, menu_label(d.text).c_str(), detailed.c_str());
                    break;
                }
            }
        }
        flush();
        g_object_unref(section);
    }

    // Creates, connects and registers the action for one item and returns its name without the
    // prefix. The enabled flag already includes the state of the menus above.
    std::string add_action(const std::shared_ptr<MenuEntry>& entry, const MenuNodeData& d, bool enabled) {
        const std::string name = "pb-menu-" + std::to_string(next_action++);
        // Only check items get a state; the activate handler tells the two kinds apart by it.
        GSimpleAction* action =
            d.kind == MenuEntryKind::Check
                ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(d.checked))
                : g_simple_action_new(name.c_str(), nullptr);
        g_simple_action_set_enabled(action, enabled);
        // The signal connection owns this object and frees it through delete_activation when the
        // handler goes.
        auto* activation = new Activation{d.id, entry, d.predefined ? on_predefined : on_item};
        g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer data) {
                                  boundary_call({"gtk", "menu item"}, [&] {
                                      auto* act = static_cast<Activation*>(data);
                                      // An "activate" handler replaces GSimpleAction's own
                                      // toggling, so the state is flipped here. Action and model
                                      // are both updated before the item's handler runs, which
                                      // thus sees the new value.
                                      if (GVariant* state = g_action_get_state(G_ACTION(a))) {
                                          const bool checked = !g_variant_get_boolean(state);
                                          g_variant_unref(state);
                                          g_simple_action_set_state(a, g_variant_new_boolean(checked));
                                          set_model_check(*act, checked);
                                      }
                                      // The handler may be an empty function, as in the factory
                                      // the backend keeps for use before start-up.
                                      if (*act->on_item) (*act->on_item)(act->id);
                                  });
                              }),
                              activation, delete_activation, static_cast<GConnectFlags>(0));
        g_action_map_add_action(action_map(), G_ACTION(action));
        if (d.kind == MenuEntryKind::Check) {
            auto binding = std::make_shared<ActionCheck>(action);
            if (auto node = std::dynamic_pointer_cast<GtkMenuNode>(entry)) node->bind(binding);
            checks.push_back(std::move(binding));
        }
        g_object_unref(action);
        if (app && d.accelerator) {
            const std::string detailed = "app." + name;
            // Full screen takes the desktop's own key beside the framework's.
            const bool full_screen = d.predefined && d.id == "fullscreen" && *d.accelerator != "F11";
            // GTK reads up to the first null: one accelerator normally, two for full screen. The
            // comparison above keeps F11 from being listed twice.
            const char* accels[] = {d.accelerator->c_str(), full_screen ? "F11" : nullptr, nullptr};
            gtk_application_set_accels_for_action(app, detailed.c_str(), accels);
            // The keys that end, close, minimise and hide act before the page.
            if (d.predefined &&
                (d.id == "quit" || d.id == "close_window" || d.id == "minimize" || d.id == "hide"))
                act_before_page(app, detailed);
        }
        actions.push_back(name);
        // emplace keeps the first item of a repeated id, as place_by_id does, so action_name and
        // relabel mean the same item.
        if (!d.id.empty()) action_by_id.emplace(d.id, name);
        return name;
    }
};

GtkMenuFactory::GtkMenuFactory(GtkApplication* app, std::string product, MenuItemHandler on_item,
                               MenuItemHandler on_predefined)
    : MenuModelFactory(std::move(product)), m_impl(std::make_shared<Impl>()) {
    m_impl->app = app ? GTK_APPLICATION(g_object_ref(app)) : nullptr;
    m_impl->on_item = std::make_shared<MenuItemHandler>(std::move(on_item));
    m_impl->on_predefined = std::make_shared<MenuItemHandler>(std::move(on_predefined));
}

GtkMenuFactory::~GtkMenuFactory() {
    // The start-up handler holds a raw pointer to the implementation, so it goes first. The menu
    // bar then leaves the application before clear() releases its model.
    if (m_impl->app && m_impl->startup_handler)
        g_signal_handler_disconnect(m_impl->app, m_impl->startup_handler);
    if (m_impl->app && g_application_get_is_registered(G_APPLICATION(m_impl->app)))
        gtk_application_set_menubar(m_impl->app, nullptr);
    m_impl->clear();
    if (m_impl->app) g_object_unref(m_impl->app);
    // Null from here on, so that the clear() in the implementation's destructor can't touch the
    // released application.
    m_impl->app = nullptr;
}

Result<std::shared_ptr<MenuNode>> GtkMenuFactory::node_impl(MenuNodeData data, MenuEntries children) {
    // Accelerators are translated when the node is made, so an unsupported one fails here and
    // add_action can pass the stored text straight to GTK.
    if (data.accelerator) {
        PB_TRY_ASSIGN(data.accelerator, gtk_accelerator(*data.accelerator));
    }
    return std::shared_ptr<MenuNode>(std::make_shared<GtkMenuNode>(std::move(data), std::move(children)));
}

std::shared_ptr<MenuRoot> GtkMenuFactory::root_impl(MenuEntries children) {
    return std::make_shared<MenuRoot>(std::move(children));
}

Status GtkMenuFactory::set_app_menu(std::shared_ptr<Menu> menu) {
    if (!menu) return Err{"menu: no menu to install"};
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->app_menu = menu;
    }
    // The menu is recorded at once but installed on the GTK thread, so app_menu() can be ahead of
    // the bar on screen. If the factory is gone by then, nothing is installed.
    std::weak_ptr<Impl> weak = m_impl;
    on_gtk_thread([weak, menu] {
        if (auto impl = weak.lock()) impl->install(menu);
    });
    return {};
}

std::shared_ptr<Menu> GtkMenuFactory::app_menu() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->app_menu;
}

GMenuModel* GtkMenuFactory::menu_bar_model() const {
    return m_impl->model ? G_MENU_MODEL(m_impl->model) : nullptr;
}

// Changes a label in the model only; the stored menu entry keeps its text. An unknown id is
// ignored.
void GtkMenuFactory::relabel(std::string_view id, const std::string& text) {
    const auto it = m_impl->place_by_id.find(id);
    if (it == m_impl->place_by_id.end()) return;
    auto [section, index] = it->second;
    if (index >= g_menu_model_get_n_items(G_MENU_MODEL(section))) return;
    GMenuItem* item = g_menu_item_new_from_model(G_MENU_MODEL(section), index);
    const std::string label = menu_label(text);
    gchar* current = nullptr;
    // The backend calls this at every focus change, so an equal label returns early and spares the
    // menu a needless rebuild.
    if (g_menu_item_get_attribute(item, G_MENU_ATTRIBUTE_LABEL, "s", &current) && label == current) {
        g_free(current);
        g_object_unref(item);
        return;
    }
    g_free(current);
    g_menu_item_set_label(item, label.c_str());
    // Items in a GMenu can't be edited in place. The copy keeps the action and goes back to the
    // same index, so the places recorded for other items stay right.
    g_menu_remove(section, index);
    g_menu_insert_item(section, index, item);
    g_object_unref(item);
}

std::optional<std::string> GtkMenuFactory::action_name(std::string_view id) const {
    const auto it = m_impl->action_by_id.find(id);
    if (it == m_impl->action_by_id.end()) return std::nullopt;
    return "app." + it->second;
}

}  // namespace pb::shell::gtk
