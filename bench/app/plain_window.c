/* pb-bench-plain-window: a plain GTK window that takes pointer motion and
 * does nothing with it, the floor of what following the pointer costs a GTK
 * program; with --still, a plain window that asks for no motion.
 * Usage: pb-bench-plain-window [--still] X Y WIDTH HEIGHT; prints
 * "plain window mapped" once the window is on screen. */

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    (void)widget;
    (void)event;
    ++*(unsigned long*)data;
    return TRUE;
}

static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer data) {
    (void)widget;
    (void)event;
    (void)data;
    printf("plain window mapped\n");
    fflush(stdout);
    return FALSE;
}

int main(int argc, char** argv) {
    const int still = argc == 6 && strcmp(argv[1], "--still") == 0;
    if (still) {
        --argc;
        ++argv;
    }
    if (argc != 5) {
        fprintf(stderr, "usage: pb-bench-plain-window [--still] X Y WIDTH HEIGHT\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    unsigned long moves = 0;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "plain window");
    gtk_window_set_default_size(GTK_WINDOW(window), atoi(argv[3]), atoi(argv[4]));
    gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
    if (!still) gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(on_motion), &moves);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
