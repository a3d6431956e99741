#pragma once
// The four lookups snapshot loading and the render receipt rely on: a group's
// container directory and a text in a group's user-defaults suite. Files in
// the containers are read and replaced directly.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pb::liveactivity {

class WidgetStorage {
public:
    virtual ~WidgetStorage() = default;

    // The group's container directory, or none when this process has no such
    // group.
    virtual std::optional<std::filesystem::path> containerDirectory(std::string_view groupID) const = 0;

    // The text stored under `key` in the suite named `suite`; none when the
    // suite cannot be opened or holds no text under the key.
    virtual std::optional<std::string> defaultsString(std::string_view suite, std::string_view key) const = 0;
};

// The storage of the platform: app-group containers and user-defaults suites
// of platform/foundation.
class PlatformWidgetStorage final : public WidgetStorage {
public:
    // The process-wide providers, looked up at each call so an installed
    // replacement is seen.
    PlatformWidgetStorage() = default;

    std::optional<std::filesystem::path> containerDirectory(std::string_view groupID) const override;
    std::optional<std::string> defaultsString(std::string_view suite, std::string_view key) const override;
};

// A process-wide PlatformWidgetStorage.
const WidgetStorage& platformWidgetStorage();

}  // namespace pb::liveactivity
