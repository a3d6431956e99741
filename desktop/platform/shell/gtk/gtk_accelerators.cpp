// Accelerators: the framework's syntax ("CmdOrCtrl+Plus") in GTK's form
// ("<Primary>plus").

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/shell/gtk/gtk_menus.hpp"

namespace pb::shell::gtk {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Modifier names of the framework's syntax, case-insensitive.
const std::map<std::string, std::string, std::less<>>& modifiers() {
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

std::optional<std::string> gdk_key(std::string_view key) {
    const std::string k = lower(key);
    if (auto it = keys().find(k); it != keys().end()) return it->second;
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) return k;
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f' && std::all_of(k.begin() + 1, k.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        const int n = std::stoi(k.substr(1));
        if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    }
    return std::nullopt;
}

}  // namespace

Result<std::string> gtk_accelerator(std::string_view accelerator) {
    const auto bad = [&] { return Err{"unsupported accelerator `" + std::string(accelerator) + "`"}; };
    // The key is what follows the last '+' that is not the last character,
    // so "CmdOrCtrl++" names the plus key.
    std::size_t split = std::string_view::npos;
    if (accelerator.size() >= 2) split = accelerator.rfind('+', accelerator.size() - 2);
    const std::string_view key =
        split == std::string_view::npos ? accelerator : accelerator.substr(split + 1);
    std::string out;
    std::string_view rest =
        split == std::string_view::npos ? std::string_view{} : accelerator.substr(0, split);
    if (split != std::string_view::npos && rest.empty()) return bad();
    while (!rest.empty()) {
        const std::size_t plus = rest.find('+');
        const std::string_view name = rest.substr(0, plus);
        const auto it = modifiers().find(lower(name));
        if (it == modifiers().end()) return bad();
        if (out.find(it->second) == std::string::npos) out += it->second;
        rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus + 1);
        if (plus != std::string_view::npos && rest.empty()) return bad();
    }
    auto name = gdk_key(key);
    if (!name || gdk_keyval_from_name(name->c_str()) == GDK_KEY_VoidSymbol) return bad();
    out += *name;
    return out;
}

}  // namespace pb::shell::gtk
