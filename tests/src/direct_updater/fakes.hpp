/*
 * Lets a test steer an update pass and see afterwards what it did. The dialog fake records each
 * dialog and then answers, closes, drops or holds it; the updater fake hands out an updater that
 * reads its answers from a Script and counts the calls made to it. Both guard their state with a
 * mutex, so the pass may run on another thread than the test, and both call foreign code with that
 * mutex released.
 */
#pragma once
// Stand-ins for the pass's services: a dialog service that answers as told
// and records what it showed, and an updater service with scripted results.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async.hpp"
#include "platform/shell/message_dialog.hpp"
#include "platform/shell/updater/updater_service.hpp"

namespace pb::test {

class FakeDialogs final : public shell::DialogService {
public:
    // Answer replies with the label that was set and Close with no label. Drop destroys the
    // callback without calling it, and Hold keeps it for answer_held.
    enum class Mode { Answer, Close, Drop, Hold };

    void answer_with(Mode mode, std::string label = {}) {
        std::lock_guard lock(m_mutex);
        m_mode = mode;
        m_label = std::move(label);
    }

    // Mode and label are copied under the lock and the callback runs after it is released. The
    // callback may show the next dialog on the same thread, and a second lock on this mutex would
    // then hang.
    void show(shell::MessageDialogSpec desc, std::function<void(shell::DialogAnswer)> on_answer) override {
        std::unique_lock lock(m_mutex);
        m_shown.push_back(desc);
        const Mode mode = m_mode;
        const std::string label = m_label;
        // A dialog without buttons has its callback kept in every mode, so it is neither called
        // nor destroyed here.
        if (mode == Mode::Hold || desc.buttons.empty()) m_held.push_back(std::move(on_answer));
        m_cv.notify_all();
        lock.unlock();
        if (desc.buttons.empty()) return;  // the failure dialog waits for nobody
        // The callback is still whole at this point: it was moved away only for Hold or for a
        // dialog without buttons, and neither gets to a call.
        if (mode == Mode::Answer) on_answer(label);
        if (mode == Mode::Close) on_answer(std::nullopt);
        // Drop: on_answer goes out of scope uncalled.
    }

    std::vector<shell::MessageDialogSpec> shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

    // Waits up to 10 s for `count` dialogs.
    bool wait_for(std::size_t count) {
        // Counts dialogs since the fake was made, so one shown before the wait began is not
        // missed. False means the time ran out.
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_shown.size() >= count; });
    }

    // Answers the first held prompt.
    void answer_held(shell::DialogAnswer answer) {
        // At least one callback has to be held, since front() on an empty vector is undefined;
        // wait_for makes sure of that first. The callback is taken out under the lock and called
        // outside it, as it may lead to another show().
        std::function<void(shell::DialogAnswer)> callback;
        {
            std::lock_guard lock(m_mutex);
            callback = std::move(m_held.front());
            m_held.erase(m_held.begin());
        }
        callback(std::move(answer));
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    Mode m_mode = Mode::Answer;
    std::string m_label;
    std::vector<shell::MessageDialogSpec> m_shown;
    std::vector<std::function<void(shell::DialogAnswer)>> m_held;
};

// Only the version varies; the other fields are fixed so that tests can compare against them.
inline shell::Update update_for(const std::string& version) {
    shell::Update u;
    u.version = version;
    u.current_version = "1.4.42";
    u.target = "linux-x86_64-tarball";
    u.download_url = "https://example.org/p.tar.gz";
    u.signature = "sig";
    return u;
}

// What the fake service answers; by default no update.
struct Script {
    // The setters return the script itself, so a test can chain them into one expression.
    Script& unavailable_with(std::string e) {
        unavailable = std::move(e);
        return *this;
    }
    Script& offer(const std::string& version) {
        check = std::optional<shell::Update>(update_for(version));
        return *this;
    }
    Script& check_fails(std::string e) {
        check = Err{std::move(e)};
        return *this;
    }
    Script& download_gives(shell::Bytes bytes) {
        download = std::move(bytes);
        return *this;
    }
    Script& download_fails(std::string e) {
        download = Err{std::move(e)};
        return *this;
    }
    Script& not_replaceable(std::string e) {
        replaceable = Err{std::move(e)};
        return *this;
    }
    Script& install_fails(std::string e) {
        install = Err{std::move(e)};
        return *this;
    }
    Script& install_throws_() {
        install_throws = true;
        return *this;
    }
    Script& obtain_throws_() {
        obtain_throws = true;
        return *this;
    }
    Script& during_install(std::function<void()> hook) {
        install_hook = std::move(hook);
        return *this;
    }

