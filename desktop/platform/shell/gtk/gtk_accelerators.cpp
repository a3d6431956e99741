// Accelerators: the framework's syntax ("CmdOrCtrl+Plus") in GTK's form
// ("<Primary>plus").

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/shell/gtk/gtk_menus.hpp"

namespace pb::shell::gtk {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char holds for bytes outside ASCII.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Modifier names of the framework's syntax, case-insensitive.
const std::map<std::string, std::string, std::less<>>& modifiers() {
    // Looked up with names already lowered by lower(), so every key here must be lower case.
    // Several names share one GTK modifier, which lets gtk_accelerator drop repeats by comparing
    // the values.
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
    // The left side must be lower case, as gdk_key lowers its input first; the right side is a GDK
    // key name, where case counts ("Page_Up").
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

// Tries the table first, then a single letter or digit, then the function keys F1 to F24;
// everything else, an empty key included, gives nullopt.
std::optional<std::string> gdk_key(std::string_view key) {
    const std::string k = lower(key);
    if (auto it = keys().find(k); it != keys().end()) return it->second;
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) return k;
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f' && std::all_of(k.begin() + 1, k.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        // The length check above leaves one or two digits, so stoi can't overflow. Rebuilding the
        // name from the number drops a leading zero: "f05" gives "F5", while "f0" and "f25" fall
        // through to nullopt.
        const int n = std::stoi(k.substr(1));
        if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    }
    return std::nullopt;
}

constexpr const char* kBeforePage = "pb-keys-before-page";

// The detailed names of the application's actions whose keys come first.
std::vector<std::string>* before_page(GtkApplication* app) {
    // Null until act_before_page has stored the first name; the application object owns the list.
    return static_cast<std::vector<std::string>*>(g_object_get_data(G_OBJECT(app), kBeforePage));
}

// Whether the key is the accelerator `accel`, as GTK matches one: the
// modifiers GTK counts equal, and the key equal in any case, or equal to
// what the same physical key gives on the keyboard's other layouts (so that
// Ctrl+Q still quits on a layout without Latin letters).
bool is_accelerator(const GdkEventKey* event, const char* accel) {
    guint keyval = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accel, &keyval, &mods);
    // GTK reports an accelerator it can't parse as keyval 0, which must not match a key event.
    if (keyval == 0) return false;
    // The mask leaves out lock states such as Caps Lock, so an accelerator works whether or not
    // they are on.
    const guint mask = gtk_accelerator_get_default_mod_mask();
    if ((event->state & mask) != (mods & mask)) return false;
    if (gdk_keyval_to_lower(event->keyval) == gdk_keyval_to_lower(keyval)) return true;
    GdkKeymapKey* keys = nullptr;
    guint* keyvals = nullptr;
    gint n = 0;
    bool found = false;
    if (gdk_keymap_get_entries_for_keycode(gdk_keymap_get_for_display(gdk_window_get_display(event->window)),
                                           event->hardware_keycode, &keys, &keyvals, &n)) {
        // Level 0 is what the key gives without Shift, one entry per layout group. With a Cyrillic
        // layout active, the entry of a Latin layout on the same keyboard still yields q for the
        // key at that place.
        for (gint i = 0; i < n && !found; ++i)
            found = keys[i].level == 0 && gdk_keyval_to_lower(keyvals[i]) == gdk_keyval_to_lower(keyval);
        g_free(keys);
        g_free(keyvals);
    }
    return found;
}

}  // namespace

