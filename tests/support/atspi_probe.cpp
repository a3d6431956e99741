// Reads a program's windows through AT-SPI as a screen reader does, for the
// accessibility tests:
//
//   pb-atspi-probe dump PID TITLE        the window's tree, one line per object
//   pb-atspi-probe do PID TITLE PATH     does the "click" action of the object
//                                        at PATH (child indices "0.2.1")
//   pb-atspi-probe text PID TITLE        the text of each of the window's
//                                        objects that has some, one line each
//                                        (what a web page shows, for one)
//   pb-atspi-probe keep PID TITLE PATH   holds the object at PATH ("held"),
//                                        and at a line on standard input
//                                        does its "click" action as a reader
//                                        that kept it does: "done", or
//                                        "refused" when it offers none or
//                                        the call fails (exit 3), then
//                                        "defunct" when its state says so
//
// A dump line: indent, role, name quoted, then " desc=..." when there is a
// description, the screen extents "(x,y wxh)", the states among showing,
// visible, sensitive, focusable, focused, active in brackets, and
// " actions=click,..." when there are actions. Exit 2: no such program or
// window; 3: no such object or action.

#include <atspi/atspi.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string take(gchar* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

void clear(GError*& e) {
    if (e) g_clear_error(&e);
}

AtspiAccessible* child(AtspiAccessible* o, int i) {
    GError* e = nullptr;
    AtspiAccessible* c = atspi_accessible_get_child_at_index(o, i, &e);
    clear(e);
    return c;
}

int child_count(AtspiAccessible* o) {
    GError* e = nullptr;
    const int n = atspi_accessible_get_child_count(o, &e);
    clear(e);
    return n < 0 ? 0 : n;
}