    std::optional<std::string> unavailable;
    // A successful check that found nothing, which is not the same as a failed check.
    Result<std::optional<shell::Update>> check = std::optional<shell::Update>{};
    Status replaceable = {};
    // With the defaults below, offer() alone is enough to bring a pass through download and
    // install.
    Result<shell::Bytes> download = shell::Bytes{1, 2, 3};
    Status install = {};
    bool install_throws = false;
    bool obtain_throws = false;
    std::function<void()> install_hook;  // runs inside install, unlocked
};

class FakeUpdaterService final : public shell::UpdaterService {
public:
    // The script is fixed at construction. The updaters handed out refer back to this object for
    // script and counters, so it has to outlive them.
    explicit FakeUpdaterService(Script script) : m_script(std::move(script)) {}

    struct Calls {
        int obtain = 0, check = 0, download = 0, install = 0, restart = 0;
        std::string thread_name;
        shell::UpdaterSettings settings;
        std::string current_version;
        shell::Bytes installed;
    };

    Result<std::unique_ptr<shell::Updater>> updater(const shell::UpdaterSettings& settings,
                                                    std::string_view current_version) override {
        std::lock_guard lock(m_mutex);
        // Counted and recorded before the script may throw or refuse, so failed attempts show up
        // in calls() too.
        ++m_calls.obtain;
        m_calls.thread_name = async::current_thread_name();
        m_calls.settings = settings;
        m_calls.current_version = std::string(current_version);
        if (m_script.obtain_throws) throw std::runtime_error("no updater today");
        if (m_script.unavailable) return Err{*m_script.unavailable};
        return std::unique_ptr<shell::Updater>(new Inner(*this));
    }

    void restart() override {
        std::lock_guard lock(m_mutex);
        ++m_calls.restart;
    }

    Calls calls() const {
        // Hands out a copy made under the lock, which a running pass cannot change while the test
        // reads it.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    class Inner final : public shell::Updater {
    public:
        explicit Inner(FakeUpdaterService& owner) : m_owner(owner) {}
        Result<std::optional<shell::Update>> check() override {
            std::lock_guard lock(m_owner.m_mutex);
            ++m_owner.m_calls.check;
            return m_owner.m_script.check;
        }
        Status check_replaceable() override {
            std::lock_guard lock(m_owner.m_mutex);
            return m_owner.m_script.replaceable;
        }
        // The package stays in memory.
        Result<shell::DownloadedPackage> download_verified(const shell::Update&) override {
            std::lock_guard lock(m_owner.m_mutex);
            ++m_owner.m_calls.download;
            // The error is wrapped anew because the script holds a result of bytes and the caller
            // expects one of a package.
            if (!m_owner.m_script.download.ok()) return Err{m_owner.m_script.download.error()};
            return shell::DownloadedPackage(*m_owner.m_script.download);
        }
        Status install_downloaded(const shell::Update&, const shell::DownloadedPackage& package) override {
            std::function<void()> hook;
            {
                std::lock_guard lock(m_owner.m_mutex);
                ++m_owner.m_calls.install;
                // Recorded ahead of the throw, so a test can see which bytes came in even when the
                // install blows up.
                m_owner.m_calls.installed = package.bytes();
                if (m_owner.m_script.install_throws) throw std::runtime_error("disk on fire");
                hook = m_owner.m_script.install_hook;
            }
            // Without the lock the hook may call calls() or block while other threads use the
            // service. The scripted result is returned after the hook is done.
            if (hook) hook();
            std::lock_guard lock(m_owner.m_mutex);
            return m_owner.m_script.install;
        }

    private:
        FakeUpdaterService& m_owner;
    };

    mutable std::mutex m_mutex;
    Script m_script;
    Calls m_calls;
};

}  // namespace pb::test
