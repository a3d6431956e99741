#pragma once
// How a widget's content sits in its container: the container background that
// the content asks for (container_background()) fills the whole widget, and
// the content is inset by the platform's default content margins. The layer
// behaves as macOS 14 or later, where widgets draw their backdrop as the
// container background.

#include <optional>
#include <utility>

#include "platform/ui/view.hpp"

namespace pb::ui {

struct OsVersion {
    int major = 14;
    int minor = 0;
};

// The system version the view layer behaves as (14.0 unless a test set another).
OsVersion os_version();
bool os_version_at_least(int major, int minor = 0);
// For tests of code with version branches; not thread-safe against readers.
void set_os_version_for_testing(OsVersion version);

inline constexpr double widget_content_margin = 14;

// The container background set on `content` or on the modifiers wrapping it
// at the top of the tree (not inside stacks or readers).
std::optional<std::pair<View, Alignment>> find_container_background(const View& content);

// The widget as its host draws it: the container background filling the
// whole area behind the content inset by the default content margins.
View widget_container(const View& content);

}  // namespace pb::ui