// Returns true only when an action was activated; with no application, no list or no match it
// returns false and has changed nothing.
bool activate_before_page_key(GtkWindow* window, const GdkEventKey* event) {
    GtkApplication* app = gtk_window_get_application(window);
    auto* names = app ? before_page(app) : nullptr;
    if (!names) return false;
    for (const std::string& detailed : *names) {
        // Actions are stored in the group without their prefix: "app.pb-menu-3" becomes
        // "pb-menu-3". A name without a dot stays whole, since npos + 1 is 0.
        const std::string action = detailed.substr(detailed.find('.') + 1);
        // A removed or disabled action is passed over, so its key isn't reported as handled.
        if (!g_action_group_has_action(G_ACTION_GROUP(app), action.c_str()) ||
            !g_action_group_get_action_enabled(G_ACTION_GROUP(app), action.c_str()))
            continue;
        // The accelerators are asked for at each key press instead of being kept in the list, so
        // changes made by a menu's installation or removal count at once.
        gchar** accels = gtk_application_get_accels_for_action(app, detailed.c_str());
        bool matches = false;
        for (gchar** a = accels; a && *a && !matches; ++a) matches = is_accelerator(event, *a);
        g_strfreev(accels);
        if (matches) {
            g_action_group_activate_action(G_ACTION_GROUP(app), action.c_str(), nullptr);
            return true;
        }
    }
    return false;
}

void act_before_page(GtkApplication* app, const std::string& detailed) {
    auto* names = before_page(app);
    if (!names) {
        names = new std::vector<std::string>;
        // The destroy function ties the list's life to the application object, so no caller frees
        // it.
        g_object_set_data_full(
            G_OBJECT(app), kBeforePage, names,
            +[](gpointer d) { delete static_cast<std::vector<std::string>*>(d); });
    }
    // Actions removed with a replaced menu go; a name comes once.
    std::erase_if(*names, [app](const std::string& name) {
        return !g_action_group_has_action(G_ACTION_GROUP(app), name.substr(name.find('.') + 1).c_str());
    });
    if (std::find(names->begin(), names->end(), detailed) == names->end()) names->push_back(detailed);
}

// Builds the modifiers in the order given, then the key. "CmdOrCtrl+Shift+P" splits before "P",
// collects "<Primary><Shift>" and ends as "<Primary><Shift>p".
Result<std::string> gtk_accelerator(std::string_view accelerator) {
    const auto bad = [&] { return Err{"unsupported accelerator `" + std::string(accelerator) + "`"}; };
    // The key is what follows the last '+' that is not the last character,
    // so "CmdOrCtrl++" names the plus key.
    std::size_t split = std::string_view::npos;
    // The search starts at the last character but one. In "CmdOrCtrl++" it finds the first plus,
    // leaving "+" as the key. The size check keeps the subtraction from wrapping; a lone "+" has
    // no split and is the key itself.
    if (accelerator.size() >= 2) split = accelerator.rfind('+', accelerator.size() - 2);
    const std::string_view key =
        split == std::string_view::npos ? accelerator : accelerator.substr(split + 1);
    std::string out;
    std::string_view rest =
        split == std::string_view::npos ? std::string_view{} : accelerator.substr(0, split);
    // A plus at the very start, as in "+Q", has no modifier before it.
    if (split != std::string_view::npos && rest.empty()) return bad();
    while (!rest.empty()) {
        const std::size_t plus = rest.find('+');
        const std::string_view name = rest.substr(0, plus);
        const auto it = modifiers().find(lower(name));
        if (it == modifiers().end()) return bad();
        // Synonyms count once: "Ctrl+Control+Q" gives "<Control>q".
        if (out.find(it->second) == std::string::npos) out += it->second;
        rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus + 1);
        // Catches an empty modifier just before the key: "Ctrl++Q" leaves "Ctrl+" here, which ends
        // in a plus with nothing after it. An empty name further left fails the table lookup
        // instead.
        if (plus != std::string_view::npos && rest.empty()) return bad();
    }
    auto name = gdk_key(key);
    // GDK answers VoidSymbol for a name it doesn't know, so a returned accelerator names a key
    // that GDK has.
    if (!name || gdk_keyval_from_name(name->c_str()) == GDK_KEY_VoidSymbol) return bad();
    out += *name;
    return out;
}

}  // namespace pb::shell::gtk
