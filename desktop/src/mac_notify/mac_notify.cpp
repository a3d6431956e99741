/*
 * Checks and cleans notification texts before they cross into the native module's C interface, and
 * turns results into JSON answers. Posting returns without an answer from the native side, while
 * asking for permission waits through the request registry.
 */
#include "src/mac_notify/mac_notify.hpp"

#include "core/json/writer.hpp"
#include "macnative/notify/pb_mac_notify.h"
#include "src/mac_notify/native_request_registry.hpp"

namespace pb::mac_notify {

// The native call takes C strings, which end at the first NUL. Dropping the bytes keeps the text
// after them: "a\0b" arrives as "ab", not "a".
std::string strip_nul_bytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\0') out.push_back(c);
    }
    return out;
}

Status post_notification(std::string_view title, std::string_view body, std::optional<std::string_view> tag) {
    if (title.size() > kMaxTitleBytes || body.size() > kMaxBodyBytes) return Err{"too long"};
    const std::string c_title = strip_nul_bytes(title);
    const std::string c_body = strip_nul_bytes(body);
    const std::string c_tag = strip_nul_bytes(tag.value_or(std::string_view{}));
    pb_mac_notify(c_title.c_str(), c_body.c_str(), c_tag.c_str());
    return ok_status();
}

Result<std::string> desktop_notify(std::string_view title, std::string_view body,
                                   std::optional<std::string_view> tag) {
    PB_TRY(post_notification(title, body, tag));
    return std::string("null");
}

Result<std::string> desktop_notify_permission(async::WaitClock& clock) {
    PB_TRY_ASSIGN(std::string reply, request_notification_permission(clock));
    // Quotes and escapes the reply, so the page receives a JSON string even when the reply is
    // itself JSON.
    return json::string_literal(reply);
}

void send_test_notification(async::WaitClock& clock) {
    (void)request_notification_permission(clock);
    (void)post_notification(kTestNotificationTitle, kTestNotificationBody, kTestNotificationTag);
}

}  // namespace pb::mac_notify
