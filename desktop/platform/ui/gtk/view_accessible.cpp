/*
 * Shows a tree of described elements to assistive technology as ATK objects under a GTK window.
 * The window's class names its own accessible type, which lists the top elements after GTK's
 * children; each element answers for its name, states, frame and one click action.
 * set_accessible_tree compares a new tree with the objects level by level, updating those that
 * still match and replacing the rest with signals to listeners. A click travels the other way: the
 * action queues an idle call, which hands the element's point to the function given to
 * set_accessible_click. Objects may outlive the window, so they hold it only weakly.
 */
#include "platform/ui/gtk/view_accessible.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/boundary.hpp"

namespace pb::ui::gtk {

namespace {

// What the window's accessible holds beyond GTK's own.
struct RootData {
    GtkWidget* window = nullptr;  // weak
    std::vector<AtkObject*> children;
    std::function<void(Point)> click;
};

struct ElementData {
    AccessibilityElement element;  // without its children
    GtkWidget* window = nullptr;   // weak; none once the element left the tree
    std::vector<AtkObject*> children;
};

}  // namespace

}  // namespace pb::ui::gtk

extern "C" {

// Adds nothing to GtkWindow. It is a type of its own because GTK takes the type of a widget's
// accessible from the widget's class.
struct PbAccessibleWindow {
    GtkWindow parent;
};
struct PbAccessibleWindowClass {
    GtkWindowClass parent_class;
};

// GObject allocates instances as plain memory and runs no C++ constructors there, so the C++
// members live behind a pointer, made in the init function and deleted in finalize. `parent` must
// stay the first member, as the casts between the types rely on it.
struct PbWindowAccessible {
    GtkWindowAccessible parent;
    pb::ui::gtk::RootData* data;
};
struct PbWindowAccessibleClass {
    GtkWindowAccessibleClass parent_class;
};

struct PbElement {
    AtkObject parent;
    pb::ui::gtk::ElementData* data;
};
struct PbElementClass {
    AtkObjectClass parent_class;
};
}

