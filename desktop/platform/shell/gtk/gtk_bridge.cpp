/*
 * Carries calls from web pages to the program, and replies and events back, as JSON text. A page's
 * invoke() reaches the bridge script, which adds the caller's address and posts the call to the
 * message handler; decode_bridge_message turns that text into a BridgeCall, and encode_reply turns
 * the outcome into the text that settles the page's promise. Events take the other way:
 * emit_script builds a statement that runs the bridge's emit, which sends the payload to the
 * frames whose listens were granted. The listen ids and their routes live in the scripts, while
 * the native functions keep nothing between calls. Field names and reply shapes are agreed between
 * the scripts and these functions, so a change on one side needs the same change on the other.
 */
#include "platform/shell/gtk/gtk_bridge.hpp"

#include <memory>
#include <utility>

#include "core/json/document.hpp"
#include "core/json/writer.hpp"

namespace pb::shell::gtk {

// Runs in the top frame and in sub-frames, and picks the road by comparing window with window.top.
// In the top frame a call is first dispatched as a cancelable event: dispatchEvent returns false
// once the bridge has taken it, and otherwise the same message is posted. The pending entry is
// stored before the dispatch because the bridge can answer during it, as it does when the
// arguments cannot be written as JSON. Stopping a listen removes the function first, so it is no
// longer called even while the unlisten is under way, and stopping twice does nothing.
const std::string& page_api_script() {
    // Built once on first use and never freed, so the returned reference holds until the process
    // ends, even while other statics are being destroyed. The raw string ends at the first )JS"
    // sequence, which the script itself must therefore not contain.
    static const auto* script = new std::string(R"JS((function () {
  "use strict";
  if (window.__PB__) return;
  var target = window.top;
  var isTop = window === target;
  var nextId = 1;
  var pending = new Map();
  // event name -> (listen id -> function), only for listens the runtime granted.
  var listeners = new Map();
  // Taken before the page's own scripts run, so the page cannot swap them
  // under the calls.
  var CustomEventOf = window.CustomEvent;
  var MessageChannelOf = window.MessageChannel;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var parseJson = JSON.parse;
  function settleCall(id, ok, value) {
    var p = pending.get(id);
    if (!p) return;
    pending.delete(id);
    if (ok) p.resolve(value); else p.reject(value);
  }
  // The top frame's calls and their answers pass as events on the window,
  // which the bridge's world sees while they are dispatched. An answer is
  // the call's id and the reply's JSON text on the line after it: a text
  // passes between the worlds as it is, where an object would be copied.
  if (isTop) {
    window.addEventListener("pb-reply", function (e) {
      var m = e.detail;
      if (typeof m !== "string") return;
      var cut = m.indexOf("\n");
      if (cut < 0) return;
      var r = parseJson(m.slice(cut + 1));
      if ("ok" in r) settleCall(Number(m.slice(0, cut)), true, r.ok);
      else settleCall(Number(m.slice(0, cut)), false, r.err);
    });
  }
  function deliver(m) {
    var byId = listeners.get(m.event);
    if (!byId) return;
    m.ids.forEach(function (id) {
      var fn = byId.get(id);
      if (!fn) return;
      try { fn(m.payload); } catch (err) { console.error(err); }
    });
  }
  // The top frame's answers to calls that went as a message, and its events.
  if (isTop) {
    window.addEventListener("message", function (e) {
      var m = e.data;
      if (!m || typeof m !== "object" || e.source !== window) return;
      if (m.__pb === "reply" && pending.has(m.id)) settleCall(m.id, m.ok, m.value);
      else if (m.__pb === "event" && Array.isArray(m.ids)) deliver(m);
    });
  }
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var message = { __pb: "invoke", id: id, cmd: String(cmd), args: args };
      if (isTop) {
        pending.set(id, { resolve: resolve, reject: reject });
        // The bridge cancels the event it takes; otherwise (arguments it
        // cannot be handed, or no bridge yet) the call goes as a message.
        if (!dispatch.call(window, new CustomEventOf("pb-invoke", { detail: message, cancelable: true })))
          return;
        target.postMessage(message, "*");
        return;
      }
      // A sub-frame's call carries a port of this document's, on which its
      // answer comes back, and a granted listen's events after it: no other
      // document, also none that later takes this frame, can receive them.
      var channel = new MessageChannelOf();
      var port = channel.port1;
      var listening = message.cmd === "event.listen";
      port.onmessage = function (e) {
        var m = e.data;
        if (!m || typeof m !== "object") return;
        if (m.__pb === "reply" && m.id === id) {
          if (!(listening && m.ok)) port.close();
          if (m.ok) resolve(m.value); else reject(m.value);
        } else if (m.__pb === "event" && Array.isArray(m.ids)) {
          deliver(m);
        }
      };
      target.postMessage(message, "*", [channel.port2]);
    });
  }
  // Resolves with the function that stops listening; rejects when the
  // listen is refused.
  function listen(event, fn) {
    var name = String(event);
    return invoke("event.listen", { event: name }).then(function (id) {
      var byId = listeners.get(name) || new Map();
      byId.set(id, fn);
      listeners.set(name, byId);
      return function () {
        if (!byId.delete(id)) return;
        invoke("event.unlisten", { event: name, eventId: id }).catch(function () {});
      };
    });
  }
  Object.defineProperty(window, "__PB__", { value: Object.freeze({ invoke: invoke, listen: listen }) });

  // The page's Notification interface, answered by the notification plugin
  // over the same channel (so through the same access check).
  var permission = "default";
  function settle(state) {
    permission = state === "granted" ? "granted" : "denied";
    return permission;
  }
  function askPermission(cmd) {
    return invoke(cmd, {}).then(settle, function () { return settle("denied"); });
  }
  class Notification extends EventTarget {
    constructor(title, options) {
      super();
      if (arguments.length < 1) throw new TypeError("Notification: a title is required");
      var o = options || {};
      var data = { title: String(title), body: o.body === undefined ? "" : String(o.body) };
      if (o.tag !== undefined && o.tag !== "") data.tag = String(o.tag);
      Object.defineProperties(this, {
        title: { value: data.title, enumerable: true },
        body: { value: data.body, enumerable: true },
        tag: { value: data.tag || "", enumerable: true }
      });
      this.onshow = null;
      this.onerror = null;
      this.onclick = null;
      this.onclose = null;
      var self = this;
      function fire(type) {
        var e = new Event(type);
        var handler = self["on" + type];
        if (typeof handler === "function") {
          try { handler.call(self, e); } catch (err) { console.error(err); }
        }
        self.dispatchEvent(e);
      }
      invoke("notification.notify", data).then(function () { fire("show"); }, function () { fire("error"); });
    }
    close() {}
    static get permission() { return permission; }
    static requestPermission(callback) {
      var answer = askPermission("notification.request_permission");
      if (typeof callback === "function") answer.then(callback);
      return answer;
    }
  }
  Object.defineProperty(window, "Notification", { value: Notification, writable: true, configurable: true });
  // The top frame learns the state at once; a sub-frame when it asks.
  if (window === target) askPermission("notification.permission_state");
})();)JS");
    return *script;
}

