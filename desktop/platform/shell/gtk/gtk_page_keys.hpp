#pragma once
// Keys reach the page before the window's accelerators, as in a browser: a
// key pressed while the webview has the focus goes to the page first, and
// only a key the page left unhandled (WebKit hands it back through the main
// loop) reaches the application's accelerators, the window's mnemonics, its
// other key handlers and its key bindings. The keys of the actions that end,
// close, minimise or hide the program are the exception: as in a browser,
// they act before the page, which never sees them.

#include "platform/shell/gtk/gtk_types.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace pb::shell::gtk {

// Routes `window`'s key presses so; call once, on the GTK thread, before
// anything else connects to the window's key presses.
void route_keys_to_page_first(GtkWidget* window, WebKitWebView* view);

}  // namespace pb::shell::gtk
