#pragma once
// The page side of the shell's IPC on WebKitGTK, and the texts that cross it.
//
// Two user scripts: the page API (window.__PB__: invoke and listen, and the
// page's Notification interface on top of them) in the page's own world of
// every frame, and the bridge in an isolated world of the top frame only.
// The top frame's page API hands {__pb:"invoke", id, cmd, args} to the
// bridge as a "pb-invoke" event on its window, which the bridge takes while
// it is dispatched, and gets the answer back as a "pb-reply" event: only
// scripts of the top frame's origin can dispatch events on that window (a
// same-origin frame's can, and could run script in the top frame anyway),
// so the top frame's address is the right one to judge them by.
// Sub-frames (and calls whose arguments cannot be copied into the bridge's
// world) post the same message to the top window instead; a sub-frame's
// message carries a port of the asking document, on which the answer comes
// back, and a granted listen's events after it. The bridge alone can reach
// the script message handler, and adds the caller's address itself: the
// top frame's URL for the top frame, the sending frame's origin together
// with the top frame's URL for any other, and a sub-frame's call passes only
// when both pass. A page can therefore not pass a sub-frame off as the top
// frame, nor name its own address, nor reach through a frame what its own
// page is refused. A listen is the call `event.listen` like any other: the
// page registers its function only under the id the runtime answers, an
// event reaches only the ids the runtime names in it, and the bridge sends
// each id's event only to the document whose listen it answered.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/shell/ipc.hpp"

namespace pb::shell::gtk {

// The isolated script world of the bridge and the handler it posts to.
inline constexpr const char* kBridgeWorld = "pb-bridge";
inline constexpr const char* kBridgeHandler = "pb";

// The page API script (the page's world, every frame, at document start).
const std::string& page_api_script();
// The bridge script (the isolated world, top frame, at document start).
const std::string& bridge_script();

// One call as the bridge hands it over.
struct BridgeCall {
    std::string command;
    InvokeBody body;
    std::string page_url;
    bool from_top_frame = false;
    // A sub-frame's call: the URL of the top frame it lives in.
    std::optional<std::string> top_url;
};

// Reads the bridge's message (its JSON text): {"cmd":…, "top":bool,
// "url":…, "topUrl":…, "args":… | "bytes":[0-255,…]}.
Result<BridgeCall> decode_bridge_message(std::string_view json);

// The reply text the bridge reads: {"ok":<answer>} or {"err":"<text>"}.
std::string encode_reply(const InvokeOutcome& outcome);

// The script, run in the bridge's world, that hands an event to the page's
// listeners of the given ids. `payload_json` is one JSON value.
std::string emit_script(std::string_view event, std::string_view payload_json,
                        const std::vector<long>& listener_ids);

}  // namespace pb::shell::gtk
