/*
 * Gives widget tests a storage they can fill and then hand to loaders through the const
 * WidgetStorage interface. Setters put text either into a group's folder or into the defaults map,
 * and the overrides look the same places up again, so both sides must agree on how a group
 * identifier becomes a path or a map key. A small builder supplies snapshot JSON that fits either
 * source.
 */
#pragma once
// A widget storage for tests: containers are folders under a fresh temporary
// directory, defaults texts live in memory, and either can be taken away.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/files.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_storage.hpp"
#include "platform/foundation/app_identity.hpp"
#include "support/temp_dir.hpp"

namespace pb::liveactivity::testing {

inline const std::string kTeam(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID);
inline const std::string kPlain(liveactivity::PlumeboardWidgetSnapshot::appGroupID);

class TestStorage final : public WidgetStorage {
public:
    TestStorage() = default;

    // The folder is created on demand, so a group nobody has written to yields an empty directory.
    // Only a group passed to removeContainer yields nullopt.
    std::optional<std::filesystem::path> containerDirectory(std::string_view groupID) const override {
        if (m_noContainer.count(std::string(groupID))) return std::nullopt;
        auto dir = m_root / std::string(groupID);
        std::filesystem::create_directories(dir);
        return dir;
    }
    // The map key is the suite, a newline and the key; setDefaults and removeDefaults must join
    // them the same way or this lookup misses.
    std::optional<std::string> defaultsString(std::string_view suite, std::string_view key) const override {
        auto it = m_defaults.find(std::string(suite) + "\n" + std::string(key));
        if (it == m_defaults.end()) return std::nullopt;
        return it->second;
    }

    // Files already written stay on disk, and readFile and writeFile still reach them, because
    // only containerDirectory consults this set.
    void removeContainer(const std::string& group) { m_noContainer.insert(group); }
    std::filesystem::path dir(const std::string& group) const { return m_root / group; }

    // A failed write throws, so broken setup stops the test instead of passing for a missing file.
    void writeFile(const std::string& group, std::string_view name, std::string_view bytes) {
        std::filesystem::create_directories(dir(group));
        auto st = files::replace_atomically(dir(group) / std::string(name), bytes);
        if (!st.ok()) throw std::runtime_error(st.error());
    }
    void writeSnapshotFile(const std::string& group, std::string_view bytes) {
        writeFile(group, PlumeboardWidgetSnapshot::fileName, bytes);
    }
    void setDefaults(const std::string& group, std::string text) {
        m_defaults[group + "\n" + std::string(PlumeboardWidgetSnapshot::defaultsKey)] = std::move(text);
    }
    void removeDefaults(const std::string& group) {
        m_defaults.erase(group + "\n" + std::string(PlumeboardWidgetSnapshot::defaultsKey));
    }
    std::optional<std::string> readFile(const std::string& group, std::string_view name) const {
        auto bytes = files::read_file(dir(group) / std::string(name));
        if (!bytes.ok()) return std::nullopt;
        return *bytes;
    }

private:
    // Must stay declared before m_root, which is initialised from its path.
    pb::testing::TempDir m_dir{"pb-widget-storage"};
    std::filesystem::path m_root = m_dir.path();
    std::set<std::string> m_noContainer;
    std::map<std::string, std::string> m_defaults;
};

// The smallest snapshot that decodes, with the given generatedAtMs and extra
// root members ("," separated JSON members, may be empty).
inline std::string minimalSnapshot(long long generatedAtMs, const std::string& extra = "") {
    std::string s =
        "{\"version\":1,\"generatedAtMs\":" + std::to_string(generatedAtMs) +
        ",\"dayKey\":\"2026-09-10\",\"deepLink\":\"plumeboard://calendar?view=timegrid&day=2026-09-10\"";
    // The comma is added here, so extra must not start with one.
    if (!extra.empty()) s += "," + extra;
    s += "}";
    return s;
}

}  // namespace pb::liveactivity::testing
