#pragma once
// The tray icon of the shell framework: an image, a menu and two handlers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/shell/geometry.hpp"
#include "platform/shell/menu.hpp"

namespace pb::shell {

class AppHandle;

// Decoded RGBA pixels, 8 bits per channel, rows top to bottom.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class TrayIconEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Down, Up };

struct TrayIconEvent {
    TrayIconEventKind kind = TrayIconEventKind::Click;
    std::string id;
    CursorPosition position;
    MouseButton button = MouseButton::Left;
    MouseButtonState button_state = MouseButtonState::Down;
};

struct TrayIconSpec {
    std::string id;
    RgbaImage icon;
    bool icon_as_template = false;
    std::shared_ptr<Menu> menu;
    bool menu_on_left_click = true;
    std::string tooltip;
    std::string title;
    std::function<void(AppHandle&, const std::string& item_id)> on_menu_event;
    std::function<void(AppHandle&, const TrayIconEvent&)> on_icon_event;
};

}  // namespace pb::shell