// Sits between the page script and the native message handler. The handler must answer with JSON
// text holding either "ok" or "err", since the replies to listens and to calls that came as
// messages are parsed here. A granted listen's route is stored before the answer is passed on, so
// an event sent once the page knows its id already has somewhere to go. Routes are keyed by event
// name and id together: listen 3 on "tick" is found again only when both match.
const std::string& bridge_script() {
    // Kept for the life of the process, in the same way as the page script.
    static const auto* script = new std::string(R"JS((function () {
  "use strict";
  var handler = window.webkit.messageHandlers.pb;
  // Where the events of each granted listen go, by event name and listen
  // id: null for this (the top) frame, else the port of the sub-frame's
  // document that listened.
  var routes = new Map();
  function routeKey(event, id) { return event + "\n" + id; }
  function eventOf(args) {
    return args && typeof args === "object" && typeof args.event === "string" ? args.event : "";
  }
  function bytesOf(a) {
    if (a instanceof ArrayBuffer) return Array.from(new Uint8Array(a));
    if (ArrayBuffer.isView(a)) return Array.from(new Uint8Array(a.buffer, a.byteOffset, a.byteLength));
    return null;
  }
  // One call: the caller's address is added here, never taken from the
  // caller; a sub-frame's call also carries this frame's URL, since it is
  // judged with the page it lives in. `route` is where a granted listen's
  // events go (undefined: nowhere). `answer` takes the reply's JSON text,
  // {"ok": value} or {"err": text}; only a listen's is read here. The call
  // goes as its JSON text: an object would be rebuilt, object by object, in
  // the program's own script engine, whose heap keeps some of the shapes
  // of every one until a full collection, only to be turned back into text
  // there.
  function call(m, top, url, route, answer) {
    var msg = { cmd: String(m.cmd), top: top, url: url };
    if (!top) msg.topUrl = String(window.location.href);
    var bytes = bytesOf(m.args);
    if (bytes) msg.bytes = bytes; else msg.args = m.args === undefined ? {} : m.args;
    var body;
    try {
      body = JSON.stringify(msg);
    } catch (err) {
      answer(JSON.stringify({ err: String(err && err.message ? err.message : err) }));
      return;
    }
    handler.postMessage(body).then(function (text) {
      if (msg.cmd === "event.listen" || msg.cmd === "event.unlisten") {
        var r = JSON.parse(text);
        if (!("ok" in r)) return answer(text);
        if (msg.cmd === "event.listen" && route !== undefined) {
          routes.set(routeKey(eventOf(m.args), r.ok), route);
        } else if (msg.cmd === "event.unlisten" && m.args && Number.isInteger(m.args.eventId)) {
          routes.delete(routeKey(eventOf(m.args), m.args.eventId));
        }
      }
      answer(text);
    }, function (err) {
      answer(JSON.stringify({ err: String(err && err.message ? err.message : err) }));
    });
  }
  // The top frame's calls: events on this window come from scripts of the
  // top frame's origin only, the top frame's own or those of a same-origin
  // frame, which can run script in the top frame anyway. The detail reaches
  // this world as a copy, or as null when it cannot be copied; such a call
  // is left to the message road, which reports why.
  window.addEventListener("pb-invoke", function (e) {
    var m = e.detail;
    if (!m || typeof m !== "object" || m.__pb !== "invoke") return;
    e.preventDefault();
    var id = String(m.id);
    call(m, true, String(window.location.href), null, function (text) {
      window.dispatchEvent(new CustomEvent("pb-reply", { detail: id + "\n" + text }));
    });
  });
  // Calls as messages: the top frame's that could not go as an event, and
  // every sub-frame's. A sub-frame's answer goes back on the port its call
  // carried; a call without one is answered to its frame's origin, so a
  // document that later takes the frame cannot read it, and an opaque
  // origin, which no answer can be addressed to, gets none.
  window.addEventListener("message", function (e) {
    var m = e.data;
    var source = e.source;
    if (!m || typeof m !== "object" || m.__pb !== "invoke" || !source) return;
    var top = source === window;
    var port = !top && e.ports && e.ports.length > 0 ? e.ports[0] : undefined;
    var origin = String(e.origin);
    call(m, top, top ? String(window.location.href) : origin, top ? null : port, function (text) {
      var r = JSON.parse(text);
      var reply = "ok" in r ? { __pb: "reply", id: m.id, ok: true, value: r.ok }
                            : { __pb: "reply", id: m.id, ok: false, value: r.err };
      if (top) source.postMessage(reply, "*");
      else if (port) port.postMessage(reply);
      else if (origin !== "null") source.postMessage(reply, origin);
    });
  });
  window.__pbBridge = {
    // Each listen's event goes only where that listen came from.
    emit: function (event, payload, ids) {
      var own = [];
      var frames = new Map();
      ids.forEach(function (id) {
        var key = routeKey(event, id);
        if (!routes.has(key)) return;
        var port = routes.get(key);
        if (port === null) {
          own.push(id);
        } else {
          if (!frames.has(port)) frames.set(port, []);
          frames.get(port).push(id);
        }
      });
      if (own.length > 0) window.postMessage({ __pb: "event", event: event, payload: payload, ids: own }, "*");
      frames.forEach(function (list, port) {
        port.postMessage({ __pb: "event", event: event, payload: payload, ids: list });
      });
    }
  };
})();)JS");
    return *script;
}

