/*
 * Turns the shared menu model into GTK 3 menus along two paths. For the menu bar, set_app_menu
 * stores the model and moves to the GTK thread, where install fills a GMenu and adds an action for
 * each item; for the tray, GtkMenuView builds a GtkMenu of widgets. Both paths hang an Activation
 * on the "activate" signal, which first updates the model's check mark and then calls the handler
 * with the item's id. In the other direction, GtkMenuNode pushes a changed mark to CheckBinding
 * objects, which the views own and the nodes know by weak pointer.
 */
#include "platform/shell/gtk/gtk_menus.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "core/boundary.hpp"

namespace pb::shell::gtk {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The inner cast matters: std::tolower is undefined for a negative char, which a byte of UTF-8
    // text can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Modifier names of the framework's syntax, case-insensitive.
const std::map<std::string, std::string, std::less<>>& modifiers() {
    // "cmdorctrl" and "cmd" differ on purpose: the first becomes GTK's primary modifier, the
    // second the Super key. Keys must be in lower case, because gtk_accelerator lowers a name
    // before looking it up.
    static const std::map<std::string, std::string, std::less<>> table = {
        {"cmdorctrl", "<Primary>"}, {"commandorcontrol", "<Primary>"},
        {"ctrl", "<Control>"},      {"control", "<Control>"},
        {"cmd", "<Super>"},         {"command", "<Super>"},
        {"super", "<Super>"},       {"meta", "<Super>"},
        {"alt", "<Alt>"},           {"option", "<Alt>"},
        {"shift", "<Shift>"},
    };
    return table;
}

// Key names that differ between the framework's syntax and GDK's.
const std::map<std::string, std::string, std::less<>>& keys() {
    // The left side must be in lower case, because gdk_key searches with the lowered name. The
    // right side is GDK's own spelling, where case counts: "Page_Up", not "page_up".
    static const std::map<std::string, std::string, std::less<>> table = {
        {"plus", "plus"},
        {"+", "plus"},
        {"minus", "minus"},
        {"-", "minus"},
        {"=", "equal"},
        {"equal", "equal"},
        {",", "comma"},
        {"comma", "comma"},
        {".", "period"},
        {"period", "period"},
        {"/", "slash"},
        {"slash", "slash"},
        {";", "semicolon"},
        {"'", "apostrophe"},
        {"[", "bracketleft"},
        {"]", "bracketright"},
        {"\\", "backslash"},
        {"`", "grave"},
        {"space", "space"},
        {"tab", "Tab"},
        {"enter", "Return"},
        {"return", "Return"},
        {"escape", "Escape"},
        {"esc", "Escape"},
        {"backspace", "BackSpace"},
        {"delete", "Delete"},
        {"del", "Delete"},
        {"insert", "Insert"},
        {"home", "Home"},
        {"end", "End"},
        {"pageup", "Page_Up"},
        {"pagedown", "Page_Down"},
        {"up", "Up"},
        {"down", "Down"},
        {"left", "Left"},
        {"right", "Right"},
        {"arrowup", "Up"},
        {"arrowdown", "Down"},
        {"arrowleft", "Left"},
        {"arrowright", "Right"},
    };
    return table;
}

// Tries the name table, then a single letter or digit, then a function key; whatever is left gives
// nullopt. Letters come out in lower case, so "Q" gives "q".
std::optional<std::string> gdk_key(std::string_view key) {
    const std::string k = lower(key);
    if (auto it = keys().find(k); it != keys().end()) return it->second;
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) return k;
    // Two or three characters mean one or two digits, so std::stoi cannot overflow or throw. "F5"
    // gives "F5" and "f05" gives the same through the number, while "f0" and "f25" fall outside 1
    // to 24.
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f' && std::all_of(k.begin() + 1, k.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        const int n = std::stoi(k.substr(1));
        if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    }
    return std::nullopt;
}

// GMenu labels are read with mnemonics; a literal underscore is doubled.
std::string menu_label(const std::string& text) {
    // "save_as" becomes "save__as", which GTK shows with one underscore. The tray does not use
    // this, since its items are made with labels that have no mnemonics.
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '_') out.push_back('_');
    }
    return out;
}

}  // namespace

