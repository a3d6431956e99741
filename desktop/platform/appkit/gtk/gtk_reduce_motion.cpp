/*
 * Inverts GTK's animation switch, so motion is reduced only while animations are off; without a
 * default settings object it is not.
 */
#include "platform/appkit/gtk/gtk_reduce_motion.hpp"

#include <gtk/gtk.h>

namespace pb::appkit::gtk {

bool GtkReduceMotion::display_should_reduce_motion() const {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return false;
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    return animations == FALSE;
}

}  // namespace pb::appkit::gtk