Result<BridgeCall> decode_bridge_message(std::string_view text) {
    PB_TRY_ASSIGN(auto parsed, json::Document::parse(text));
    // Shared, so the arguments travel to the command with their parse.
    const auto doc = std::make_shared<const json::Document>(std::move(parsed));
    json::Object root;
    // Valid JSON that is not an object, such as a list or a bare number, is refused here, before
    // any field is looked up.
    if (doc->root().get(root) != simdjson::SUCCESS) return Err{"bridge message is not an object"};
    BridgeCall call;
    // Strings are read as views into the parsed document, which may be released when this function
    // returns, so each one is copied into the call.
    std::string_view command;
    if (root["cmd"].get(command) != simdjson::SUCCESS) return Err{"bridge message without cmd"};
    call.command = std::string(command);
    std::string_view url;
    if (root["url"].get(url) != simdjson::SUCCESS) return Err{"bridge message without url"};
    call.page_url = std::string(url);
    bool top = false;
    // A missing or non-boolean "top" counts as false, so a call is treated as the top frame's only
    // when the message says so outright.
    call.from_top_frame = root["top"].get(top) == simdjson::SUCCESS && top;
    // The bridge sends this only for a sub-frame's call, so its absence is not an error and leaves
    // top_url as it was initialised.
    if (std::string_view top_url; root["topUrl"].get(top_url) == simdjson::SUCCESS)
        call.top_url = std::string(top_url);
    // Bytes are looked at before "args" and win if both are present; the bridge sends one or the
    // other. A page's Uint8Array of 1 and 255 arrives as "bytes":[1,255] and becomes two raw
    // bytes. An empty list is still a raw body, with no bytes in it.
    if (json::Element list; root["bytes"].get(list) == simdjson::SUCCESS) {
        json::Array items;
        if (list.get(items) != simdjson::SUCCESS) return Err{"bridge bytes are not a list"};
        RawBytes raw;
        for (json::Element b : items) {
            // Floats and integers beyond int64 do not read as one.
            std::int64_t v = -1;
            // One bad item refuses the whole call instead of being skipped or cut to eight bits: 0
            // and 255 pass, while -1, 256, 1.5 and "7" do not. The range check must come before
            // the cast below, which would turn 256 into 0.
            if (b.get(v) != simdjson::SUCCESS || v < 0 || v > 255) return Err{"bridge bytes hold a non-byte"};
            raw.bytes.push_back(static_cast<unsigned char>(v));
        }
        call.body = std::move(raw);
    } else if (json::Element args; root["args"].get(args) == simdjson::SUCCESS) {
        // The arguments travel both as compact text and as the parsed element. The element only
        // refers into the document, so doc is stored beside it to keep it valid after this
        // function returns. With neither "bytes" nor "args" the body keeps its initial value.
        call.body = JsonArgs{json::write_compact(args),
                             std::make_shared<const json::SharedValue>(json::SharedValue{doc, args})};
    }
    return call;
}