Result<std::string> gtk_accelerator(std::string_view accelerator) {
    const auto bad = [&] { return Err{"unsupported accelerator `" + std::string(accelerator) + "`"}; };
    // The key is what follows the last '+' that is not the last character,
    // so "CmdOrCtrl++" names the plus key.
    std::size_t split = std::string_view::npos;
    // Searching from the last character but one skips a final '+'. In "CmdOrCtrl++" (11
    // characters) the search starts at index 9 and finds the '+' there, leaving "+" as the key and
    // "CmdOrCtrl" as the modifiers. The size check keeps the subtraction from wrapping on shorter
    // text.
    if (accelerator.size() >= 2) split = accelerator.rfind('+', accelerator.size() - 2);
    const std::string_view key =
        split == std::string_view::npos ? accelerator : accelerator.substr(split + 1);
    std::string out;
    std::string_view rest =
        split == std::string_view::npos ? std::string_view{} : accelerator.substr(0, split);
    // A separator with nothing before it, as in "+A", is an error and not a key without modifiers.
    if (split != std::string_view::npos && rest.empty()) return bad();
    while (!rest.empty()) {
        const std::size_t plus = rest.find('+');
        const std::string_view name = rest.substr(0, plus);
        const auto it = modifiers().find(lower(name));
        if (it == modifiers().end()) return bad();
        // A modifier named twice is written once: "Ctrl+Control+A" gives "<Control>a".
        if (out.find(it->second) == std::string::npos) out += it->second;
        rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus + 1);
        // Text that ends in '+' here means an empty modifier name, as in "Ctrl++A", where the
        // modifiers are "Ctrl+".
        if (plus != std::string_view::npos && rest.empty()) return bad();
    }
    auto name = gdk_key(key);
    // GDK answers VoidSymbol for a name it does not know, so a name that passes gdk_key must still
    // be one GDK can resolve.
    if (!name || gdk_keyval_from_name(name->c_str()) == GDK_KEY_VoidSymbol) return bad();
    out += *name;
    return out;
}

// ---------------------------------------------------------------------------
// The model.

namespace {

// Something GTK shows a check mark on; applied on the GTK thread.
class CheckBinding {
public:
    virtual ~CheckBinding() = default;
    // Shows `checked` in the view without reporting it as a choice of the user.
    virtual void apply(bool checked) = 0;
};

// Runs `job` now when on the GTK thread (the default main context's owner),
// else from an idle source there.
void on_gtk_thread(std::function<void()> job) {
    // A thread owns the context while it runs the main loop or has acquired it. Before the loop
    // starts, even the main thread may not be the owner, and the job then waits for the loop.
    if (g_main_context_is_owner(g_main_context_default())) {
        job();
        return;
    }
    // The source's callback takes a plain pointer, so the job lives on the heap. The destroy
    // notification deletes it when the source goes away, whether or not the callback has run.
    auto* heap = new std::function<void()>(std::move(job));
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            boundary_call({"gtk", "menu update"}, [&] { (*static_cast<std::function<void()>*>(data))(); });
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, g_main_context_default());
    // The context holds its own reference after the attach, so this one is given back.
    g_source_unref(source);
}

// An entry of this factory's making: the shared model, whose check mark
// follows into every view converted from it.
class GtkMenuNode final : public MenuNode {
public:
    using MenuNode::MenuNode;

    // May be called again for the same node, once for each view built from it. The view keeps the
    // strong pointer, so a binding lapses when its view is cleared.
    void bind(std::weak_ptr<CheckBinding> binding) {
        std::lock_guard lock(m_bindings_mutex);
        m_bindings.push_back(std::move(binding));
    }

protected:
    void checked_impl(bool checked) override {
        std::vector<std::weak_ptr<CheckBinding>> bindings;
        {
            std::lock_guard lock(m_bindings_mutex);
            // Bindings of views that are gone are dropped here, which keeps the list from growing
            // as menus are rebuilt.
            std::erase_if(m_bindings, [](const auto& b) { return b.expired(); });
            // The copy lets the lock go before the job runs. On the GTK thread the job runs at
            // once and calls into GTK, which must not happen while the mutex is held.
            bindings = m_bindings;
        }
        if (!bindings.empty())
            on_gtk_thread([bindings = std::move(bindings), checked] {
                // The weak pointers are locked only when the job runs, so a view destroyed while
                // the job was queued is skipped.
                for (const auto& weak : bindings)
                    if (auto b = weak.lock()) b->apply(checked);
            });
    }

private:
    std::mutex m_bindings_mutex;
    std::vector<std::weak_ptr<CheckBinding>> m_bindings;
};

