#pragma once
// The location command.

#include <string>
#include <string_view>

#include "core/async.hpp"
#include "core/result.hpp"

namespace pb::mac_location {

// desktop_location (asynchronous; blocks its task): the native reply as
// compact JSON, or its "error" string, or the exchange's error.
Result<std::string> desktop_location(async::WaitClock& clock = async::steady_clock());

// The mapping of a native reply text to the command's answer.
Result<std::string> location_answer_from_reply(std::string_view reply);

}  // namespace pb::mac_location
