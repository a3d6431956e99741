/*
 * Fetches the native location reply and turns it into the command's answer. desktop_location waits
 * on the given clock and stops at the exchange's own error; location_answer_from_reply then parses
 * the text and separates an error reply from data.
 */
#include "src/mac_location/mac_location.hpp"

#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "src/mac_notify/native_request_registry.hpp"

namespace pb::mac_location {

Result<std::string> location_answer_from_reply(std::string_view reply) {
    // The reader's message is the error; simdjson reports no position.
    PB_TRY_ASSIGN(auto doc, json::Document::parse(reply));
    const json::Element root = doc.root();
    if (root.is_object()) {
        // Only a string counts as a failure: {"error":null} is returned whole, like a reply
        // without the key.
        auto error = root.get_object().value()["error"];
        if (!error.error() && error.value().is_string()) {
            return Err{std::string(error.value().get_string().value())};
        }
    }
    return json::write_compact(root);
}

Result<std::string> desktop_location(async::WaitClock& clock) {
    PB_TRY_ASSIGN(std::string reply, mac_notify::request_location_reply(clock));
    return location_answer_from_reply(reply);
}

}  // namespace pb::mac_location