// What an entry looks like to the conversion. Another factory's entries keep
// their accelerators in a form GTK does not read, so those are left out.
MenuNodeData data_of(const MenuEntry& entry) {
    MenuNodeData d = menu_node_data(entry);
    if (!dynamic_cast<const GtkMenuNode*>(&entry)) d.accelerator.reset();
    return d;
}

// Shows the mark through the action's state. Setting the state does not emit "activate", so no
// handler has to be blocked, unlike in WidgetCheck.
class ActionCheck final : public CheckBinding {
public:
    explicit ActionCheck(GSimpleAction* action) : m_action(G_SIMPLE_ACTION(g_object_ref(action))) {}
    ~ActionCheck() override { g_object_unref(m_action); }
    void apply(bool checked) override { g_simple_action_set_state(m_action, g_variant_new_boolean(checked)); }

private:
    GSimpleAction* m_action;
};

// Shows the mark on a tray item. It needs the id of the item's "activate" handler to keep that
// handler quiet while the mark changes.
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

// What an activated action or widget needs; owned by the action or widget.
struct Activation {
    std::string id;
    std::shared_ptr<MenuEntry> entry;  // the model entry, for check items
    // One handler object is shared by the items of a menu. The pointer is set, but the function
    // inside may be empty, so callers test it before the call.
    std::shared_ptr<MenuItemHandler> on_item;
};

// A GtkApplicationWindow takes the application's menu bar when it is
// realized and when gtk-shell-shows-menubar changes; a menu bar installed
// after the window was shown reaches it through that notification.
void refresh_window_menu_bars() {
    // There are no default settings without a display; then there is nothing to notify.
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_notify(G_OBJECT(settings), "gtk-shell-shows-menubar");
}

// Has the form of a closure notification: GLib calls it when the signal connection is released,
// which ends the life of the Activation along with that of its action or widget.
void delete_activation(gpointer data, GClosure*) {
    delete static_cast<Activation*>(data);
}

void set_model_check(const Activation& a, bool checked) {
    // For an entry that is not a check item the cast gives null and nothing happens. A failure to
    // set the mark is dropped, and the item's handler still runs.
    if (auto check = std::dynamic_pointer_cast<CheckMenuItem>(a.entry)) (void)check->set_checked(checked);
}

}  // namespace

// ---------------------------------------------------------------------------
// The menu bar: a GMenu and its actions.

struct GtkMenuFactory::Impl {
    GtkApplication* app = nullptr;
    std::shared_ptr<MenuItemHandler> on_item;
    std::shared_ptr<MenuItemHandler> on_predefined;

    // Guards app_menu alone, which app_menu() reads and set_app_menu writes on the caller's
    // thread. The fields below it need no lock, because they stay on the GTK thread.
    mutable std::mutex mutex;
    std::shared_ptr<Menu> app_menu;

    // GTK thread only: the installed menu bar.
    GMenu* model = nullptr;
    std::vector<std::string> actions;  // without the "app." prefix
    // When an id occurs twice, the first item keeps it here and in place_by_id.
    std::map<std::string, std::string, std::less<>> action_by_id;
    // Where each item with an id stands: its section and index there.
    std::map<std::string, std::pair<GMenu*, int>, std::less<>> place_by_id;
    // The strong references to the bindings; clearing this list cuts the old menu bar off from the
    // model's check marks.
    std::vector<std::shared_ptr<CheckBinding>> checks;
    GSimpleActionGroup* detached_actions = nullptr;  // when there is no application
    // Not reset by clear(), so names are not reused: if the first menu takes pb-menu-0 to
    // pb-menu-3, the next one starts at pb-menu-4.
    std::size_t next_action = 0;
    std::shared_ptr<Menu> waiting;  // set before the application registered
    // Zero until connected. The handler is connected once and holds a raw pointer to this object,
    // so the factory's destructor must disconnect it.
    gulong startup_handler = 0;

    ~Impl() { clear(); }

    GActionMap* action_map() {
        if (app) return G_ACTION_MAP(app);
        if (!detached_actions) detached_actions = g_simple_action_group_new();
        return G_ACTION_MAP(detached_actions);
    }

    // Takes down the installed menu bar and leaves `waiting` alone. It can be called again at any
    // time, since each list is emptied and each pointer set to null.
    void clear() {
        for (const auto& name : actions) {
            if (app) {
                const std::string detailed = "app." + name;
                const char* none[] = {nullptr};
                // A list holding just the terminator removes the action's accelerators. The
                // application keeps them apart from the action, so removing the action alone would
                // leave them behind.
                gtk_application_set_accels_for_action(app, detailed.c_str(), none);
            }
            g_action_map_remove_action(action_map(), name.c_str());
        }
        actions.clear();
        action_by_id.clear();
        // Gives back the reference that fill took on the section for each recorded item.
        for (auto& [id, place] : place_by_id) g_object_unref(place.first);
        place_by_id.clear();
        checks.clear();
        if (model) g_clear_object(&model);
        if (detached_actions) g_clear_object(&detached_actions);
    }

