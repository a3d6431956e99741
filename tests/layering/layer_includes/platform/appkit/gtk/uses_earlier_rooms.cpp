// Allowed: its own family's core, a family appkit uses, and the same kind of
// backend of that family.
#include "platform/appkit/window_core.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "platform/ui/layout.hpp"
