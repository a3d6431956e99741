#pragma once
// What the menu bar and the tray menu share: the model entries of the GTK
// factory, whose check mark follows into every view converted from them,
// and what an activated action or widget needs. GTK's own types stay in the
// menus' source files; not for use outside them.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/gtk/gtk_menus.hpp"

typedef struct _GClosure GClosure;

namespace pb::shell::gtk::menu_detail {

// Something GTK shows a check mark on; applied on the GTK thread.
class CheckBinding {
public:
    virtual ~CheckBinding() = default;
    virtual void apply(bool checked) = 0;
};

// Runs `job` now when on the GTK thread (the default main context's owner),
// else from an idle source there.
void on_gtk_thread(std::function<void()> job);

// An entry of this factory's making: the shared model, whose check mark
// follows into every view converted from it.
class GtkMenuNode final : public MenuNode {
public:
    using MenuNode::MenuNode;

    void bind(std::weak_ptr<CheckBinding> binding);

protected:
    void checked_impl(bool checked) override;

private:
    std::mutex m_bindings_mutex;
    std::vector<std::weak_ptr<CheckBinding>> m_bindings;
};

// What an entry looks like to the conversion. Another factory's entries keep
// their accelerators in a form GTK does not read, so those are left out.
MenuNodeData data_of(const MenuEntry& entry);

// What an activated action or widget needs; owned by the action or widget.
struct Activation {
    std::string id;
    std::shared_ptr<MenuEntry> entry;  // the model entry, for check items
    std::shared_ptr<MenuItemHandler> on_item;
};

// The destroy notify of an Activation handed to a signal.
void delete_activation(void* data, GClosure* closure);

// Sets the model entry's check mark (the view has set its own already).
void set_model_check(const Activation& a, bool checked);

}  // namespace pb::shell::gtk::menu_detail
