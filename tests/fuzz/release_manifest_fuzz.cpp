// The release manifest as the update endpoint sends it, under each status the
// updater tells apart.

#include <cstdint>
#include <string_view>

#include "platform/shell/updater/manifest.hpp"
#include "platform/shell/updater/semver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    static const auto current = pb::shell::updater::SemVer::parse("1.4.42");
    if (!current.ok()) return 0;
    for (long status : {200L, 204L, 404L}) (void)pb::shell::updater::read_manifest(status, body, *current);
    return 0;
}
