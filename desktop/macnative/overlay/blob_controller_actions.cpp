// The user's actions in the panels and the messages back to the host.

#include "macnative/overlay/blob_controller.hpp"

#include <string>

#include "core/unicode.hpp"

namespace pb::macnative {

namespace {

// Both limits count bytes of encoded text and are inclusive: an action of 2048 bytes still goes
// out, one of 2049 is dropped.
constexpr std::size_t kActionLimit = 2048;
constexpr std::size_t kAnchorDropLimit = 1024;

// Drops the message without a report when it is too long or not valid UTF-8. The callback gets a
// pointer into the caller's string, which for both senders is a temporary, so the pointer is good
// only during the call.
void send(PBJsonCallback callback, const std::string& text, std::size_t limit) {
    if (text.size() > limit || !text::is_valid_utf8(text)) return;
    if (callback) callback(text.c_str());
}

}  // namespace

// Stamps the action with the nonce and generation of the snapshot being shown, so it can't be sent
// without one. A null task leaves noteId and taskId at their defaults.
void PlumeboardBlobController::sendAction(std::string_view action, const PBTaskItem* task) {
    if (!m_snapshot) return;
    PBAction a;
    a.version = 1;
    a.sessionNonce = m_snapshot->sessionNonce;
    a.generation = m_snapshot->generation;
    a.action = std::string(action);
    if (task) {
        a.noteId = task->noteId;
        a.taskId = task->taskId;
    }
    send(actionCallback(), a.encode(), kActionLimit);
}

void PlumeboardBlobController::sendAnchorDrop(const PBBlobAnchorDrop& drop) {
    send(anchorCallback(), drop.encode(), kAnchorDropLimit);
}

void PlumeboardBlobController::collapse() {
    if (m_machine.collapse(uptime())) render();
}

void PlumeboardBlobController::openItem(const PBTaskItem& item) {
    sendAction("open", &item);
    collapse();
}

void PlumeboardBlobController::showInApp() {
    sendAction("show", nullptr);
    collapse();
}

// Both directions send the same "complete" action; only a task that isn't completed yet gets the
// burst at the pointer.
void PlumeboardBlobController::toggleItem(const PBTaskItem& item) {
    const appkit::Point p = m_platform.windows->mouse_location();
    m_lastToggle = LastToggle{uptime(), p};
    if (item.state != PBTaskState::completed && m_snapshot)
        burst(PBConfettiStyle::taskDone, p, std::nullopt, m_snapshot->accentColor);
    // The summary changes when the host answers with a new snapshot.
    sendAction("complete", &item);
}

// Acknowledging comes first because it can change the pinning through refreshPinning(), and the
// press should meet the machine in that state.
void PlumeboardBlobController::blobTapped() {
    if (!m_snapshot) return;
    acknowledgeHandoff();
    if (m_machine.pressed(uptime())) render();
}

}  // namespace pb::macnative
