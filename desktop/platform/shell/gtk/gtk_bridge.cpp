#include "platform/shell/gtk/gtk_bridge.hpp"

#include "core/json/document.hpp"
#include "core/json/writer.hpp"

namespace pb::shell::gtk {

const std::string& page_api_script() {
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
  var dispatch = EventTarget.prototype.dispatchEvent;
  function settleCall(id, ok, value) {
    var p = pending.get(id);
    if (!p) return;
    pending.delete(id);
    if (ok) p.resolve(value); else p.reject(value);
  }
  // The top frame's calls and their answers pass as events on the window,
  // which the bridge's world sees while they are dispatched.
  if (isTop) {
    window.addEventListener("pb-reply", function (e) {
      var m = e.detail;
      if (m && typeof m === "object") settleCall(m.id, m.ok, m.value);
    });
  }
  window.addEventListener("message", function (e) {
    var m = e.data;
    if (!m || typeof m !== "object") return;
    if (m.__pb === "reply" && e.source === target && pending.has(m.id)) {
      settleCall(m.id, m.ok, m.value);
    } else if (m.__pb === "event" && window === target && e.source === window && Array.isArray(m.ids)) {
      var byId = listeners.get(m.event);
      if (!byId) return;
      m.ids.forEach(function (id) {
        var fn = byId.get(id);
        if (!fn) return;
        try { fn(m.payload); } catch (err) { console.error(err); }
      });
    }
  });
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      var message = { __pb: "invoke", id: id, cmd: String(cmd), args: args };
      // The bridge cancels the event it takes; otherwise (arguments it
      // cannot be handed, or no bridge yet) the call goes as a message.
      if (isTop && !dispatch.call(window, new CustomEventOf("pb-invoke", { detail: message, cancelable: true })))
        return;
      target.postMessage(message, "*");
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

const std::string& bridge_script() {
    static const auto* script = new std::string(R"JS((function () {
  "use strict";
  var handler = window.webkit.messageHandlers.pb;
  function bytesOf(a) {
    if (a instanceof ArrayBuffer) return Array.from(new Uint8Array(a));
    if (ArrayBuffer.isView(a)) return Array.from(new Uint8Array(a.buffer, a.byteOffset, a.byteLength));
    return null;
  }
  // One call: the caller's address is added here, never taken from the
  // caller.
  function call(m, top, url, answer) {
    var msg = { cmd: String(m.cmd), top: top, url: url };
    var bytes = bytesOf(m.args);
    if (bytes) msg.bytes = bytes; else msg.args = m.args === undefined ? {} : m.args;
    handler.postMessage(msg).then(function (text) {
      var r = JSON.parse(text);
      if ("ok" in r) answer(true, r.ok); else answer(false, r.err);
    }, function (err) {
      answer(false, String(err && err.message ? err.message : err));
    });
  }
  // The top frame's calls: events on this window come from the top frame's
  // scripts only (another frame cannot reach it). The detail reaches this
  // world as a copy, or as null when it cannot be copied; such a call is
  // left to the message road, which reports why.
  window.addEventListener("pb-invoke", function (e) {
    var m = e.detail;
    if (!m || typeof m !== "object" || m.__pb !== "invoke") return;
    e.preventDefault();
    call(m, true, String(window.location.href), function (ok, value) {
      window.dispatchEvent(new CustomEvent("pb-reply", { detail: { id: m.id, ok: ok, value: value } }));
    });
  });
  window.addEventListener("message", function (e) {
    var m = e.data;
    var source = e.source;
    if (!m || typeof m !== "object" || m.__pb !== "invoke" || !source) return;
    var top = source === window;
    call(m, top, top ? String(window.location.href) : String(e.origin), function (ok, value) {
      source.postMessage({ __pb: "reply", id: m.id, ok: ok, value: value }, "*");
    });
  });
  window.__pbBridge = {
    emit: function (event, payload, ids) {
      window.postMessage({ __pb: "event", event: event, payload: payload, ids: ids }, "*");
    }
  };
})();)JS");
    return *script;
}

Result<BridgeCall> decode_bridge_message(std::string_view text) {
    PB_TRY_ASSIGN(auto doc, json::Document::parse(text));
    json::Object root;
    if (doc.root().get(root) != simdjson::SUCCESS) return Err{"bridge message is not an object"};
    BridgeCall call;
    std::string_view command;
    if (root["cmd"].get(command) != simdjson::SUCCESS) return Err{"bridge message without cmd"};
    call.command = std::string(command);
    std::string_view url;
    if (root["url"].get(url) != simdjson::SUCCESS) return Err{"bridge message without url"};
    call.page_url = std::string(url);
    bool top = false;
    call.from_top_frame = root["top"].get(top) == simdjson::SUCCESS && top;
    if (json::Element list; root["bytes"].get(list) == simdjson::SUCCESS) {
        json::Array items;
        if (list.get(items) != simdjson::SUCCESS) return Err{"bridge bytes are not a list"};
        RawBytes raw;
        for (json::Element b : items) {
            // Floats and integers beyond int64 do not read as one.
            std::int64_t v = -1;
            if (b.get(v) != simdjson::SUCCESS || v < 0 || v > 255) return Err{"bridge bytes hold a non-byte"};
            raw.bytes.push_back(static_cast<unsigned char>(v));
        }
        call.body = std::move(raw);
    } else if (json::Element args; root["args"].get(args) == simdjson::SUCCESS) {
        call.body = JsonArgs{json::write_compact(args)};
    }
    return call;
}

std::string encode_reply(const InvokeOutcome& outcome) {
    if (outcome.ok) return "{\"ok\":" + outcome.value + "}";
    return "{\"err\":" + json::string_literal(outcome.value) + "}";
}

std::string emit_script(std::string_view event, std::string_view payload_json,
                        const std::vector<long>& listener_ids) {
    std::string s = "window.__pbBridge && window.__pbBridge.emit(";
    s += json::string_literal(event);
    s += ",";
    s += payload_json;
    s += ",[";
    for (std::size_t i = 0; i < listener_ids.size(); ++i) {
        if (i) s += ",";
        s += std::to_string(listener_ids[i]);
    }
    s += "]);";
    return s;
}

}  // namespace pb::shell::gtk
