// The source's prepare step tells GLib how long it may sleep (until the
// earliest timer, or without limit when nothing is queued); posts wake the
// context from any thread. Work throws into our code only: an exception
// never crosses GLib's C frames.

#include "platform/shell/gtk/gtk_main_queue.hpp"

#include <glib.h>

#include <cmath>
#include <limits>

#include "core/boundary.hpp"

namespace pb::shell::gtk {
namespace {

struct QueueSource {
    GSource source;
    RealMainQueue* queue;
};

RealMainQueue& queue_of(GSource* source) {
    return *reinterpret_cast<QueueSource*>(source)->queue;
}

// Milliseconds GLib may sleep before `seconds` have passed, rounded up so a
// timer is due when the loop wakes for it.
gint sleep_ms(double seconds) {
    const double ms = std::ceil(seconds * 1000.0);
    if (!(ms < static_cast<double>(std::numeric_limits<gint>::max())))
        return std::numeric_limits<gint>::max();
    return ms < 1 ? 1 : static_cast<gint>(ms);
}

gboolean prepare(GSource* source, gint* timeout) noexcept {
    const auto delay = queue_of(source).next_timer_delay();
    if (!delay) {
        *timeout = -1;
        return FALSE;
    }
    if (*delay <= 0) {
        *timeout = 0;
        return TRUE;
    }
    *timeout = sleep_ms(*delay);
    return FALSE;
}

gboolean check(GSource* source) noexcept {
    const auto delay = queue_of(source).next_timer_delay();
    return delay && *delay <= 0 ? TRUE : FALSE;
}

gboolean dispatch(GSource* source, GSourceFunc, gpointer) noexcept {
    boundary_call({"gtk", "main-queue work failed"}, [&] { queue_of(source).run_pending(); });
    return G_SOURCE_CONTINUE;
}

GSourceFuncs g_queue_source_funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

}  // namespace

struct GtkMainQueue::Impl {
    RealMainQueue queue;
    GMainContext* context = nullptr;
    GSource* source = nullptr;
};

GtkMainQueue::GtkMainQueue() : m_impl(std::make_unique<Impl>()) {
    m_impl->context = g_main_context_ref(g_main_context_default());
    m_impl->source = g_source_new(&g_queue_source_funcs, sizeof(QueueSource));
    reinterpret_cast<QueueSource*>(m_impl->source)->queue = &m_impl->queue;
    g_source_set_name(m_impl->source, "pb-main-queue");
    g_source_set_priority(m_impl->source, G_PRIORITY_DEFAULT);
    g_source_attach(m_impl->source, m_impl->context);
    GMainContext* context = m_impl->context;
    m_impl->queue.set_wakeup([context] { g_main_context_wakeup(context); });
}

GtkMainQueue::~GtkMainQueue() {
    m_impl->queue.set_wakeup({});
    g_source_destroy(m_impl->source);
    g_source_unref(m_impl->source);
    g_main_context_unref(m_impl->context);
}

MainQueue& GtkMainQueue::queue() {
    return m_impl->queue;
}

std::size_t GtkMainQueue::run_pending() {
    return m_impl->queue.run_pending();
}

}  // namespace pb::shell::gtk