namespace pb::ui::gtk {
namespace {

GType window_accessible_type();
GType element_type();

RootData* root_data(AtkObject* root) {
    return reinterpret_cast<PbWindowAccessible*>(root)->data;
}
// The cast is unchecked: where the object may be the window's accessible instead, is_element has
// to be asked first.
ElementData* element_data(AtkObject* element) {
    return reinterpret_cast<PbElement*>(element)->data;
}
bool is_element(AtkObject* o) {
    return G_TYPE_CHECK_INSTANCE_TYPE(o, element_type());
}

// Undoes watch, and must run before the struct that holds the field is deleted: GObject would
// otherwise write null into freed memory when the window goes.
void forget(GtkWidget*& weak) {
    if (weak) g_object_remove_weak_pointer(G_OBJECT(weak), reinterpret_cast<gpointer*>(&weak));
    weak = nullptr;
}
// GObject keeps the address of the field itself and sets it to null when the window is finalized.
// The field must therefore stay where it is, which is why it sits in heap data, and be watched
// once at a time, since forget removes a single registration.
void watch(GtkWidget*& weak, GtkWidget* window) {
    weak = window;
    if (weak) g_object_add_weak_pointer(G_OBJECT(weak), reinterpret_cast<gpointer*>(&weak));
}

AtkRole atk_role(AccessibilityRole role) {
    switch (role) {
        case AccessibilityRole::text:
            return ATK_ROLE_LABEL;
        case AccessibilityRole::button:
            return ATK_ROLE_PUSH_BUTTON;
        case AccessibilityRole::link:
            return ATK_ROLE_LINK;
        case AccessibilityRole::container:
            return ATK_ROLE_PANEL;
    }
    return ATK_ROLE_LABEL;
}

// ---- the window's accessible: GTK's children (none), then the tree

gpointer window_accessible_parent_class = nullptr;

AtkObjectClass* window_parent() {
    return ATK_OBJECT_CLASS(window_accessible_parent_class);
}

gint window_n_children(AtkObject* o) noexcept {
    return window_parent()->get_n_children(o) + static_cast<gint>(root_data(o)->children.size());
}

// Indices run through GTK's own children first, then the elements: with one GTK child and two
// elements, index 2 is the second element (k = 1). The caller gets a reference of its own; an
// index past the end gives null.
AtkObject* window_ref_child(AtkObject* o, gint i) noexcept {
    const gint own = window_parent()->get_n_children(o);
    if (i < own) return window_parent()->ref_child(o, i);
    const auto& kids = root_data(o)->children;
    const auto k = static_cast<std::size_t>(i - own);
    return k < kids.size() ? ATK_OBJECT(g_object_ref(kids[k])) : nullptr;
}

// Read both by the state set and by on_active, so that the state a client asks for and the change
// it is told of follow the same rule.
bool holds_keyboard(GtkWidget* window) {
    return window && gtk_window_is_active(GTK_WINDOW(window)) &&
           gtk_window_get_accept_focus(GTK_WINDOW(window));
}

AtkStateSet* window_ref_state_set(AtkObject* o) noexcept {
    AtkStateSet* set = window_parent()->ref_state_set(o);
    GtkWidget* window = root_data(o)->window;
    if (window && gtk_window_get_accept_focus(GTK_WINDOW(window)))
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (holds_keyboard(window)) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    return set;
}

// Each element holds its parent (ATK's own reference), so a level is let go
// from the bottom up. An element a client still holds is defunct from then
// on: it has no window, and its action does nothing.
void release_children(std::vector<AtkObject*>& kids) {
    for (AtkObject* k : kids) {
        ElementData* d = element_data(k);
        release_children(d->children);
        // Noted before forget clears the window. The notification comes after it, so a listener
        // that asks for the states at once already finds the element defunct.
        const bool was_live = d->window != nullptr;
        forget(d->window);
        if (was_live) atk_object_notify_state_change(k, ATK_STATE_DEFUNCT, TRUE);
        // Drops the child's reference to its parent; the unref below drops the one the list held.
        // A client's own reference may still keep the object alive, without a parent.
        atk_object_set_parent(k, nullptr);
        g_object_unref(k);
    }
    kids.clear();
}

void window_accessible_finalize(GObject* o) noexcept {
    RootData* d = root_data(ATK_OBJECT(o));
    release_children(d->children);
    forget(d->window);
    delete d;
    G_OBJECT_CLASS(window_accessible_parent_class)->finalize(o);
}

// The tree is let go when the window is destroyed: the elements hold the
// window's accessible too.
void window_accessible_widget_unset(GtkAccessible* a) noexcept {
    // Root and elements refer to each other, the root through its list and each element through
    // its parent. Without this step the counts would never reach zero, and finalize, which also
    // empties the list, would never run.
    release_children(root_data(ATK_OBJECT(a))->children);
    if (auto unset = GTK_ACCESSIBLE_CLASS(window_accessible_parent_class)->widget_unset) unset(a);
}

void window_accessible_class_init(gpointer klass, gpointer) noexcept {
    window_accessible_parent_class = g_type_class_peek_parent(klass);
    GTK_ACCESSIBLE_CLASS(klass)->widget_unset = window_accessible_widget_unset;
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = window_n_children;
    atk->ref_child = window_ref_child;
    atk->ref_state_set = window_ref_state_set;
    G_OBJECT_CLASS(klass)->finalize = window_accessible_finalize;
}

void window_accessible_init(GTypeInstance* instance, gpointer) noexcept {
    reinterpret_cast<PbWindowAccessible*>(instance)->data = new RootData;
}

GType window_accessible_type() {
    static const GType type = g_type_register_static_simple(
        GTK_TYPE_WINDOW_ACCESSIBLE, "PbWindowAccessible", sizeof(PbWindowAccessibleClass),
        window_accessible_class_init, sizeof(PbWindowAccessible), window_accessible_init, GTypeFlags(0));
    return type;
}

// ---- an element

gpointer element_parent_class = nullptr;

gint element_n_children(AtkObject* o) noexcept {
    return static_cast<gint>(element_data(o)->children.size());
}

AtkObject* element_ref_child(AtkObject* o, gint i) noexcept {
    const auto& kids = element_data(o)->children;
    if (i < 0 || static_cast<std::size_t>(i) >= kids.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(kids[static_cast<std::size_t>(i)]));
}

// The list that holds this element, whichever kind of parent it has. An element let go by
// release_children has no parent, so it gets null and its index becomes -1.
const std::vector<AtkObject*>* siblings(AtkObject* o) {
    AtkObject* parent = atk_object_get_parent(o);
    if (!parent) return nullptr;
    if (is_element(parent)) return &element_data(parent)->children;
    if (G_TYPE_CHECK_INSTANCE_TYPE(parent, window_accessible_type())) return &root_data(parent)->children;
    return nullptr;
}

gint element_index_in_parent(AtkObject* o) noexcept {
    const auto* kids = siblings(o);
    if (!kids) return -1;
    gint offset = 0;
    AtkObject* parent = atk_object_get_parent(o);
    // Top elements come after GTK's own children, so the index has to count those too, to agree
    // with window_ref_child.
    if (!is_element(parent)) offset = window_parent()->get_n_children(parent);
    for (std::size_t i = 0; i < kids->size(); ++i)
        if ((*kids)[i] == o) return offset + static_cast<gint>(i);
    return -1;
}

AtkStateSet* element_ref_state_set(AtkObject* o) noexcept {
    AtkStateSet* set = ATK_OBJECT_CLASS(element_parent_class)->ref_state_set(o);
    const ElementData* d = element_data(o);
    // No window means the element left the tree or the window is gone: it reports itself defunct
    // and gets none of the live states below.
    if (!d->window) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    if (gtk_widget_get_mapped(d->window)) atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (d->element.activation) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    return set;
}

void element_finalize(GObject* o) noexcept {
    ElementData* d = element_data(ATK_OBJECT(o));
    release_children(d->children);
    forget(d->window);
    delete d;
    G_OBJECT_CLASS(element_parent_class)->finalize(o);
}

// The frame on the screen, in the window, or in the parent element.
void element_get_extents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) noexcept {
    AtkObject* o = ATK_OBJECT(c);
    const ElementData* d = element_data(o);
    // Frames are stored relative to the window. With the window at x = 100, a panel at 20 and a
    // button in it at 30, the button's x is 130 on the screen, 30 in the window and 10 in its
    // parent. A top element's parent is the window, so its stored frame stands as it is.
    Rect f = d->element.frame;
    if (type == ATK_XY_SCREEN && d->window) {
        if (GdkWindow* gdk = gtk_widget_get_window(d->window)) {
            gint ox = 0, oy = 0;
            gdk_window_get_origin(gdk, &ox, &oy);
            f.x += ox;
            f.y += oy;
        }
    } else if (type == ATK_XY_PARENT) {
        AtkObject* parent = atk_object_get_parent(o);
        if (parent && is_element(parent)) {
            f.x -= element_data(parent)->element.frame.x;
            f.y -= element_data(parent)->element.frame.y;
        }
    }
    if (x) *x = static_cast<gint>(std::lround(f.x));
    if (y) *y = static_cast<gint>(std::lround(f.y));
    if (w) *w = static_cast<gint>(std::lround(f.width));
    if (h) *h = static_cast<gint>(std::lround(f.height));
}

AtkLayer element_get_layer(AtkComponent*) noexcept {
    return ATK_LAYER_WIDGET;
}

void component_init(gpointer iface, gpointer) noexcept {
    auto* c = static_cast<AtkComponentIface*>(iface);
    c->get_extents = element_get_extents;
    c->get_layer = element_get_layer;
}

// Whether the element can be acted on as the user could: in its window's
// current tree, the window on screen, and it has a point to click.
bool actionable(const ElementData& d) {
    return d.element.activation && d.window && gtk_widget_get_mapped(d.window);
}

// Only an element the user could click offers the action (the bridge to
// AT-SPI answers a client's call before the action itself answers).
gint element_n_actions(AtkAction* a) noexcept {
    return actionable(*element_data(ATK_OBJECT(a))) ? 1 : 0;
}

const gchar* element_action_name(AtkAction* a, gint i) noexcept {
    return i == 0 && actionable(*element_data(ATK_OBJECT(a))) ? "click" : nullptr;
}

// A click at the element's point, once the call that asked for it has
// returned, as GTK's own buttons do theirs; only if the element is still
// shown then.
gboolean element_do_action(AtkAction* a, gint i) noexcept {
    ElementData* d = element_data(ATK_OBJECT(a));
    if (i != 0 || !actionable(*d)) return FALSE;
    // The source holds a reference to the element until it is removed, so the data is still there
    // when it runs, even if the tree was replaced meanwhile; the second actionable check then
    // drops the click.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) noexcept -> gboolean {
            ElementData* e = element_data(ATK_OBJECT(data));
            if (!actionable(*e)) return G_SOURCE_REMOVE;
            const Point at = *e->element.activation;
            // A copy, as the click may replace the stored function or destroy the window while it
            // runs. The function is looked up only now, so the latest one set gets the click.
            const auto click = root_data(gtk_widget_get_accessible(e->window))->click;
            if (click) boundary_call({"ui gtk", "accessible click failed"}, [&] { click(at); });
            return G_SOURCE_REMOVE;
        },
        g_object_ref(a), g_object_unref);
    return TRUE;
}

