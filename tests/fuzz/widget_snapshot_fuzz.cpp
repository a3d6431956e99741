// The widget snapshot from outside bytes, through both loaders: the decoder
// of the shared file and the loader that also reads the user-defaults copy.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/files.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/scratch_folder.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_storage.hpp"
#include "platform/foundation/app_identity.hpp"

namespace {

using pb::liveactivity::PlumeboardWidgetSnapshot;

// The team group's container holds the bytes as the shared file; the plain
// group has no container and holds them under the defaults key.
class BytesStorage final : public pb::liveactivity::WidgetStorage {
public:
    BytesStorage() : m_dir(pb::fuzz::scratch_folder("pb-fuzz-widget")) {}
    void hold(std::string_view bytes) {
        m_bytes = bytes;
        (void)pb::files::replace_atomically(m_dir / std::string(PlumeboardWidgetSnapshot::fileName), bytes);
    }
    std::optional<std::filesystem::path> containerDirectory(std::string_view group) const override {
        if (group == pb::liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID) return m_dir;
        return std::nullopt;
    }
    std::optional<std::string> defaultsString(std::string_view suite, std::string_view key) const override {
        if (suite == pb::app_identity::app_group_id && key == PlumeboardWidgetSnapshot::defaultsKey)
            return m_bytes;
        return std::nullopt;
    }

private:
    std::filesystem::path m_dir;
    std::string m_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static BytesStorage* storage = new BytesStorage();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto decoded = PlumeboardWidgetSnapshot::decode(bytes);
    storage->hold(bytes);
    const auto loaded = PlumeboardWidgetSnapshot::load(*storage);
    // Both copies are the same bytes: loading finds a snapshot exactly when
    // the bytes decode (and fit the loader's size limit).
    if (size > 0 && size <= PlumeboardWidgetSnapshot::readLimit)
        PB_FUZZ_CHECK(decoded.has_value() == loaded.has_value());
    return 0;
}