AtspiAccessible* find_window(int pid, const std::string& title) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    for (int i = 0; i < child_count(desktop); ++i) {
        AtspiAccessible* app = child(desktop, i);
        if (!app) continue;
        GError* e = nullptr;
        const guint p = atspi_accessible_get_process_id(app, &e);
        clear(e);
        if (static_cast<int>(p) == pid) {
            for (int j = 0; j < child_count(app); ++j) {
                AtspiAccessible* w = child(app, j);
                if (!w) continue;
                if (take(atspi_accessible_get_name(w, &e)) == title) {
                    clear(e);
                    g_object_unref(app);
                    g_object_unref(desktop);
                    return w;
                }
                clear(e);
                g_object_unref(w);
            }
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return nullptr;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void dump(AtspiAccessible* o, int depth, std::ostream& out) {
    GError* e = nullptr;
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ')
        << take(atspi_accessible_get_role_name(o, &e));
    clear(e);
    out << " " << quoted(take(atspi_accessible_get_name(o, &e)));
    clear(e);
    const std::string desc = take(atspi_accessible_get_description(o, &e));
    clear(e);
    if (!desc.empty()) out << " desc=" << quoted(desc);
    if (AtspiComponent* c = atspi_accessible_get_component_iface(o)) {
        if (AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_SCREEN, &e)) {
            out << " (" << r->x << "," << r->y << " " << r->width << "x" << r->height << ")";
            g_free(r);
        }
        clear(e);
        g_object_unref(c);
    }
    if (AtspiStateSet* s = atspi_accessible_get_state_set(o)) {
        const std::pair<AtspiStateType, const char*> states[] = {
            {ATSPI_STATE_SHOWING, "showing"},     {ATSPI_STATE_VISIBLE, "visible"},
            {ATSPI_STATE_SENSITIVE, "sensitive"}, {ATSPI_STATE_FOCUSABLE, "focusable"},
            {ATSPI_STATE_FOCUSED, "focused"},     {ATSPI_STATE_ACTIVE, "active"},
        };
        std::string names;
        for (const auto& [state, name] : states)
            if (atspi_state_set_contains(s, state)) names += (names.empty() ? "" : " ") + std::string(name);
        out << " [" << names << "]";
        g_object_unref(s);
    }
    if (AtspiAction* a = atspi_accessible_get_action_iface(o)) {
        const int n = atspi_action_get_n_actions(a, &e);
        clear(e);
        std::string names;
        for (int i = 0; i < n; ++i) {
            names += (i ? "," : "") + take(atspi_action_get_action_name(a, i, &e));
            clear(e);
        }
        if (n > 0) out << " actions=" << names;
        g_object_unref(a);
    }
    out << "\n";
    for (int i = 0; i < child_count(o); ++i) {
        if (AtspiAccessible* c = child(o, i)) {
            dump(c, depth + 1, out);
            g_object_unref(c);
        }
    }
}

// The texts of `o` and its descendants, in tree order, line breaks as spaces.
void texts(AtspiAccessible* o, std::ostream& out) {
    if (AtspiText* t = atspi_accessible_get_text_iface(o)) {
        GError* e = nullptr;
        const int n = atspi_text_get_character_count(t, &e);
        clear(e);
        std::string text = n > 0 ? take(atspi_text_get_text(t, 0, n, &e)) : "";
        clear(e);
        for (char& c : text)
            if (c == '\n') c = ' ';
        if (text.find_first_not_of(" \xef\xbf\xbc") != std::string::npos) out << text << "\n";
        g_object_unref(t);
    }
    for (int i = 0; i < child_count(o); ++i) {
        if (AtspiAccessible* c = child(o, i)) {
            texts(c, out);
            g_object_unref(c);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    const bool verb_known = verb == "dump" || verb == "do" || verb == "text" || verb == "keep";
    if (argc < 4 || !verb_known || ((verb == "do" || verb == "keep") && argc < 5)) {
        std::cerr
            << "usage: pb-atspi-probe dump PID TITLE | text PID TITLE | do PID TITLE PATH | keep PID TITLE "
               "PATH\n";
        return 64;
    }
    if (atspi_init() < 0) {
        std::cerr << "pb-atspi-probe: cannot reach the accessibility bus\n";
        return 2;
    }
    AtspiAccessible* window = find_window(std::atoi(argv[2]), argv[3]);
    if (!window) {
        std::cerr << "pb-atspi-probe: no window " << quoted(argv[3]) << " in process " << argv[2] << "\n";
        return 2;
    }
    if (verb == "dump" || verb == "text") {
        std::ostringstream out;
        if (verb == "dump")
            dump(window, 0, out);
        else
            texts(window, out);
        std::cout << out.str() << std::flush;
        g_object_unref(window);
        return 0;
    }
    AtspiAccessible* o = window;
    std::stringstream path(argv[4]);
    for (std::string part; std::getline(path, part, '.');) {
        AtspiAccessible* c = child(o, std::atoi(part.c_str()));
        g_object_unref(o);
        if (!c) {
            std::cerr << "pb-atspi-probe: no object at " << argv[4] << "\n";
            return 3;
        }
        o = c;
    }
    AtspiAction* a = atspi_accessible_get_action_iface(o);
    GError* e = nullptr;
    const auto offers_click = [&] {
        const bool is_click = a && atspi_action_get_n_actions(a, &e) > 0 &&
                              take(atspi_action_get_action_name(a, 0, &e)) == "click";
        clear(e);
        return is_click;
    };
    if (verb == "keep") {
        std::cout << (offers_click() ? "held" : "no click action") << "\n" << std::flush;
        std::string line;
        std::getline(std::cin, line);
    }
    // Asked again, as a reader does before it acts.
    const bool done = offers_click() && atspi_action_do_action(a, 0, &e);
    if (e) std::cerr << "pb-atspi-probe: " << e->message << "\n";
    clear(e);
    if (a) g_object_unref(a);
    bool defunct = false;
    if (AtspiStateSet* states = atspi_accessible_get_state_set(o)) {
        defunct = atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT);
        g_object_unref(states);
    }
    g_object_unref(o);
    if (verb == "keep") {
        std::cout << (done ? "done" : "refused") << "\n" << (defunct ? "defunct\n" : "") << std::flush;
        return done ? 0 : 3;
    }
    if (!done) {
        std::cerr << "pb-atspi-probe: no click action at " << argv[4] << "\n";
        return 3;
    }
    std::cout << "done\n" << std::flush;
    return 0;
}