void action_init(gpointer iface, gpointer) noexcept {
    auto* a = static_cast<AtkActionIface*>(iface);
    a->get_n_actions = element_n_actions;
    a->get_name = element_action_name;
    a->get_localized_name = element_action_name;
    a->do_action = element_do_action;
}

void element_class_init(gpointer klass, gpointer) noexcept {
    element_parent_class = g_type_class_peek_parent(klass);
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = element_n_children;
    atk->ref_child = element_ref_child;
    atk->get_index_in_parent = element_index_in_parent;
    atk->ref_state_set = element_ref_state_set;
    G_OBJECT_CLASS(klass)->finalize = element_finalize;
}

void element_init(GTypeInstance* instance, gpointer) noexcept {
    reinterpret_cast<PbElement*>(instance)->data = new ElementData;
}

GType element_type() {
    // The interfaces are added in the same one-time step as the type, so no instance can be made
    // before it has them.
    static const GType type = [] {
        const GType t =
            g_type_register_static_simple(ATK_TYPE_OBJECT, "PbViewElement", sizeof(PbElementClass),
                                          element_class_init, sizeof(PbElement), element_init, GTypeFlags(0));
        const GInterfaceInfo component{component_init, nullptr, nullptr};
        const GInterfaceInfo action{action_init, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
        g_type_add_interface_static(t, ATK_TYPE_ACTION, &action);
        return t;
    }();
    return type;
}

// ---- the window

void accessible_window_class_init(gpointer klass, gpointer) noexcept {
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), window_accessible_type());
}

