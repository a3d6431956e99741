/*
 * Each request is moved to the heap, carried to GLib's default main context by an idle source, and
 * turned there into a message dialog that owns its Pending record. A response comes back through
 * on_response, which takes the callback, drops the dialog from the open list, destroys it and only
 * then answers. Requests hold the service weakly, so one that runs after the service is gone shows
 * nothing and gets no answer.
 */
#include "platform/shell/gtk/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <mutex>

#include "core/boundary.hpp"

namespace pb::shell::gtk {

namespace {

// What one dialog needs until it is answered; owned by the dialog widget.
struct Pending {
    std::vector<std::string> buttons;
    // Empty once the answer has been taken or the service is closing; on_response then returns
    // without doing anything.
    std::function<void(DialogAnswer)> on_answer;
};

GtkMessageType message_type(DialogKind kind) {
    switch (kind) {
        case DialogKind::Warning:
            return GTK_MESSAGE_WARNING;
        case DialogKind::Error:
            return GTK_MESSAGE_ERROR;
        case DialogKind::Info:
            break;
    }
    return GTK_MESSAGE_INFO;
}

}  // namespace

struct GtkDialogService::Impl {
    // GTK thread only.
    std::vector<GtkWidget*> open;

    void present(MessageDialogSpec desc, std::function<void(DialogAnswer)> on_answer);
    void forget(GtkWidget* dialog) { std::erase(open, dialog); }
};

namespace {

struct ShowRequest {
    std::weak_ptr<GtkDialogService::Impl> service;
    MessageDialogSpec desc;
    std::function<void(DialogAnswer)> on_answer;
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    boundary_call({"gtk", "dialog response"}, [&] {
        auto* service = static_cast<GtkDialogService::Impl*>(data);
        auto* pending = static_cast<Pending*>(g_object_get_data(G_OBJECT(dialog), "pb-pending"));
        if (!pending || !pending->on_answer) return;
        DialogAnswer answer;
        // A button's response is its index in buttons, while GTK's own responses are negative and
        // leave the answer empty. With two buttons, 1 answers the second label and
        // GTK_RESPONSE_DELETE_EVENT (-4) answers none.
        if (response >= 0 && static_cast<std::size_t>(response) < pending->buttons.size())
            answer = pending->buttons[static_cast<std::size_t>(response)];
        // Taken before anything else can run, so a second response (or the
        // destroy below) finds nothing left to answer.
        auto on_answer = std::move(pending->on_answer);
        pending->on_answer = nullptr;
        // Leaves the list before the widget is destroyed, so open never holds a dead pointer.
        service->forget(GTK_WIDGET(dialog));
        gtk_widget_destroy(GTK_WIDGET(dialog));
        // Runs last, from locals only, because destroying the dialog can free pending.
        on_answer(std::move(answer));
    });
}

}  // namespace

void GtkDialogService::Impl::present(MessageDialogSpec desc, std::function<void(DialogAnswer)> on_answer) {
    auto pending = std::make_unique<Pending>();
    pending->buttons =
        desc.buttons.empty() ? std::vector<std::string>{kDefaultButton} : std::move(desc.buttons);
    pending->on_answer = std::move(on_answer);

    // The message is plain text: "%s" keeps any markup or format characters
    // in it as they are.
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), message_type(desc.kind),
                               GTK_BUTTONS_NONE, "%s", desc.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), desc.title.c_str());
    // The default button comes last, where GTK desktops put the accepting one.
    for (std::size_t i = pending->buttons.size(); i-- > 0;) {
        // The response id is the index in the spec, not the place on screen: for labels A, B the
        // loop adds B with 1, then A with 0.
        GtkWidget* button =
            gtk_dialog_add_button(GTK_DIALOG(dialog), pending->buttons[i].c_str(), static_cast<gint>(i));
        // An underscore in a label shows as it is instead of marking a mnemonic.
        gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    // The widget owns the record from here and deletes it when it is finalized.
    g_object_set_data_full(G_OBJECT(dialog), "pb-pending", pending.release(),
                           [](gpointer p) { delete static_cast<Pending*>(p); });
    // The handler gets a bare pointer to this Impl, so the destructor must disconnect it from
    // dialogs still open.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
    open.push_back(dialog);
    gtk_widget_show(dialog);
}

GtkDialogService::GtkDialogService() : m_impl(std::make_shared<Impl>()) {}

GtkDialogService::~GtkDialogService() {
    for (GtkWidget* dialog : std::exchange(m_impl->open, {})) {
        if (auto* pending = static_cast<Pending*>(g_object_get_data(G_OBJECT(dialog), "pb-pending")))
            pending->on_answer = nullptr;
        g_signal_handlers_disconnect_by_data(dialog, m_impl.get());
        gtk_widget_destroy(dialog);
    }
}

void GtkDialogService::show(MessageDialogSpec desc, std::function<void(DialogAnswer)> on_answer) {
    auto* request = new ShowRequest{m_impl, std::move(desc), std::move(on_answer)};
    // Always through an idle source: show() returns before the dialog exists,
    // whichever thread calls it.
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            boundary_call({"gtk", "show dialog"}, [&] {
                auto* r = static_cast<ShowRequest*>(data);
                // The lock keeps Impl alive until present returns, even if the service is
                // destroyed meanwhile.
                if (auto service = r->service.lock())
                    service->present(std::move(r->desc), std::move(r->on_answer));
            });
            return G_SOURCE_REMOVE;
        },
        request, [](gpointer data) { delete static_cast<ShowRequest*>(data); });
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

std::vector<GtkWidget*> GtkDialogService::open_dialogs() const {
    return m_impl->open;
}

}  // namespace pb::shell::gtk