// Writes the reply text that the scripts read by testing for the key "ok", so a successful null
// still counts as a success.
std::string encode_reply(const InvokeOutcome& outcome) {
    // A successful value is pasted in unquoted and must already be one complete JSON value: 42
    // gives {"ok":42}, and a command with nothing to return needs null, since an empty text would
    // not parse.
    if (outcome.ok) return "{\"ok\":" + outcome.value + "}";
    // An error is plain text, so it is quoted and escaped here, and quotes or line breaks in the
    // message cannot break the reply.
    return "{\"err\":" + json::string_literal(outcome.value) + "}";
}

// Builds the statement that hands one event to the bridge's emit. It has to run in the script
// world where the bridge script set window.__pbBridge. Event "tick" with payload {"n":1} and ids 3
// and 4 ends in emit("tick",{"n":1},[3,4]);
std::string emit_script(std::string_view event, std::string_view payload_json,
                        const std::vector<long>& listener_ids) {
    // The test in front makes the statement do nothing, rather than throw, in a document where the
    // bridge script has not run.
    std::string s = "window.__pbBridge && window.__pbBridge.emit(";
    s += json::string_literal(event);
    s += ",";
    // The payload goes in as it is and is read as a script literal, so it must be complete JSON;
    // the event name above is plain text and is escaped instead.
    s += payload_json;
    s += ",[";
    // The comma goes before every id but the first. With no ids the list is [], and emit then
    // posts nothing.
    for (std::size_t i = 0; i < listener_ids.size(); ++i) {
        if (i) s += ",";
        s += std::to_string(listener_ids[i]);
    }
    s += "]);";
    return s;
}

}  // namespace pb::shell::gtk
