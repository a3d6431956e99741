/*
 * Loads libarchive at run time and fills one table of function pointers, which callers share.
 */
#include "platform/shell/updater/archive_api.hpp"

#include "core/runtime_library.hpp"

namespace pb::shell::updater {
namespace {

Result<ArchiveApi> load(const std::string& soname) {
    PB_TRY_ASSIGN(const RuntimeLibrary library, RuntimeLibrary::open(soname));
    ArchiveApi api;
#define PB_ARCHIVE_BIND(name) PB_TRY(library.bind(api.name, #name));
    // One line per listed function; a single missing name fails the load, so no returned table has
    // an empty slot.
    PB_ARCHIVE_FUNCTIONS(PB_ARCHIVE_BIND)
#undef PB_ARCHIVE_BIND
    return api;
}

}  // namespace

std::string archive_soname() {
    return PB_ARCHIVE_SONAME;
}

Result<const ArchiveApi*> archive_api() {
    return load_once<ArchiveApi>(library_to_load(archive_soname()), &load);
}

}  // namespace pb::shell::updater
