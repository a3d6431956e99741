#pragma once
// What the GTK service tests share: GTK started once, the GTK thread's
// context run until a condition holds, and a GMenuModel written out as text.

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

}  // namespace pb::testing
