#include "platform/shell/window.hpp"

#include <cmath>

namespace pb::shell {

Status Window::set_zoom(double factor) {
    if (!std::isfinite(factor) || factor <= 0)
        return Err{"set_zoom: the factor must be a finite number above 0"};
    return set_zoom_impl(factor);
}

void Window::on_event(std::function<void(Window&, WindowEvent&)> listener) {
    std::lock_guard lock(m_listeners_mutex);
    m_listeners.push_back(std::move(listener));
}

void Window::notify_listeners(WindowEvent& event) {
    // A copy, so a listener may add another without deadlocking; the new one
    // hears the next event.
    std::vector<std::function<void(Window&, WindowEvent&)>> listeners;
    {
        std::lock_guard lock(m_listeners_mutex);
        listeners = m_listeners;
    }
    for (const auto& l : listeners) l(*this, event);
}

}  // namespace pb::shell