    void install(const std::shared_ptr<Menu>& menu) {
        // GTK takes a menu bar only from a registered application; one set
        // earlier waits for the application's start-up.
        if (app && !g_application_get_is_registered(G_APPLICATION(app))) {
            // A later menu replaces one still waiting, so start-up installs the last one set.
            waiting = menu;
            if (!startup_handler)
                startup_handler =
                    g_signal_connect_after(app, "startup", G_CALLBACK(+[](GApplication*, gpointer data) {
                                               boundary_call({"gtk", "menu bar at start-up"}, [&] {
                                                   auto* self = static_cast<Impl*>(data);
                                                   if (auto m = std::exchange(self->waiting, nullptr))
                                                       self->install(m);
                                               });
                                           }),
                                           this);
            return;
        }
        waiting = nullptr;
        // GTK lets go of the old menu bar before clear() removes the actions its items name.
        if (app) gtk_application_set_menubar(app, nullptr);
        clear();
        model = g_menu_new();
        // The model is filled before GTK sees it, so the menu bar is built once from the finished
        // menu and not item by item.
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
        auto entries = list.items();
        // A list that cannot be read adds nothing; its submenu stays empty.
        if (!entries.ok()) return;
        // Items gather in a section that joins the target at the next separator or at the end.
        // Empty sections are dropped, so A, separator, separator, B gives two sections, [A] and
        // [B], and a separator at either end leaves no trace.
        GMenu* section = g_menu_new();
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
                    // A submenu has no action that could be disabled, so its state is passed down:
                    // inside a disabled submenu, an enabled item still gets a disabled action.
                    if (sub) fill(*sub, child, enabled && d.enabled);
                    // Tested after the recursion, when the child's sections are known. A top-level
                    // submenu holding nothing but separators has none and is left out too.
                    if (!top || g_menu_model_get_n_items(G_MENU_MODEL(child)) > 0)
                        g_menu_append_submenu(section, menu_label(d.text).c_str(), G_MENU_MODEL(child));
                    g_object_unref(child);
                    break;
                }
                case MenuEntryKind::Item:
                case MenuEntryKind::Check: {
                    const std::string name = add_action(entry, d, enabled && d.enabled);
                    const std::string detailed = "app." + name;
                    // The count before the append is the index the item is about to get: with two
                    // items in the section, the third is recorded at 2. This must therefore stay
                    // ahead of g_menu_append.
                    if (!d.id.empty() && !place_by_id.contains(d.id))
                        place_by_id.emplace(d.id, std::pair{G_MENU(g_object_ref(section)),
                                                            g_menu_model_get_n_items(G_MENU_MODEL(section))});
                    g_menu_append(section, menu_label(d.text).c_str(), detailed.c_str());
                    break;
                }
            }
        }
        flush();
        // flush() always leaves a fresh section behind, so one empty section remains to be
        // released.
        g_object_unref(section);
    }

    // Creates the item's action, connects it and registers it in the action map, then returns its
    // name without the prefix. A check item gets a boolean state, by which GTK knows to draw a
    // mark.
    std::string add_action(const std::shared_ptr<MenuEntry>& entry, const MenuNodeData& d, bool enabled) {
        const std::string name = "pb-menu-" + std::to_string(next_action++);
        GSimpleAction* action =
            d.kind == MenuEntryKind::Check
                ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(d.checked))
                : g_simple_action_new(name.c_str(), nullptr);
        g_simple_action_set_enabled(action, enabled);
        auto* activation = new Activation{d.id, entry, d.predefined ? on_predefined : on_item};
        g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer data) {
                                  boundary_call({"gtk", "menu item"}, [&] {
                                      auto* act = static_cast<Activation*>(data);
                                      // GSimpleAction flips a boolean state by itself only while
                                      // "activate" has no handler. With this one connected, the
                                      // flip is done here; an action without state returns null
                                      // and skips it.
                                      if (GVariant* state = g_action_get_state(G_ACTION(a))) {
                                          const bool checked = !g_variant_get_boolean(state);
                                          g_variant_unref(state);
                                          g_simple_action_set_state(a, g_variant_new_boolean(checked));
                                          // The model is updated before the handler is called, so
                                          // a handler that reads the check mark sees the new
                                          // value.
                                          set_model_check(*act, checked);
                                      }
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
        // The action map, and for a check item its binding, hold their own references.
        g_object_unref(action);
        if (app && d.accelerator) {
            const std::string detailed = "app." + name;
            // Full screen takes the desktop's own key beside the framework's.
            const bool full_screen = d.predefined && d.id == "fullscreen" && *d.accelerator != "F11";
            // The list ends at the first null. A full-screen item with "<Control><Super>f" gets
            // that and F11; one whose accelerator already is F11 gets it once.
            const char* accels[] = {d.accelerator->c_str(), full_screen ? "F11" : nullptr, nullptr};
            gtk_application_set_accels_for_action(app, detailed.c_str(), accels);
        }
        actions.push_back(name);
        if (!d.id.empty()) action_by_id.emplace(d.id, name);
        return name;
    }
};

GtkMenuFactory::GtkMenuFactory(GtkApplication* app, std::string product, MenuItemHandler on_item,
                               MenuItemHandler on_predefined)
    : MenuModelFactory(std::move(product)), m_impl(std::make_shared<Impl>()) {
    // The factory holds its own reference to the application until its destructor has taken the
    // menu bar down.
    m_impl->app = app ? GTK_APPLICATION(g_object_ref(app)) : nullptr;
    m_impl->on_item = std::make_shared<MenuItemHandler>(std::move(on_item));
    m_impl->on_predefined = std::make_shared<MenuItemHandler>(std::move(on_predefined));
}

GtkMenuFactory::~GtkMenuFactory() {
    // Disconnected first, because the handler would otherwise be left with a pointer to an Impl
    // that is going away.
    if (m_impl->app && m_impl->startup_handler)
        g_signal_handler_disconnect(m_impl->app, m_impl->startup_handler);
    if (m_impl->app && g_application_get_is_registered(G_APPLICATION(m_impl->app)))
        gtk_application_set_menubar(m_impl->app, nullptr);
    m_impl->clear();
    if (m_impl->app) g_object_unref(m_impl->app);
    // ~Impl calls clear() once more. With the lists already empty and no application set, that
    // call finds nothing to do.
    m_impl->app = nullptr;
}

Result<std::shared_ptr<MenuNode>> GtkMenuFactory::node_impl(MenuNodeData data, MenuEntries children) {
    if (data.accelerator) {
        // "CmdOrCtrl+Q" is stored as "<Primary>q". The conversions pass the stored text straight
        // to GTK, which is why data_of drops accelerators of nodes not made here.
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
        // Stored before the conversion, so app_menu() returns the new menu at once even while
        // menu_bar_model() still gives the old one.
        m_impl->app_menu = menu;
    }
    std::weak_ptr<Impl> weak = m_impl;
    // The status returned below does not wait for this job. The job keeps the menu alive but not
    // the factory, and does nothing if the factory has gone by then.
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
    // Also null while a first menu waits for the application's start-up.
    return m_impl->model ? G_MENU_MODEL(m_impl->model) : nullptr;
}

void GtkMenuFactory::relabel(std::string_view id, const std::string& text) {
    const auto it = m_impl->place_by_id.find(id);
    if (it == m_impl->place_by_id.end()) return;
    auto [section, index] = it->second;
    if (index >= g_menu_model_get_n_items(G_MENU_MODEL(section))) return;
    // A GMenu copies an item when it is inserted, so a label cannot be changed in place. The item
    // is copied out with its action, given the new label and put back at the same index, which
    // keeps the recorded places valid.
    GMenuItem* item = g_menu_item_new_from_model(G_MENU_MODEL(section), index);
    const std::string label = menu_label(text);
    gchar* current = nullptr;
    // Both sides have their underscores doubled. When the label is unchanged, returning here
    // spares the views a removal and an insertion.
    if (g_menu_item_get_attribute(item, G_MENU_ATTRIBUTE_LABEL, "s", &current) && label == current) {
        g_free(current);
        g_object_unref(item);
        return;
    }
    g_free(current);
    g_menu_item_set_label(item, label.c_str());
    g_menu_remove(section, index);
    g_menu_insert_item(section, index, item);
    g_object_unref(item);
}

std::optional<std::string> GtkMenuFactory::action_name(std::string_view id) const {
    const auto it = m_impl->action_by_id.find(id);
    if (it == m_impl->action_by_id.end()) return std::nullopt;
    return "app." + it->second;
}

// ---------------------------------------------------------------------------
// The tray's GtkMenu.

struct GtkMenuView::Impl {
    GtkWidget* menu = nullptr;
    // Owned here so that the model's nodes can reach the widgets only while the view lives.
    std::vector<std::shared_ptr<CheckBinding>> checks;
    std::shared_ptr<MenuItemHandler> on_item;

    ~Impl() {
        // The bindings go first, so that a later check-mark job finds them expired instead of
        // touching a destroyed widget.
        checks.clear();
        if (menu) {
            gtk_widget_destroy(menu);
            g_object_unref(menu);
        }
    }

    // Makes one GtkMenu for each list and recurses into submenus. Unlike fill, it keeps separators
    // and empty submenus as they stand and sets each entry's enabled state on its own widget.
    GtkWidget* build(const MenuList& list) {
        GtkWidget* shell = gtk_menu_new();
        auto entries = list.items();
        // An unreadable list yields an empty menu rather than an error.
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
                    // The first mark is set before connect(), so the activation it causes reaches
                    // no handler.
                    if (d.kind == MenuEntryKind::Check)
                        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), d.checked);
                    if (d.accelerator) {
                        guint key = 0;
                        GdkModifierType mods{};
                        // This only draws the key beside the label; it does not bind it. Text that
                        // GTK cannot parse leaves the key at 0.
                        gtk_accelerator_parse(d.accelerator->c_str(), &key, &mods);
                        if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
                            label && GTK_IS_ACCEL_LABEL(label))
                            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
                    }
                    connect(item, entry, d);
                    break;
            }
            gtk_widget_set_sensitive(item, d.enabled);
            // The widget gets its own copy of the id and frees it; describe_into reads it back.
            g_object_set_data_full(G_OBJECT(item), "pb-id", g_strdup(d.id.c_str()), g_free);
            gtk_widget_show(item);
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
        }
        return shell;
    }

    void connect(GtkWidget* item, const std::shared_ptr<MenuEntry>& entry, const MenuNodeData& d) {
        auto* activation = new Activation{d.id, entry, on_item};
        // The handler id is kept for WidgetCheck, which blocks exactly this connection.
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
    // A new GtkMenu has a floating reference. Sinking it makes it the view's own, which ~Impl
    // gives back after destroying the menu.
    impl->menu = GTK_WIDGET(g_object_ref_sink(widget));
    return std::unique_ptr<GtkMenuView>(new GtkMenuView(std::move(impl)));
}

