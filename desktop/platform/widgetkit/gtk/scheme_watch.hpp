#pragma once
// The desktop's colour scheme, and its changes: the freedesktop appearance
// portal's `color-scheme` when a portal answers with a preference, else
// dark when GTK's gtk-application-prefer-dark-theme is set or the GTK theme
// in use is a dark one by its name (what Xfce's appearance settings change).

#include <functional>
#include <memory>
#include <string_view>

#include "platform/ui/color.hpp"

namespace pb::widgetkit::gtk {

// Whether a GTK theme name names a dark theme: a dark variant given as
// `Theme:dark` (GTK_THEME's form), a theme whose name has "dark" as one of
// its dash-separated words after the first ("Adwaita-dark", "Yaru-blue-dark",
// "Materia-dark-compact"; not "Arc-Darker", whose content is light), and
// GTK's own HighContrastInverse. Letter case does not matter.
bool theme_name_says_dark(std::string_view name);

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
