/*
 * Keeps one phase record and lets callers move it only along a fixed path. A pass that succeeds
 * calls try_begin_check, begin_download, mark_downloaded, begin_prompt, mark_accepted and
 * mark_restarting in that order; a call out of turn, or with another version, changes nothing. The
 * other transitions lead back to Idle, and a decline or a failed install also records the version,
 * which begin_download then refuses.
 */
#include "src/direct_updater/direct_updater_state.hpp"

#include <stdexcept>

namespace pb::direct_updater {
namespace {

using Kind = UpdatePhase::Kind;

bool is(const UpdatePhase& phase, Kind kind, std::string_view v) {
    return phase.kind == kind && phase.version == v;
}

}  // namespace

template <class F>
auto DirectUpdaterState::with_lock(F&& f) {
    // The mutex is not recursive, so f must not call another public method of this object.
    std::lock_guard lock(m_mutex);
    if (m_poisoned) throw std::logic_error("DirectUpdaterState: the lock is poisoned");
    try {
        return f();
    } catch (...) {
        // Set while the lock is still held, so the next caller cannot see a half-made change as
        // valid.
        m_poisoned = true;
        throw;
    }
}

template <class F>
auto DirectUpdaterState::with_lock(F&& f) const {
    std::lock_guard lock(m_mutex);
    if (m_poisoned) throw std::logic_error("DirectUpdaterState: the lock is poisoned");
    // No catch here: a reader changes nothing, so a copy that throws leaves the record usable.
    return f();
}

bool DirectUpdaterState::try_begin_check() {
    return with_lock([&] {
        if (m_phase.kind != Kind::Idle) return false;
        m_phase = UpdatePhase::Checking();
        return true;
    });
}

void DirectUpdaterState::finish_check() {
    with_lock([&] {
        // Once begin_download has succeeded the phase is Downloading, and this call leaves it
        // alone.
        if (m_phase.kind == Kind::Checking) m_phase = UpdatePhase::Idle();
    });
}

bool DirectUpdaterState::begin_download(std::string_view v) {
    return with_lock([&] {
        if (m_phase.kind != Kind::Checking) return false;
        if (m_dismissed_version && *m_dismissed_version == v) {
            // A dismissed version ends the pass here, so a following finish_check finds nothing to
            // do.
            m_phase = UpdatePhase::Idle();
            return false;
        }
        m_phase = UpdatePhase::Downloading(v);
        return true;
    });
}

bool DirectUpdaterState::mark_downloaded(std::string_view v) {
    return with_lock([&] {
        if (!is(m_phase, Kind::Downloading, v)) return false;
        m_phase = UpdatePhase::Downloaded(v);
        return true;
    });
}

void DirectUpdaterState::mark_download_failed(std::string_view v) {
    with_lock([&] {
        // The version is not recorded as dismissed, so a later check may download it again.
        if (is(m_phase, Kind::Downloading, v)) m_phase = UpdatePhase::Idle();
    });
}

bool DirectUpdaterState::begin_prompt(std::string_view v) {
    return with_lock([&] {
        if (!is(m_phase, Kind::Downloaded, v)) return false;
        m_phase = UpdatePhase::Prompting(v);
        return true;
    });
}

void DirectUpdaterState::mark_declined(std::string_view v) {
    with_lock([&] {
        if (!is(m_phase, Kind::Prompting, v)) return;
        // Only one version is remembered; a later dismissal replaces it.
        m_dismissed_version = std::string(v);
        m_phase = UpdatePhase::Idle();
    });
}

bool DirectUpdaterState::mark_accepted(std::string_view v) {
    return with_lock([&] {
        if (!is(m_phase, Kind::Prompting, v)) return false;
        m_phase = UpdatePhase::Installing(v);
        return true;
    });
}

void DirectUpdaterState::mark_install_failed(std::string_view v) {
    with_lock([&] {
        if (!is(m_phase, Kind::Installing, v)) return;
        m_dismissed_version = std::string(v);
        m_phase = UpdatePhase::Idle();
    });
}

bool DirectUpdaterState::mark_restarting(std::string_view v) {
    return with_lock([&] {
        // The flag is tested before the phase: once a restart was requested,
        // no later call succeeds whatever the phase says.
        if (m_restart_requested) return false;
        if (!is(m_phase, Kind::Installing, v)) return false;
        // Nothing clears this flag, and no transition leaves Restarting.
        m_restart_requested = true;
        m_phase = UpdatePhase::Restarting(v);
        return true;
    });
}

DirectUpdaterSnapshot DirectUpdaterState::snapshot() const {
    return with_lock([&] {
        return DirectUpdaterSnapshot{m_phase, m_dismissed_version, m_restart_requested};
    });
}

}  // namespace pb::direct_updater
