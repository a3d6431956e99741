#pragma once
// Where both programs keep their files.
//
// With PB_HOME set everything lives under it: the app data directory
// ($PB_HOME/data), the app-group containers ($PB_HOME/groups/<group id>/),
// the user-defaults suites ($PB_HOME/defaults/<suite>.json) and the widget
// reload marker ($PB_HOME/widgetkit/). Without it the same folders live under
// "$XDG_DATA_HOME/plumeboard" (an absolute XDG_DATA_HOME only, as the XDG
// rules say), else "$HOME/.local/share/plumeboard". Caches that may be
// lost (the web content's) go to $PB_HOME/cache, else
// "$XDG_CACHE_HOME/plumeboard" (absolute only), else
// "$HOME/.cache/plumeboard".

#include <filesystem>

#include "core/result.hpp"
#include "platform/foundation/environment.hpp"

namespace pb::foundation {

class StorageLayout {
public:
    // Everything under `root` (tests use a temporary directory), the caches
    // in root/cache.
    static StorageLayout under(std::filesystem::path root);
    StorageLayout with_cache_dir(std::filesystem::path cache) const {
        StorageLayout out = *this;
        out.m_cache = std::move(cache);
        return out;
    }

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path data_dir() const { return m_root / "data"; }
    std::filesystem::path groups_dir() const { return m_root / "groups"; }
    std::filesystem::path defaults_dir() const { return m_root / "defaults"; }
    std::filesystem::path widgetkit_dir() const { return m_root / "widgetkit"; }
    const std::filesystem::path& cache_dir() const { return m_cache; }

private:
    explicit StorageLayout(std::filesystem::path root) : m_root(std::move(root)), m_cache(m_root / "cache") {}
    std::filesystem::path m_root;
    std::filesystem::path m_cache;
};

// Resolves the layout from PB_HOME, XDG_DATA_HOME and HOME. Fails when none
// gives a place ("no storage location: neither PB_HOME nor HOME is set").
// A relative PB_HOME is made absolute against the current directory once, so
// a later change of directory does not move the files.
Result<StorageLayout> storage_layout_from_environment(const EnvLookup& env);

}  // namespace pb::foundation
