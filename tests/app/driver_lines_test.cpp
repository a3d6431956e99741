// The headless driver's line decoder: which line a JSON object is, the
// defaults it fills in, and why a line is refused.

#include "app/driver_lines.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <variant>

namespace pb::app::driver {
namespace {

// Reports a mismatch without ending the test: both checks here are non-fatal, so the caller
// carries on with whatever this returns. T has to be default-constructible for that.
template <class T>
T decoded_as(const std::string& text) {
    auto line = decode_line(text);
    EXPECT_TRUE(line.ok()) << text << ": " << (line.ok() ? "" : line.error());
    // The ok() test has to come first, since a refused line holds no variant to look into.
    if (!line.ok() || !std::holds_alternative<T>(*line)) {
        ADD_FAILURE() << text << " decoded as another line";
        // A default T lets the caller's own checks run on; they may then fail as well, after the
        // failure that names the text.
        return T{};
    }
    return std::get<T>(*line);
}

TEST(DriverLines, RefusedLinesSayWhy) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {R"([1])", "not an object"},
        {R"({"nothing":1})", "unknown line"},
        {R"({"monitors":5})", "unknown line"},
        {R"({"dialog":"maybe"})", "unknown dialog answer"},
        {R"({"page-load":"done"})", "unknown page-load phase"},
        {R"({"key":"enter"})", "unknown key"},
        {R"({"tray-icon":"left","kind":"hover"})", "unknown tray icon event kind"},
        {R"({"tray-icon":"fourth"})", "unknown mouse button"},
        {R"({"tray-icon":"left","state":"held"})", "unknown mouse button state"},
        {R"({"screens":3})", "screens needs a list"},
        {R"({"screens":[{"x":0,"y":0,"width":1}]})", "a screen needs x, y, width and height"},
        {R"({"screens":[{"x":0,"y":0,"width":1,"height":1,"visible":{}}]})",
         "visible needs x, y, width and height"},
        {R"({"screens":[{"x":0,"y":0,"width":1,"height":1,"aux-right":{"x":1}}]})",
         "aux-right needs x, y, width and height"},
        {R"({"pointer":{"x":1}})", "pointer needs x and y"},
        {R"({"press":{"y":1}})", "a pointer position needs x and y"},
        {R"({"press":{"x":1,"y":2},"button":"fourth"})", "unknown mouse button"},
        {R"({"context-menu":"open"})", "unknown context-menu answer"},
        {R"({"reduce-motion":1})", "reduce-motion needs true or false"},
        {R"({"inspect":"windows"})", "unknown inspect target"},
        {R"({"location":{"lat":1}})", "location needs lat and lon"},
    };
    // A line that decodes after all ends the test here, because the reason can only be read from a
    // refused one.
    for (const auto& c : cases) {
        auto line = decode_line(c.line);
        ASSERT_FALSE(line.ok()) << c.line;
        EXPECT_EQ(line.error(), c.why) << c.line;
    }
    // JSON cut off in the middle is refused too. Only the refusal is checked, not its wording.
    EXPECT_FALSE(decode_line("{\"call\":").ok());
}