GtkMenuView::GtkMenuView(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here and not in the header, because destroying m_impl needs the complete Impl.
GtkMenuView::~GtkMenuView() = default;

GtkWidget* GtkMenuView::widget() const {
    return m_impl->menu;
}

namespace {

// Writes one line per item, indented two spaces per level. A disabled, checked item "wrap"
// labelled "Wrap" at depth 1 reads "  (disabled) [x] wrap Wrap"; a submenu shows its label without
// an id, followed by its items.
void describe_into(GtkWidget* shell, int depth, std::string& out) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l; l = l->next) {
        GtkWidget* item = GTK_WIDGET(l->data);
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
            out += "---\n";
            continue;
        }
        if (!gtk_widget_get_sensitive(item)) out += "(disabled) ";
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
            out += std::string(label ? label : "") + "\n";
            describe_into(sub, depth + 1, out);
            continue;
        }
        if (GTK_IS_CHECK_MENU_ITEM(item))
            out += gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) ? "[x] " : "[ ] ";
        const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "pb-id"));
        out += std::string(id ? id : "") + " " + (label ? label : "");
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(item)); child && GTK_IS_ACCEL_LABEL(child)) {
            guint key = 0;
            GdkModifierType mods{};
            gtk_accel_label_get_accel(GTK_ACCEL_LABEL(child), &key, &mods);
            // Key 0 means the label has no accelerator set.
            if (key != 0) {
                gchar* name = gtk_accelerator_name(key, mods);
                out += std::string(" [") + name + "]";
                g_free(name);
            }
        }
        out += "\n";
    }
    // Frees the list alone; the widgets in it still belong to the menu.
    g_list_free(children);
}

}  // namespace

std::string describe_gtk_menu(GtkWidget* menu) {
    std::string out;
    if (menu) describe_into(menu, 0, out);
    return out;
}

}  // namespace pb::shell::gtk
