/*
 * Chooses the data and cache folders from environment variables. PB_HOME settles both at once;
 * without it each is resolved on its own, from its XDG variable and then from HOME.
 */
#include "platform/foundation/storage_layout.hpp"

#include <system_error>

#include "platform/foundation/app_identity.hpp"

namespace pb::foundation {

namespace {

// A variable set to "" counts as unset, so the next choice applies.
std::optional<std::string> non_empty(const EnvLookup& env, std::string_view name) {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

StorageLayout StorageLayout::under(std::filesystem::path root) {
    return StorageLayout(std::move(root));
}

Result<StorageLayout> storage_layout_from_environment(const EnvLookup& env) {
    if (auto home = non_empty(env, "PB_HOME")) {
        std::error_code ec;
        std::filesystem::path root = std::filesystem::absolute(*home, ec);
        // If the path cannot be made absolute it is used as given, so it may stay relative.
        if (ec) root = *home;
        return StorageLayout::under(root.lexically_normal());
    }
    std::filesystem::path base;
    if (auto xdg = non_empty(env, "XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        base = *xdg;
    } else if (auto user_home = non_empty(env, "HOME")) {
        base = std::filesystem::path(*user_home) / ".local" / "share";
    } else {
        return Err{"no storage location: neither PB_HOME nor HOME is set"};
    }
    StorageLayout layout = StorageLayout::under((base / app_identity::storage_folder).lexically_normal());
    if (auto xdg = non_empty(env, "XDG_CACHE_HOME"); xdg && std::filesystem::path(*xdg).is_absolute())
        return layout.with_cache_dir(
            (std::filesystem::path(*xdg) / app_identity::storage_folder).lexically_normal());
    if (auto user_home = non_empty(env, "HOME"))
        return layout.with_cache_dir(
            (std::filesystem::path(*user_home) / ".cache" / app_identity::storage_folder).lexically_normal());
    // Reached when XDG_DATA_HOME gave the base and HOME is unset; the caches then stay in the
    // layout's own cache folder.
    return layout;
}

}  // namespace pb::foundation
