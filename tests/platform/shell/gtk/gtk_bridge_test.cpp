#include "platform/shell/gtk/gtk_bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "platform/shell/gtk/gtk_assets.hpp"

namespace pb::shell::gtk {
namespace {

// What the bridge hands over: the command, the caller's address and frame,
// JSON arguments or raw bytes; anything malformed is an error, never a call.
TEST(BridgeMessage, DecodesCallsAndRefusesMalformedOnes) {
    auto call = decode_bridge_message(
        R"({"cmd":"get_app_zoom","top":true,"url":"pbapp://localhost/index.html","args":{"a":[1,2]}})");
    ASSERT_TRUE(call.ok()) << call.error();
    EXPECT_EQ(call->command, "get_app_zoom");
    EXPECT_EQ(call->page_url, "pbapp://localhost/index.html");
    EXPECT_TRUE(call->from_top_frame);
    ASSERT_TRUE(std::holds_alternative<JsonArgs>(call->body));
    EXPECT_EQ(std::get<JsonArgs>(call->body).json, R"({"a":[1,2]})");
    // The arguments travel with the parse they came with, the same value.
    const auto& parsed = std::get<JsonArgs>(call->body).parsed;
    ASSERT_TRUE(parsed);
    EXPECT_EQ(json::write_compact(parsed->value), R"({"a":[1,2]})");

    auto bytes = decode_bridge_message(R"({"cmd":"x","top":false,"url":"null","bytes":[0,127,255]})");
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_FALSE(bytes->from_top_frame);
    ASSERT_TRUE(std::holds_alternative<RawBytes>(bytes->body));
    EXPECT_EQ(std::get<RawBytes>(bytes->body).bytes, (std::vector<unsigned char>{0, 127, 255}));

    for (const char* bad :
         {"", "[]", R"({"url":"u"})", R"({"cmd":1,"url":"u"})", R"({"cmd":"x"})",
          R"({"cmd":"x","url":"u","bytes":[256]})", R"({"cmd":"x","url":"u","bytes":[-1]})",
          R"({"cmd":"x","url":"u","bytes":[1.5]})", R"({"cmd":"x","url":"u","bytes":"ab"})",
          R"({"cmd":"x","url":"u","bytes":[1.0]})", R"({"cmd":"x","url":"u","bytes":[18446744073709551615]})",
          R"({"cmd":"x","url":"u","bytes":[1e400]})", R"({"cmd":"x","url":1})", R"({"cmd":"x","url":"u",)"})
        EXPECT_FALSE(decode_bridge_message(bad).ok()) << bad;

    // Only `true` marks the top frame; without arguments the body is "{}".
    for (const char* top : {R"("top":1)", R"("top":"true")", R"("top":null)", R"("top":false)"}) {
        auto c = decode_bridge_message(std::string(R"({"cmd":"x","url":"u",)") + top + "}");
        ASSERT_TRUE(c.ok()) << top;
        EXPECT_FALSE(c->from_top_frame) << top;
        ASSERT_TRUE(std::holds_alternative<JsonArgs>(c->body)) << top;
        EXPECT_EQ(std::get<JsonArgs>(c->body).json, "{}") << top;
    }
}

// A sub-frame's call names the top frame it lives in; a text only.
TEST(BridgeMessage, ASubFramesCallNamesItsTopFrame) {
    auto call = decode_bridge_message(
        R"({"cmd":"x","top":false,"url":"pbapp://localhost","topUrl":"blob:pbapp://localhost/1"})");
    ASSERT_TRUE(call.ok()) << call.error();
    EXPECT_EQ(call->top_url, "blob:pbapp://localhost/1");
    for (const char* other : {R"({"cmd":"x","url":"u"})", R"({"cmd":"x","url":"u","topUrl":1})",
                              R"({"cmd":"x","url":"u","topUrl":null})"}) {
        auto c = decode_bridge_message(other);
        ASSERT_TRUE(c.ok()) << other;
        EXPECT_FALSE(c->top_url) << other;
    }
}

TEST(BridgeMessage, RepliesAndEventsAreScriptSafeTexts) {
    EXPECT_EQ(encode_reply({true, R"({"a":1})"}), R"({"ok":{"a":1}})");
    EXPECT_EQ(encode_reply({false, "Command x not allowed by ACL"}),
              R"({"err":"Command x not allowed by ACL"})");
    // An error text cannot end the string it is written into.
    EXPECT_EQ(encode_reply({false, "a\"b\\"}), R"({"err":"a\"b\\"})");
    // An event names the listens it is for.
    EXPECT_EQ(emit_script("pb-app-zoom-changed\"", "1.1", {1, 3}),
              R"(window.__pbBridge && window.__pbBridge.emit("pb-app-zoom-changed\"",1.1,[1,3]);)");
    EXPECT_EQ(emit_script("e", "null", {}), R"(window.__pbBridge && window.__pbBridge.emit("e",null,[]);)");
}

// Files are found by their exact path on the scheme's host "localhost" only.
TEST(AssetScheme, FindsEmbeddedFilesByExactPath) {
    static const unsigned char kIndex[] = "<html>";
    const EmbeddedAsset assets[] = {{"/index.html", "text/html", kIndex, 6},
                                    {"/demo.js", "text/javascript", kIndex, 6}};
    auto find = [&](const char* url) -> std::string {
        auto parsed = parse_url(url);
        if (!parsed.ok()) return "<bad url>";
        const EmbeddedAsset* a = find_asset(assets, "pbapp", *parsed);
        return a ? std::string(a->path) : std::string("-");
    };
    EXPECT_EQ(find("pbapp://localhost/"), "/index.html");
    EXPECT_EQ(find("pbapp://localhost"), "/index.html");
    EXPECT_EQ(find("pbapp://localhost/demo.js?x=1#y"), "/demo.js");
    // Dot segments are resolved by the URL parser first: still a name from the list.
    EXPECT_EQ(find("pbapp://localhost/../demo.js"), "/demo.js");
    EXPECT_EQ(find("pbapp://localhost/%2e%2e/demo.js"), "/demo.js");
    for (const char* miss : {"pbapp://localhost/Demo.js", "pbapp://localhost/demo.js/",
                             "pbapp://other/index.html", "pbapp://localhost:8080/index.html",
                             "pbapp://user@localhost/index.html", "https://localhost/index.html"})
        EXPECT_EQ(find(miss), "-") << miss;
}

}  // namespace
}  // namespace pb::shell::gtk