GType accessible_window_type() {
    static const GType type = g_type_register_static_simple(
        GTK_TYPE_WINDOW, "PbAccessibleWindow", sizeof(PbAccessibleWindowClass), accessible_window_class_init,
        sizeof(PbAccessibleWindow), nullptr, GTypeFlags(0));
    return type;
}

// Connected to both properties that holds_keyboard reads, as a change of either can give or take
// the keyboard.
void on_active(GObject* window, GParamSpec*, gpointer) noexcept {
    AtkObject* root = gtk_widget_get_accessible(GTK_WIDGET(window));
    atk_object_notify_state_change(root, ATK_STATE_FOCUSED, holds_keyboard(GTK_WIDGET(window)));
}

// ---- keeping the objects in step with the tree

void fill(AtkObject* o, const AccessibilityElement& e) {
    // The old values are compared before they are overwritten, so clients hear only of what
    // changed. A value that disappears becomes an empty description. The new frame is stored
    // before "bounds-changed" goes out, so a listener that asks for the extents gets the new ones.
    ElementData* d = element_data(o);
    if (d->element.name != e.name) atk_object_set_name(o, e.name.c_str());
    if (d->element.value != e.value) atk_object_set_description(o, e.value.value_or("").c_str());
    const bool bounds = !(d->element.frame == e.frame);
    d->element.role = e.role;
    d->element.name = e.name;
    d->element.value = e.value;
    d->element.frame = e.frame;
    d->element.activation = e.activation;
    d->element.url = e.url;
    if (bounds) {
        AtkRectangle r{static_cast<gint>(std::lround(e.frame.x)), static_cast<gint>(std::lround(e.frame.y)),
                       static_cast<gint>(std::lround(e.frame.width)),
                       static_cast<gint>(std::lround(e.frame.height))};
        g_signal_emit_by_name(o, "bounds-changed", &r);
    }
}

