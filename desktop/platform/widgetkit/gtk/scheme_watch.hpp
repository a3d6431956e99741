#pragma once
// The desktop's colour scheme, and its changes: the freedesktop appearance
// portal's `color-scheme` when a portal answers with a preference, else
// GTK's gtk-application-prefer-dark-theme setting.

#include <functional>
#include <memory>

#include "platform/ui/color.hpp"

namespace pb::widgetkit::gtk {

class SchemeWatch {
public:
    // `changed` runs on the GTK main thread whenever the scheme changes.
    explicit SchemeWatch(std::function<void(ui::ColorScheme)> changed);
    ~SchemeWatch();
    SchemeWatch(const SchemeWatch&) = delete;
    SchemeWatch& operator=(const SchemeWatch&) = delete;

    ui::ColorScheme scheme() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::widgetkit::gtk
