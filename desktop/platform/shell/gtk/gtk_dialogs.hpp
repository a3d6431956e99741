#pragma once
// Message dialogs on GTK: a GtkMessageDialog per request, shown on the GTK
// thread and not attached to any window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/gtk/gtk_types.hpp"
#include "platform/shell/message_dialog.hpp"

namespace pb::shell::gtk {

// The label of the single button of a dialog that names none; also its answer.
inline constexpr const char* kDefaultButton = "Ok";

class GtkDialogService final : public DialogService {
public:
    GtkDialogService();
    // Closes every open dialog without answering; on the GTK thread.
    ~GtkDialogService() override;

    // Any thread; returns at once. The first button is the default one; the
    // answer is its label, or nothing when the dialog is closed otherwise.
    void show(MessageDialogSpec desc, std::function<void(DialogAnswer)> on_answer) override;

    // The dialogs now showing, oldest first (GTK thread; for tests).
    std::vector<GtkWidget*> open_dialogs() const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace pb::shell::gtk
