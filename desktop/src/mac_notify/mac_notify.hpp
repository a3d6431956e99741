#pragma once
// The notification commands and the host's notification operation. Answers
// are JSON texts for the dispatcher to send as they are.

#include <optional>
#include <string>
#include <string_view>

#include "core/async.hpp"
#include "core/result.hpp"

namespace pb::mac_notify {

inline constexpr std::size_t kMaxTitleBytes = 300;
inline constexpr std::size_t kMaxBodyBytes = 2000;

// A copy of `bytes` without any NUL byte.
std::string strip_nul_bytes(std::string_view bytes);

// Posts through the native module; fails with "too long" when the title is
// over 300 or the body over 2000 bytes, counted before NUL bytes are dropped.
Status post_notification(std::string_view title, std::string_view body, std::optional<std::string_view> tag);

// desktop_notify (synchronous): answers "null".
Result<std::string> desktop_notify(std::string_view title, std::string_view body,
                                   std::optional<std::string_view> tag);

// desktop_notify_permission (asynchronous; blocks its task): the permission
// answer as a JSON string.
Result<std::string> desktop_notify_permission(async::WaitClock& clock = async::steady_clock());

// The tray's test notification; run it as a detached task. Posts whatever
// the permission request answers.
void send_test_notification(async::WaitClock& clock = async::steady_clock());

inline constexpr std::string_view kTestNotificationTitle = "Plumeboard";
inline constexpr std::string_view kTestNotificationBody =
    "알림이 잘 도착했어요. 이제 검토 요청과 아침 요약도 여기로 옵니다.";
inline constexpr std::string_view kTestNotificationTag = "pb-test";

}  // namespace pb::mac_notify
