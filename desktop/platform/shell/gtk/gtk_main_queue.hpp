#pragma once
// The main queue of the GTK backend: the core's real queue drained by a
// GSource on GLib's default main context, so posted work, timers and GTK's
// own callbacks all run on the thread that iterates that context.
//
// The thread that creates the queue is its main thread; create it on the
// thread that runs the GTK main loop. Posting from another thread wakes the
// context, so a loop blocked in poll() runs the work at once.

#include <cstddef>
#include <functional>
#include <memory>

#include "core/main_queue.hpp"

namespace pb::shell::gtk {

// Owns the queue and its source. Install queue() as the process's main
// queue; it uninstalls itself when this is destroyed.
class GtkMainQueue {
public:
    GtkMainQueue();
    // Removes the source from the context; work still queued never runs.
    ~GtkMainQueue();
    GtkMainQueue(const GtkMainQueue&) = delete;
    GtkMainQueue& operator=(const GtkMainQueue&) = delete;

    MainQueue& queue();
    // Runs the queue's work that is due now, outside the GLib loop; returns
    // how many items ran. Main thread.
    std::size_t run_pending();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::shell::gtk
