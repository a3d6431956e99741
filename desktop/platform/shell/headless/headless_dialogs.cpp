// Headless dialogs and opener: records of what the program showed and opened.

#include "platform/shell/headless/headless_dialogs.hpp"

#include "core/json/writer.hpp"

namespace pb::shell::headless {

// Queues each dialog with its callback and hands dialogs back oldest first. Showing one returns at
// once without calling on_answer; whoever takes the record must deliver the answer. The JSON is
// built before the description is moved into the queue, and it is recorded after the lock is
// released.
void HeadlessDialogs::show(MessageDialogSpec desc, std::function<void(DialogAnswer)> on_answer) {
    json::Writer w;
    w.begin_object()
        .key("dialog")
        .begin_object()
        .key("title")
        .string(desc.title)
        .key("message")
        .string(desc.message);
    w.key("buttons").begin_array();
    for (const auto& b : desc.buttons) w.string(b);
    w.end_array().end_object().end_object();
    {
        std::lock_guard lock(m_mutex);
        m_open.push_back(DialogRecord{std::move(desc), std::move(on_answer)});
    }
    m_backend.record(std::move(w).take());
}

std::optional<DialogRecord> HeadlessDialogs::take() {
    std::lock_guard lock(m_mutex);
    if (m_open.empty()) return std::nullopt;
    // Taking a dialog passes its callback to the caller, so the same dialog cannot be taken twice.
    DialogRecord d = std::move(m_open.front());
    m_open.pop_front();
    return d;
}

std::size_t HeadlessDialogs::open() const {
    std::lock_guard lock(m_mutex);
    return m_open.size();
}

Status HeadlessOpener::open_url(const std::string& url) {
    // A refused open leaves no record.
    PB_TRY(m_backend.check("opener.open"));
    json::Writer w;
    w.begin_object().key("open").string(url).end_object();
    m_backend.record(std::move(w).take());
    return {};
}

}  // namespace pb::shell::headless
