#pragma once
// IPC intake of the shell framework: one call from a page, with who made it
// and a reply that settles exactly once, from any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/boundary.hpp"
#include "platform/shell/access.hpp"

namespace pb::json {
struct SharedValue;
}  // namespace pb::json

namespace pb::shell {

// How a call ended: the answer as JSON text, or the rejection's error text.
struct InvokeOutcome {
    bool ok = true;
    std::string value;  // JSON text when ok, the error text otherwise
};

// The reply path of one call. Copies share one state; the first settle wins
// and every later one is ignored, so a call is answered exactly once.
class InvokeResolver {
public:
    InvokeResolver() = default;
    explicit InvokeResolver(std::function<void(InvokeOutcome)> deliver)
        : m_state(std::make_shared<State>(std::move(deliver))) {}

    // Answers with one JSON value (already encoded).
    bool resolve(std::string json) { return settle({true, std::move(json)}); }
    // Rejects with an error text.
    bool reject(std::string error) { return settle({false, std::move(error)}); }
    bool settled() const { return m_state && m_state->done.load(); }

    // Runs `job`, which settles this call. Whatever it throws instead
    // rejects the call with what it says, so a page never waits on a call
    // that died; the page's call is the one place its failure stops.
    template <class Job>
    void settle_by(Job&& job) {
        if (Status st = job_call(std::forward<Job>(job)); !st.ok()) reject(st.error());
    }

private:
    struct State {
        explicit State(std::function<void(InvokeOutcome)> d) : deliver(std::move(d)) {}
        std::function<void(InvokeOutcome)> deliver;
        std::atomic<bool> done{false};
    };
    bool settle(InvokeOutcome outcome) {
        if (!m_state || m_state->done.exchange(true)) return false;
        if (m_state->deliver) m_state->deliver(std::move(outcome));
        return true;
    }
    std::shared_ptr<State> m_state;
};

// The arguments of a call: a JSON text (as a rule an object) or raw bytes.
// A sender that parsed the text already hands its parse along in `parsed`
// (the same value), so the command reads it without parsing it again.
struct JsonArgs {
    JsonArgs() = default;
    JsonArgs(std::string text, std::shared_ptr<const json::SharedValue> parse = nullptr)
        : json(std::move(text)), parsed(std::move(parse)) {}

    std::string json = "{}";
    std::shared_ptr<const json::SharedValue> parsed;
};
struct RawBytes {
    std::vector<unsigned char> bytes;
};
using InvokeBody = std::variant<JsonArgs, RawBytes>;

class AppHandle;

struct InvokeRequest {
    std::string command;
    InvokeBody body;
    std::string window_label;
    std::string webview_label;
    std::string page_url;
    // The access entries that let the call through (their scopes, if any).
    std::vector<AccessEntry> acl;
    InvokeResolver resolver;
};

// The program's command handler: answers the call itself and returns true,
// or returns false for a name it does not know (the call stays unanswered).
using InvokeHandler = std::function<bool(AppHandle&, InvokeRequest&)>;

}  // namespace pb::shell