TEST(DriverLines, TheFirstKeyTheDriverKnowsDecides) {
    // The call wins although navigate is written first, so the decoder's own order of keys counts,
    // not the order in the text.
    EXPECT_EQ(decoded_as<CallLine>(R"({"navigate":"https://a.example/","call":"x"})").command, "x");
    // A key whose value has the wrong type does not count.
    EXPECT_EQ(decoded_as<FailLine>(R"({"wait":"soon","fail":"emit"})").op, "emit");
    // An object is no more a valid monitors value than the 5 in the table above, which made its
    // line unknown. Here heal is left to decide.
    EXPECT_EQ(decoded_as<HealLine>(R"({"monitors":{},"heal":"emit"})").op, "emit");
}

TEST(DriverLines, CallLinesFillInTheirDefaults) {
    const auto plain = decoded_as<CallLine>(R"({"call":"get_app_zoom"})");
    EXPECT_EQ(plain.window, "main");
    EXPECT_EQ(plain.webview, "main");
    EXPECT_EQ(plain.url, "");
    EXPECT_EQ(plain.id_json, "null");
    // Fatal, because std::get on the next line would throw if the body held raw bytes.
    ASSERT_TRUE(std::holds_alternative<shell::JsonArgs>(plain.body));
    EXPECT_EQ(std::get<shell::JsonArgs>(plain.body).json, "{}");

    const auto full = decoded_as<CallLine>(
        R"({"call":"c","id":"a b","window":"widget","url":"https://x.example/","args":{ "k" : [1, 2] }})");
    // Without a webview of its own, a call takes the name of its window, here widget instead of
    // main.
    EXPECT_EQ(full.webview, "widget");
    EXPECT_EQ(full.url, "https://x.example/");
    // The id is kept as JSON text, so a string keeps its quotes, and a missing id became null
    // above.
    EXPECT_EQ(full.id_json, R"("a b")");
    // The arguments are written out afresh, which drops the spaces of the input.
    EXPECT_EQ(std::get<shell::JsonArgs>(full.body).json, R"({"k":[1,2]})");

    // With bytes set, the body is raw even though args are given as well. The webview can also be
    // named apart from the window.
    const auto bytes = decoded_as<CallLine>(R"({"call":"c","bytes":true,"args":{"k":1},"webview":"w"})");
    EXPECT_TRUE(std::holds_alternative<shell::RawBytes>(bytes.body));
    EXPECT_EQ(bytes.webview, "w");
}

TEST(DriverLines, OpenedUrlsKeepOnlyWhatParsesSerialised) {
    const auto opened =
        decoded_as<OpenedUrlsLine>(R"({"run":"opened-urls","urls":["PLUMEBOARD://note/1",7,"::"]})");
    // Of the three entries the number and the unparsable text are dropped without refusing the
    // line. The size check is fatal because the next line indexes the list.
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], "plumeboard://note/1");
    // A run name the decoder does not know still decodes, to a line carrying that name, unlike an
    // unknown key, which is refused.
    EXPECT_EQ(decoded_as<UnknownRunLine>(R"({"run":"sleep"})").name, "sleep");
    EXPECT_TRUE(decoded_as<ReopenLine>(R"({"run":"reopen","visible":true})").visible);
}

// Numbers far outside what a panel, index or position can hold are clamped
// or read as "none" instead of being cast out of range.
TEST(DriverLines, OutOfRangeNumbersStayInRange) {
    EXPECT_FALSE(decoded_as<EscapeKeyLine>(R"({"key":"escape","panel":1e300})").panel.has_value());
    EXPECT_EQ(decoded_as<EscapeKeyLine>(R"({"key":"escape","panel":2})").panel, 2);
    EXPECT_FALSE(decoded_as<DrawLine>(R"({"draw":-1e300,"out":"x.png"})").panel.has_value());
    // An empty screen list is accepted, and an index too large to hold becomes SIZE_MAX, which no
    // list can reach.
    EXPECT_EQ(decoded_as<ScreensLine>(R"({"screens":[],"main":1e300})").main, SIZE_MAX);
    const auto moved = decoded_as<MoveLine>(R"({"move":"main","x":1e300,"y":-1e300})");
    EXPECT_EQ(moved.position.x, INT32_MAX);
    EXPECT_EQ(moved.position.y, INT32_MIN);
}

// The three keys give one type told apart by two flags: press sets the first, release the second
// and click both.
TEST(DriverLines, PressClickAndReleaseShareOnePosition) {
    const auto press = decoded_as<PressLine>(R"({"press":{"x":1,"y":2},"button":"right","control":true})");
    EXPECT_TRUE(press.press);
    EXPECT_FALSE(press.release);
    EXPECT_EQ(press.button, appkit::MouseButton::right);
    EXPECT_EQ(press.modifier_flags, appkit::kModifierFlagControl);
    const auto click = decoded_as<PressLine>(R"({"click":{"x":1,"y":2}})");
    EXPECT_TRUE(click.press && click.release);
    // A release names no button, so a bad one does not refuse it.
    const auto release = decoded_as<PressLine>(R"({"release":{"x":1,"y":2},"button":"fourth"})");
    EXPECT_FALSE(release.press);
    EXPECT_TRUE(release.release);
}

}  // namespace
}  // namespace pb::app::driver
