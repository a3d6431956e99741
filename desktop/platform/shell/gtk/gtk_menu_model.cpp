// The menu model entries of the GTK factory and what both menu views share.

#include <gtk/gtk.h>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_menu_parts.hpp"

namespace pb::shell::gtk::menu_detail {

void on_gtk_thread(std::function<void()> job) {
    // True only while this thread holds the context, as it does inside the main loop's callbacks.
    // Otherwise the job runs after this returns, so it must own what it uses.
    if (g_main_context_is_owner(g_main_context_default())) {
        job();
        return;
    }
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
    g_source_unref(source);
}

void GtkMenuNode::bind(std::weak_ptr<CheckBinding> binding) {
    std::lock_guard lock(m_bindings_mutex);
    m_bindings.push_back(std::move(binding));
}

// Drops bindings whose views are gone, then copies the rest under the lock. They are applied
// outside it, so an apply that comes back to this node does not deadlock.
void GtkMenuNode::checked_impl(bool checked) {
    std::vector<std::weak_ptr<CheckBinding>> bindings;
    {
        std::lock_guard lock(m_bindings_mutex);
        std::erase_if(m_bindings, [](const auto& b) { return b.expired(); });
        bindings = m_bindings;
    }
    if (!bindings.empty())
        on_gtk_thread([bindings = std::move(bindings), checked] {
            // Locked again here because a view may have gone while the job was queued.
            for (const auto& weak : bindings)
                if (auto b = weak.lock()) b->apply(checked);
        });
}

MenuNodeData data_of(const MenuEntry& entry) {
    MenuNodeData d = menu_node_data(entry);
    if (!dynamic_cast<const GtkMenuNode*>(&entry)) d.accelerator.reset();
    return d;
}

void delete_activation(void* data, GClosure*) {
    delete static_cast<Activation*>(data);
}

// Does nothing when the entry is null or not a check item; the result of set_checked is dropped on
// purpose.
void set_model_check(const Activation& a, bool checked) {
    if (auto check = std::dynamic_pointer_cast<CheckMenuItem>(a.entry)) (void)check->set_checked(checked);
}

}  // namespace pb::shell::gtk::menu_detail
