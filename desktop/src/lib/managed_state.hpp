#pragma once
// The shell's shared state: the managed states registered by setup
// (ZoomState, MacNotchState, TrayWidgetCheck) and the process-wide values
// outside the framework's registry (SharedAppHandle, PendingOpenUrls).
//
// Process-wide values are created on first use and never destroyed, since
// detached threads may still reach them at exit.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/shell/app.hpp"

namespace pb {

// The page zoom of the main webview and whether the page's CSS zoom has been
// folded into it. Hold `mutex` across the zoom file write and the webview call.
struct ZoomState {
    ZoomState(double z, bool u) : zoom(z), unified(u) {}
    std::mutex mutex;
    double zoom = 1.0;
    bool unified = false;
};

namespace mac_notch {

// The overlay session of the page in "main".
struct NotchSession {
    std::string nonce;
    std::optional<std::uint64_t> last_generation;
    // (generation, noteId, taskId) completions reported under the current generation.
    std::set<std::tuple<std::uint64_t, std::string, std::string>> completions;
};

struct MacNotchState {
    std::mutex mutex;
    std::optional<NotchSession> session;
};

}  // namespace mac_notch

using mac_notch::MacNotchState;

// A second handle to the tray's check item "tray_widget".
struct TrayWidgetCheck {
    std::mutex mutex;
    std::shared_ptr<shell::CheckMenuItem> item;
};

// A thread-safe set-once cell holding a copy of the application handle.
class SharedAppHandle {
public:
    // Keeps the first value; a later one is dropped. True when this call set it.
    bool set(const shell::AppHandle& handle);
    // The stored handle, or nothing while the cell is empty.
    std::optional<shell::AppHandle> get() const;

private:
    mutable std::mutex m_mutex;
    std::optional<shell::AppHandle> m_handle;
};

SharedAppHandle& shared_app_handle();

// Deep links waiting for the page: at most 16, oldest first.
class PendingOpenUrls {
public:
    static constexpr std::size_t kCapacity = 16;
    // Appends, first dropping the oldest when full.
    void push(std::string url);
    // Takes every entry out, oldest first.
    std::vector<std::string> drain();

private:
    std::mutex m_mutex;
    std::deque<std::string> m_urls;
};

PendingOpenUrls& pending_open_urls();

// `name` in the app data directory, which is first created with its missing
// parents; nothing when the directory cannot be resolved or created.
std::optional<std::filesystem::path> app_data_file(const shell::AppHandle& app, std::string_view name);

}  // namespace pb
