#pragma once
// Headless dialogs and opener: message dialogs are recorded and stay open
// until the driver answers them; URLs handed to the opener are recorded.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/shell/app.hpp"
#include "platform/shell/headless/headless_backend.hpp"

namespace pb::shell::headless {

class HeadlessDialogs final : public DialogService {
public:
    explicit HeadlessDialogs(HeadlessBackend& backend) : m_backend(backend) {}

    void show(MessageDialogSpec desc, std::function<void(DialogAnswer)> on_answer) override;

    std::optional<DialogRecord> take();
    std::size_t open() const;

private:
    HeadlessBackend& m_backend;
    mutable std::mutex m_mutex;
    std::deque<DialogRecord> m_open;
};

class HeadlessOpener final : public Opener {
public:
    explicit HeadlessOpener(HeadlessBackend& backend) : m_backend(backend) {}
    Status open_url(const std::string& url) override;

private:
    HeadlessBackend& m_backend;
};

}  // namespace pb::shell::headless
