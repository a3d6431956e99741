#pragma once
// The self-updater's phase record: where the launch's one update pass stands,
// the version the user declined (or whose install failed) and whether the
// restart was requested. Every step of the pass asks it for permission first.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pb::direct_updater {

struct UpdatePhase {
    enum class Kind { Idle, Checking, Downloading, Downloaded, Prompting, Installing, Restarting };

    Kind kind = Kind::Idle;
    std::string version;  // empty for Idle and Checking

    static UpdatePhase Idle() { return {Kind::Idle, {}}; }
    static UpdatePhase Checking() { return {Kind::Checking, {}}; }
    static UpdatePhase Downloading(std::string_view v) { return {Kind::Downloading, std::string(v)}; }
    static UpdatePhase Downloaded(std::string_view v) { return {Kind::Downloaded, std::string(v)}; }
    static UpdatePhase Prompting(std::string_view v) { return {Kind::Prompting, std::string(v)}; }
    static UpdatePhase Installing(std::string_view v) { return {Kind::Installing, std::string(v)}; }
    static UpdatePhase Restarting(std::string_view v) { return {Kind::Restarting, std::string(v)}; }

    friend bool operator==(const UpdatePhase&, const UpdatePhase&) = default;
};

// A copy of the whole record, for tests and diagnostics.
struct DirectUpdaterSnapshot {
    UpdatePhase phase;
    std::optional<std::string> dismissed_version;
    bool restart_requested = false;

    friend bool operator==(const DirectUpdaterSnapshot&, const DirectUpdaterSnapshot&) = default;
};

// Each transition takes the one lock, compares version texts byte for byte,
// and changes nothing when its precondition does not hold. Should a
// transition ever fail while holding the lock, the record is poisoned and
// every later transition throws, which ends the updater thread.
class DirectUpdaterState {
public:
    DirectUpdaterState() = default;
    DirectUpdaterState(const DirectUpdaterState&) = delete;
    DirectUpdaterState& operator=(const DirectUpdaterState&) = delete;

    bool try_begin_check();
    void finish_check();
    bool begin_download(std::string_view v);
    bool mark_downloaded(std::string_view v);
    void mark_download_failed(std::string_view v);
    bool begin_prompt(std::string_view v);
    void mark_declined(std::string_view v);
    bool mark_accepted(std::string_view v);
    void mark_install_failed(std::string_view v);
    bool mark_restarting(std::string_view v);

    DirectUpdaterSnapshot snapshot() const;

private:
    template <class F>
    auto with_lock(F&& f) const;
    template <class F>
    auto with_lock(F&& f);

    mutable std::mutex m_mutex;
    bool m_poisoned = false;
    UpdatePhase m_phase;
    std::optional<std::string> m_dismissed_version;
    bool m_restart_requested = false;
};

}  // namespace pb::direct_updater
