/*
 * Turns one line of JSON text into a typed Line that the driver can carry out. decode_line parses
 * the text and tests the top-level object for known keys in a fixed order; the first key whose
 * value has a usable type decides the kind of line. The kinds with more fields go through a
 * builder function, and the small readers below fetch members and check their types. A line that
 * cannot be used comes back as an Err with a short reason, which the driver reports together with
 * the line. Nothing is kept between calls, so a line's meaning never depends on an earlier one.
 */
#include "app/driver_lines.hpp"

#include <cstdint>
#include <utility>

#include "core/json/checked.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "core/numbers.hpp"
#include "platform/shell/url/url.hpp"

namespace pb::app::driver {
namespace {

using shell::headless::DialogReply;

std::optional<json::Element> member(const json::Element& obj, const char* key) {
    return json::at_key(obj, key);
}

// A missing key and a value that is not a string both give none, so decode_line goes on to its
// next test for {"call":5}. The text is copied, because the result must outlive the parsed
// document.
std::optional<std::string> str(const json::Element& obj, const char* key) {
    auto v = member(obj, key);
    auto text = v ? json::get<std::string_view>(*v) : std::nullopt;
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<json::Array> array_member(const json::Element& obj, const char* key) {
    auto v = member(obj, key);
    return v ? json::get<json::Array>(*v) : std::nullopt;
}

// Any number, as a double.
std::optional<double> num(const json::Element& obj, const char* key) {
    auto v = member(obj, key);
    return v ? json::get<double>(*v) : std::nullopt;
}

std::optional<bool> boolean(const json::Element& obj, const char* key) {
    auto v = member(obj, key);
    return v ? json::get<bool>(*v) : std::nullopt;
}

// A missing or non-numeric member counts as 0. The conversion goes through saturating_trunc
// because a plain cast of a double outside the integer's range is undefined.
std::int32_t int32_of(const json::Element& obj, const char* key) {
    auto v = num(obj, key);
    return v ? pb::num::saturating_trunc<std::int32_t>(*v) : 0;
}

std::uint32_t uint32_of(const json::Element& obj, const char* key) {
    auto v = num(obj, key);
    return v ? pb::num::saturating_trunc<std::uint32_t>(*v) : 0;
}

// A panel number as the windows count them; none when out of their range.
std::optional<int> panel_of(std::optional<double> v) {
    // The range is tested before the cast, which would be undefined outside it. Written as a
    // negated "inside" test, it turns NaN away too. A fraction is cut off: 2.9 names panel 2.
    if (!v || !(*v >= -2147483648.0 && *v <= 2147483647.0)) return std::nullopt;
    return static_cast<int>(*v);
}

// Both coordinates must be there as numbers; unlike int32_of, no default stands in for a missing
// one.
std::optional<appkit::Point> point_of(const json::Element& v) {
    if (!v.is_object()) return std::nullopt;
    auto x = num(v, "x");
    auto y = num(v, "y");
    if (!x || !y) return std::nullopt;
    return appkit::Point{*x, *y};
}

// All four numbers or nothing: a partly given rectangle is none, and the caller words the error.
std::optional<appkit::Rect> rect_of(const json::Element& v) {
    if (!v.is_object()) return std::nullopt;
    auto x = num(v, "x");
    auto y = num(v, "y");
    auto w = num(v, "width");
    auto h = num(v, "height");
    if (!x || !y || !w || !h) return std::nullopt;
    return appkit::Rect{*x, *y, *w, *h};
}

std::optional<appkit::MouseButton> button_of(const std::string& name) {
    if (name == "left") return appkit::MouseButton::left;
    if (name == "right") return appkit::MouseButton::right;
    if (name == "middle") return appkit::MouseButton::other;
    return std::nullopt;
}

// Never fails: what is absent gets a default. The window must be read before the webview, whose
// default it is, so {"call":"x","window":"notes"} also goes to webview "notes".
CallLine call_line(const json::Element& o, std::string command) {
    CallLine call;
    call.command = std::move(command);
    call.window = str(o, "window").value_or("main");
    call.webview = str(o, "webview").value_or(call.window);
    call.url = str(o, "url").value_or("");
    // "bytes":true wins over "args", which is then not read. With neither, the body stays as
    // CallLine made it.
    if (boolean(o, "bytes").value_or(false))
        call.body = shell::RawBytes{};
    else if (auto args = member(o, "args"))
        call.body = shell::JsonArgs{json::write_compact(*args)};
    // The id is kept as JSON text, not as a value, because the driver pastes it unquoted into the
    // answer. So 7 comes back as 7 and "7" as "7", and a call without an id is answered with null.
    auto id = member(o, "id");
    call.id_json = id ? json::write_compact(*id) : std::string("null");
    return call;
}

// An unknown event name is not an Err here: it becomes an UnknownRunLine, so that the driver can
// report the name by itself.
Line run_line(const json::Element& o, std::string run) {
    if (run == "opened-urls") {
        OpenedUrlsLine e;
        if (auto urls = array_member(o, "urls")) {
            for (auto u : *urls) {
                const auto text = json::get<std::string_view>(u);
                // Entries that are not strings, or do not parse as URLs, are skipped without an
                // error. The event is still returned when the list ends up empty.
                if (!text) continue;
                // The platform delivers only URLs it could parse, serialised.
                auto parsed = shell::parse_url(*text);
                if (parsed.ok()) e.urls.push_back(parsed->serialized);
            }
        }
        return e;
    }
    if (run == "reopen") return ReopenLine{boolean(o, "visible").value_or(false)};
    if (run == "exit") return ExitLine{};
    return UnknownRunLine{std::move(run)};
}

// The button is the value of the "tray-icon" key itself; kind and state are optional.
// {"tray-icon":"left"} is therefore a click with the left button down.
Result<Line> tray_icon_line(const json::Element& o, const std::string& button) {
    shell::TrayIconEvent e;
    const std::string kind = str(o, "kind").value_or("click");
    if (kind == "click")
        e.kind = shell::TrayIconEventKind::Click;
    else if (kind == "double-click")
        e.kind = shell::TrayIconEventKind::DoubleClick;
    else if (kind == "enter")
        e.kind = shell::TrayIconEventKind::Enter;
    else if (kind == "move")
        e.kind = shell::TrayIconEventKind::Move;
    else if (kind == "leave")
        e.kind = shell::TrayIconEventKind::Leave;
    else
        return Err{"unknown tray icon event kind"};
    // The button is checked for all kinds, so enter, move and leave need a valid name as well.
    if (button == "left")
        e.button = shell::MouseButton::Left;
    else if (button == "right")
        e.button = shell::MouseButton::Right;
    else if (button == "middle")
        e.button = shell::MouseButton::Middle;
    else
        return Err{"unknown mouse button"};
    const std::string state = str(o, "state").value_or("down");
    if (state == "down")
        e.button_state = shell::MouseButtonState::Down;
    else if (state == "up")
        e.button_state = shell::MouseButtonState::Up;
    else
        return Err{"unknown mouse button state"};
    return Line{TrayIconLine{e}};
}

// Only the word is checked here. Whether a dialog is open is known when the driver plays the line.
Result<Line> dialog_line(const std::string& reply) {
    if (reply == "accept") return Line{DialogLine{DialogReply::Accept}};
    if (reply == "decline") return Line{DialogLine{DialogReply::Decline}};
    if (reply == "close") return Line{DialogLine{DialogReply::Close}};
    return Err{"unknown dialog answer"};
}

// Lenient, in contrast to screens_line: entries that are not objects are dropped, missing
// positions and sizes become 0, and a missing scale becomes 1. The line as a whole is never
// refused.
MonitorsLine monitors_line(const json::Array& list) {
    MonitorsLine line;
    for (auto m : list) {
        if (!m.is_object()) continue;
        shell::Monitor mon;
        mon.name = str(m, "name").value_or("");
        mon.position = {int32_of(m, "x"), int32_of(m, "y")};
        mon.size = {uint32_of(m, "width"), uint32_of(m, "height")};
        mon.scale_factor = num(m, "scale").value_or(1.0);
        line.monitors.push_back(std::move(mon));
    }
    return line;
}

// {"location":{"lat":…,"lon":…}} or {"location":null}.
Result<Line> location_line(const json::Element& value) {
    // Null leaves the line without a fix, which the driver turns into a location service that
    // never answers.
    if (value.is_null()) return Line{LocationLine{}};
    auto lat = value.is_object() ? num(value, "lat") : std::nullopt;
    auto lon = value.is_object() ? num(value, "lon") : std::nullopt;
    if (!lat || !lon) return Err{"location needs lat and lon"};
    return Line{LocationLine{system::Coordinate{*lat, *lon}}};
}

// {"screens":[{"name":…,"x":…,"y":…,"width":…,"height":…,"visible":{…},
// "scale":2,"builtin":true,"safe-top":0,"aux-left":{…},"aux-right":null}],"main":0}
Result<Line> screens_line(const json::Element& o, const json::Element& list) {
    const auto arr = json::get<json::Array>(list);
    if (!arr) return Err{"screens needs a list"};
    ScreensLine line;
    // Screens are numbered from 1 in list order, and the count starts again with every screens
    // line. A bad entry refuses the whole line, so the numbers have no gaps: three screens get 1,
    // 2 and 3.
    std::uint32_t display = 1;
    for (auto e : *arr) {
        auto frame = rect_of(e);
        if (!frame) return Err{"a screen needs x, y, width and height"};
        appkit::headless::ScriptedScreen s;
        s.frame = *frame;
        // Without "visible", or with null, the whole frame counts as visible. A "visible" that is
        // present but incomplete refuses the line.
        s.visible_frame = *frame;
        if (auto v = member(e, "visible"); v && !v->is_null()) {
            auto visible = rect_of(*v);
            if (!visible) return Err{"visible needs x, y, width and height"};
            s.visible_frame = *visible;
        }
        s.backing_scale = num(e, "scale").value_or(1.0);
        s.name = str(e, "name").value_or("");
        if (auto b = boolean(e, "builtin")) s.builtin = *b;
        s.safe_area.top = num(e, "safe-top").value_or(0.0);
        // The slots point into s itself, so they must be filled before s is moved into the list
        // below. An absent or null area leaves its slot as it was.
        for (const auto& [key, slot] :
             {std::pair{"aux-left", &s.auxiliary_top_left}, std::pair{"aux-right", &s.auxiliary_top_right}}) {
            auto v = member(e, key);
            if (!v || v->is_null()) continue;
            auto area = rect_of(*v);
            if (!area) return Err{std::string(key) + " needs x, y, width and height"};
            *slot = *area;
        }
        s.device_description = {{std::string(appkit::kScreenNumberKey), appkit::DeviceValue{display++}}};
        line.screens.push_back(std::move(s));
    }
    // An index past the end means the first screen, as does one too large to hold.
    if (auto m = num(o, "main"); m && *m >= 0)
        line.main = *m < 1e18 ? static_cast<std::size_t>(*m) : SIZE_MAX;
    return Line{line};
}

// Serves "press", "click" and "release", which differ only in the two flags. A click sets both,
// and the driver then presses and releases at the same point.
Result<Line> press_line(const json::Element& o, const json::Element& at, bool press, bool release) {
    auto p = point_of(at);
    if (!p) return Err{"a pointer position needs x and y"};
    PressLine line{*p, press, release};
    // Button and control key matter only for a press. A lone release does not read them, so a
    // wrong button name there is no error.
    if (press) {
        auto button = button_of(str(o, "button").value_or("left"));
        if (!button) return Err{"unknown mouse button"};
        line.button = *button;
        if (boolean(o, "control").value_or(false)) line.modifier_flags |= appkit::kModifierFlagControl;
    }
    return Line{line};
}

// The title is read only for "choose"; a missing one becomes empty text, and the driver reports a
// title that matches no enabled item.
Result<Line> context_menu_line(const json::Element& o, const std::string& answer) {
    if (answer == "choose")
        return Line{ContextMenuLine{ContextMenuLine::Answer::Choose, str(o, "title").value_or("")}};
    if (answer == "close") return Line{ContextMenuLine{ContextMenuLine::Answer::Close, {}}};
    return Err{"unknown context-menu answer"};
}

}  // namespace

// The order of the tests is part of the format: {"wait":1,"draw":2} is a wait, and the draw is
// ignored. The document lives only until the return, so a Line must own its strings and hold no
// element or view of the document.
Result<Line> decode_line(std::string_view text) {
    auto doc = json::Document::parse(text);
    if (!doc.ok()) return Err{doc.error()};
    const json::Element o = doc->root();
    if (!o.is_object()) return Err{"not an object"};

    if (auto call = str(o, "call")) return Line{call_line(o, std::move(*call))};
    if (auto url = str(o, "navigate"))
        return Line{NavigateLine{str(o, "webview").value_or("main"), std::move(*url)}};
    if (auto run = str(o, "run")) return Line{run_line(o, std::move(*run))};
    if (auto id = str(o, "menu")) return Line{MenuLine{std::move(*id)}};
    if (auto id = str(o, "tray")) return Line{TrayLine{std::move(*id)}};
    if (auto button = str(o, "tray-icon")) return tray_icon_line(o, *button);
    if (auto reply = str(o, "dialog")) return dialog_line(*reply);
    if (auto seconds = num(o, "wait")) return Line{WaitLine{*seconds}};
    if (auto phase = str(o, "page-load")) {
        // A misspelt phase must not pass for a commit, which clears the overlay.
        shell::PageLoadPhase p;
        if (*phase == "started")
            p = shell::PageLoadPhase::Started;
        else if (*phase == "finished")
            p = shell::PageLoadPhase::Finished;
        else
            return Err{"unknown page-load phase"};
        return Line{PageLoadLine{str(o, "webview").value_or("main"), str(o, "url").value_or(""), p}};
    }
    if (auto label = str(o, "web-content-terminated"))
        return Line{WebContentTerminatedLine{std::move(*label)}};
    if (auto label = str(o, "close")) return Line{CloseLine{std::move(*label)}};
    // A missing coordinate counts as 0 here: {"move":"main","x":10} moves the window to 10, 0.
    if (auto label = str(o, "move"))
        return Line{MoveLine{std::move(*label), {int32_of(o, "x"), int32_of(o, "y")}}};
    if (auto monitors = array_member(o, "monitors")) return Line{monitors_line(*monitors)};
    // Null gives a cursor line without a position. Otherwise a missing x or y counts as 0, whereas
    // "pointer" below insists on both.
    if (auto cursor = member(o, "cursor")) {
        if (cursor->is_null()) return Line{CursorLine{}};
        return Line{
            CursorLine{shell::CursorPosition{num(*cursor, "x").value_or(0), num(*cursor, "y").value_or(0)}}};
    }
    if (auto loc = member(o, "location")) return location_line(*loc);
    // Fetched as a plain member, so that a value that is not a list gets its own error. "monitors"
    // above is fetched as an array, and a wrong type there falls through to the later tests.
    if (auto list = member(o, "screens")) return screens_line(o, *list);
    if (auto p = member(o, "pointer")) {
        auto at = point_of(*p);
        if (!at) return Err{"pointer needs x and y"};
        return Line{PointerLine{*at}};
    }
    if (auto p = member(o, "press")) return press_line(o, *p, true, false);
    if (auto p = member(o, "click")) return press_line(o, *p, true, true);
    if (auto p = member(o, "release")) return press_line(o, *p, false, true);
    if (auto key = str(o, "key")) {
        if (*key != "escape") return Err{"unknown key"};
        // A missing or out-of-range panel still makes a line; the driver answers it with "no such
        // panel".
        return Line{EscapeKeyLine{panel_of(num(o, "panel"))}};
    }
    if (auto menu = str(o, "context-menu")) return context_menu_line(o, *menu);
    if (auto on = member(o, "reduce-motion")) {
        const auto value = json::get<bool>(*on);
        if (!value) return Err{"reduce-motion needs true or false"};
        return Line{ReduceMotionLine{*value}};
    }
    // The output path and the scheme are passed on unchecked, since the driver refuses a missing
    // path or an unknown scheme when it draws.
    if (auto panel = num(o, "draw"))
        return Line{DrawLine{panel_of(panel), str(o, "out"), str(o, "dump"),
                             str(o, "scheme").value_or("light"), str(o, "accessibility")}};
    if (auto what = str(o, "inspect")) {
        if (*what != "panels") return Err{"unknown inspect target"};
        return Line{InspectPanelsLine{}};
    }
    if (auto op = str(o, "fail")) return Line{FailLine{std::move(*op)}};
    if (auto op = str(o, "heal")) return Line{HealLine{std::move(*op)}};
    // Also reached when a known key has a value of the wrong type, as in {"wait":"1"}, since the
    // typed readers treat that as absent.
    return Err{"unknown line"};
}

}  // namespace pb::app::driver
