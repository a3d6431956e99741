#pragma once
// Forward declarations of the GTK and GLib types that the backend's headers
// name, so that those headers need not include <gtk/gtk.h>. The typedefs are
// the ones GTK itself declares; repeating them is harmless.

extern "C" {
typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GMenuModel GMenuModel;
typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GdkEventKey GdkEventKey;
}
