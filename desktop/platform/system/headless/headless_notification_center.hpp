#pragma once
// A notification centre that records what is posted (unless told not to) and answers
// authorisation requests as scripted: at once, after a delay on a wait clock,
// held until the test answers, or with a failure. Answers come on a
// background thread, as the real centre's do.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async.hpp"
#include "platform/system/notification_center.hpp"

namespace pb::system {

class HeadlessNotificationCenter final : public NotificationCenter {
public:
    // Delayed answers wait on `clock`, which must outlive every answer in flight.
    explicit HeadlessNotificationCenter(async::WaitClock& clock = async::steady_clock());
    ~HeadlessNotificationCenter() override;

    void request_authorization(unsigned options, AuthorizationCompletion completion) override;
    void add(NotificationRequest request, AddCompletion completion) override;
    void set_delegate(NotificationCenterDelegate* delegate) override;
    NotificationCenterDelegate* delegate() const override;

    // Scripting. The default answers "granted" at once.
    void script_authorization(bool granted, std::optional<std::string> error = std::nullopt,
                              double delay_seconds = 0);
    // Requests from now on wait until answer_held().
    void hold_authorization();
    // Answers every held request (each on its own background thread).
    void answer_held(bool granted, std::optional<std::string> error = std::nullopt);
    // Adds from now on complete with this error (none: success).
    void fail_adds(std::optional<std::string> error);
    // Called, on the posting thread, for every added request.
    void on_post(std::function<void(const NotificationRequest&)> observer);
    // Whether posted() and authorization_requests() keep what comes (the
    // default). A driver whose observer is the record turns it off, so a
    // long run keeps nothing per notification.
    void keep_records(bool keep);

    // What happened.
    std::vector<NotificationRequest> posted() const;
    std::vector<unsigned> authorization_requests() const;
    std::size_t held_count() const;
    // Answers not yet delivered to their completion (held or in flight).
    std::size_t answers_outstanding() const;
    // Asks the delegate how `request` would show while the program is in
    // front; 0 without a delegate.
    unsigned present(const NotificationRequest& request) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace pb::system