void update_level(AtkObject* parent, gint offset, std::vector<AtkObject*>& kids,
                  const std::vector<AccessibilityElement>& now, GtkWidget* window);

AtkObject* make_element(AtkObject* parent, const AccessibilityElement& e, GtkWidget* window) {
    auto* o = ATK_OBJECT(g_object_new(element_type(), nullptr));
    ElementData* d = element_data(o);
    watch(d->window, window);
    atk_object_set_role(o, atk_role(e.role));
    atk_object_set_parent(o, parent);
    d->element.name = e.name;
    d->element.value = e.value;
    d->element.frame = e.frame;
    d->element.activation = e.activation;
    d->element.url = e.url;
    d->element.role = e.role;
    atk_object_set_name(o, e.name.c_str());
    if (e.value) atk_object_set_description(o, e.value->c_str());
    // The new object's list is empty, so this builds the whole subtree below it, before the object
    // itself is announced to its parent.
    update_level(o, 0, d->children, e.children, window);
    return o;
}

// Looks at one level only; update_level asks again for each level below, so a change deep in the
// tree leaves the objects above it in place. Two empty lists match, which ends the recursion.
bool same_shape(const std::vector<AtkObject*>& kids, const std::vector<AccessibilityElement>& now) {
    if (kids.size() != now.size()) return false;
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (element_data(kids[i])->element.role != now[i].role) return false;
    return true;
}

// The same roles in the same places keep their objects (a name or a frame
// changes); anything else replaces the level's children.
void update_level(AtkObject* parent, gint offset, std::vector<AtkObject*>& kids,
                  const std::vector<AccessibilityElement>& now, GtkWidget* window) {
    if (same_shape(kids, now)) {
        for (std::size_t i = 0; i < kids.size(); ++i) {
            fill(kids[i], now[i]);
            update_level(kids[i], 0, element_data(kids[i])->children, now[i].children, window);
        }
        return;
    }
    // The level is emptied before the signals, so the parent already counts without the old
    // children. They are announced from the last to the first, as 2, 1, 0 for three, so each index
    // still holds for a listener that removes them one by one. They are released only afterwards,
    // because the signals pass the objects.
    std::vector<AtkObject*> old = std::move(kids);
    kids.clear();
    for (std::size_t i = old.size(); i-- > 0;)
        g_signal_emit_by_name(parent, "children-changed::remove", offset + static_cast<gint>(i), old[i]);
    release_children(old);
    for (const auto& e : now) {
        // Listed before the signal, so that a listener finds the child at the index it is given.
        kids.push_back(make_element(parent, e, window));
        g_signal_emit_by_name(parent, "children-changed::add", offset + static_cast<gint>(kids.size() - 1),
                              kids.back());
    }
}

}  // namespace

GtkWidget* new_accessible_window() {
    GtkWidget* w = GTK_WIDGET(g_object_new(accessible_window_type(), "type", GTK_WINDOW_TOPLEVEL, nullptr));
    g_signal_connect(w, "notify::is-active", G_CALLBACK(on_active), nullptr);
    g_signal_connect(w, "notify::accept-focus", G_CALLBACK(on_active), nullptr);
    return w;
}

void set_accessible_click(GtkWidget* window, std::function<void(Point)> click) {
    AtkObject* root = gtk_widget_get_accessible(window);
    // A window not made by new_accessible_window has another accessible type, whose memory holds
    // no RootData; the call then does nothing.
    if (!G_TYPE_CHECK_INSTANCE_TYPE(root, window_accessible_type())) return;
    RootData* d = root_data(root);
    if (!d->window) watch(d->window, window);
    d->click = std::move(click);
}

void set_accessible_tree(GtkWidget* window, const AccessibilityTree& tree) {
    AtkObject* root = gtk_widget_get_accessible(window);
    if (!G_TYPE_CHECK_INSTANCE_TYPE(root, window_accessible_type())) return;
    RootData* d = root_data(root);
    if (!d->window) watch(d->window, window);
    // The offset is the number of GTK's own children, so the indices in the signals are those
    // window_ref_child takes.
    update_level(root, window_parent()->get_n_children(root), d->children, tree, window);
}

}  // namespace pb::ui::gtk
