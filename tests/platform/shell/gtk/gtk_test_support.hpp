#pragma once
// What the GTK service tests share: GTK started once, the GTK thread's
// context run until a condition holds, and a GMenuModel or a GtkMenu written
// out as text.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "support/wait.hpp"

namespace pb::testing {

// Runs the default main context (this thread being the GTK thread) until
// `done` holds or the deadline passes.
inline ::testing::AssertionResult run_gtk_until(std::string what, const std::function<bool()>& done) {
    return Wait(std::move(what))
        .between_polls([] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        })
        .until(done);
}

inline void run_pending_gtk() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class GtkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No accessibility bus: nothing here needs it, and starting one is slow.
        g_setenv("NO_AT_BRIDGE", "1", TRUE);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        // The test's thread is the GTK thread: it owns the default context,
        // as the thread running the GTK loop does.
        ASSERT_TRUE(g_main_context_acquire(nullptr));
        m_acquired = true;
    }
    void TearDown() override {
        run_pending_gtk();
        if (m_acquired) g_main_context_release(nullptr);
    }

private:
    bool m_acquired = false;
};

// One line per entry, nested entries indented by two spaces; sections are
// "[section]" lines, items "label -> action", disabled actions marked when
// `actions` is given.
inline void describe_model_into(GMenuModel* model, GActionGroup* actions, int depth, std::string& out) {
    const int n = g_menu_model_get_n_items(model);
    for (int i = 0; i < n; ++i) {
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        gchar* label = nullptr;
        gchar* action = nullptr;
        g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            out += indent + "[section]\n";
            describe_model_into(section, actions, depth + 1, out);
            g_object_unref(section);
        } else if (GMenuModel* sub = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU)) {
            out += indent + (label ? label : "") + "\n";
            describe_model_into(sub, actions, depth + 1, out);
            g_object_unref(sub);
        } else {
            out += indent + (label ? label : "") + " -> " + (action ? action : "");
            if (actions && action && g_str_has_prefix(action, "app.")) {
                const char* name = action + 4;
                if (!g_action_group_get_action_enabled(actions, name)) out += " (disabled)";
                if (GVariant* state = g_action_group_get_action_state(actions, name)) {
                    out += g_variant_get_boolean(state) ? " [x]" : " [ ]";
                    g_variant_unref(state);
                }
            }
            out += "\n";
        }
        g_free(label);
        g_free(action);
    }
}

inline std::string describe_model(GMenuModel* model, GActionGroup* actions = nullptr) {
    std::string out;
    if (model) describe_model_into(model, actions, 0, out);
    return out;
}

inline void describe_gtk_menu_into(GtkWidget* shell, int depth, std::string& out) {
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
            describe_gtk_menu_into(sub, depth + 1, out);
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
            if (key != 0) {
                gchar* name = gtk_accelerator_name(key, mods);
                out += std::string(" [") + name + "]";
                g_free(name);
            }
        }
        out += "\n";
    }
    g_list_free(children);
}

// A readable outline of a converted GtkMenu, as the headless describe_menu
// writes a model: "View", "  ---", "  reload 새로고침 [<Primary>r]",
// "  [x] tray_widget 바탕화면 달력 위젯", "  (disabled) id text". GTK thread.
inline std::string describe_gtk_menu(GtkWidget* menu) {
    std::string out;
    if (menu) describe_gtk_menu_into(menu, 0, out);
    return out;
}

}  // namespace pb::testing
