#pragma once
// The headless driver's input lines, decoded: one JSON object per line, the
// first key the driver knows deciding what the line is (docs/headless-driver.md lists
// them). Decoding is pure; the driver then plays each line on the backends.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "platform/appkit/events.hpp"
#include "platform/appkit/geometry.hpp"
#include "platform/appkit/headless/headless_screens.hpp"
#include "platform/shell/geometry.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "platform/shell/ipc.hpp"
#include "platform/shell/tray.hpp"
#include "platform/shell/window.hpp"
#include "platform/system/location_manager.hpp"

namespace pb::app::driver {

// {"call":…,"args":…|"bytes":true,"id":…,"window":…,"webview":…,"url":…}
struct CallLine {
    std::string command;
    shell::InvokeBody body = shell::JsonArgs{};
    std::string window;
    std::string webview;
    std::string url;
    std::string id_json;  // the id as compact JSON; "null" when absent
};
struct NavigateLine {
    std::string webview;
    std::string url;
};
// {"run":"opened-urls","urls":[…]}: only the URLs that parse, serialised.
struct OpenedUrlsLine {
    std::vector<std::string> urls;
};
struct ReopenLine {
    bool visible = false;
};
struct ExitLine {};
struct UnknownRunLine {
    std::string name;
};
struct MenuLine {
    std::string id;
};
struct TrayLine {
    std::string id;
};
struct TrayIconLine {
    shell::TrayIconEvent event;
};
struct DialogLine {
    shell::headless::DialogReply reply;
};
struct WaitLine {
    double seconds = 0;
};
struct PageLoadLine {
    std::string webview;
    std::string url;
    shell::PageLoadPhase phase;
};
struct WebContentTerminatedLine {
    std::string webview;
};
struct CloseLine {
    std::string window;
};
struct MoveLine {
    std::string window;
    shell::PhysicalPosition position;
};
struct MonitorsLine {
    std::vector<shell::Monitor> monitors;
};
// nullopt: the pointer query fails.
struct CursorLine {
    std::optional<shell::CursorPosition> cursor;
};
// nullopt: location requests get no answer.
struct LocationLine {
    std::optional<system::Coordinate> fix;
};
struct ScreensLine {
    std::vector<appkit::headless::ScriptedScreen> screens;
    std::optional<std::size_t> main;
};
struct PointerLine {
    appkit::Point at;
};
// Press, click (press and release) and release; the pointer moves there first.
struct PressLine {
    appkit::Point at;
    bool press = true;
    bool release = true;
    appkit::MouseButton button = appkit::MouseButton::left;
    std::uint64_t modifier_flags = 0;
};
struct EscapeKeyLine {
    std::optional<int> panel;
};
struct ContextMenuLine {
    enum class Answer { Choose, Close } answer = Answer::Close;
    std::string title;
};
struct ReduceMotionLine {
    bool on = false;
};
// Checked when played, in the order a person fixes them: the panel, then
// the output file, then the scheme.
struct DrawLine {
    std::optional<int> panel;
    std::optional<std::string> out;
    std::optional<std::string> dump;
    std::string scheme;
    std::optional<std::string> accessibility;  // the accessibility tree's dump
};
struct InspectPanelsLine {};
struct FailLine {
    std::string op;
};
struct HealLine {
    std::string op;
};

using Line = std::variant<CallLine, NavigateLine, OpenedUrlsLine, ReopenLine, ExitLine, UnknownRunLine,
                          MenuLine, TrayLine, TrayIconLine, DialogLine, WaitLine, PageLoadLine,
                          WebContentTerminatedLine, CloseLine, MoveLine, MonitorsLine, CursorLine,
                          LocationLine, ScreensLine, PointerLine, PressLine, EscapeKeyLine, ContextMenuLine,
                          ReduceMotionLine, DrawLine, InspectPanelsLine, FailLine, HealLine>;

// The line, or why it is not one (the text the driver reports beside it).
Result<Line> decode_line(std::string_view text);

}  // namespace pb::app::driver
