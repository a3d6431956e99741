#include "core/runtime_library.hpp"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace pb {
namespace {

struct StandIns {
    std::mutex mutex;
    std::map<std::string, std::string> by_soname;
};

// Never destroyed: a detached thread may ask while the process ends.
StandIns& stand_ins() {
    static auto* all = new StandIns();
    return *all;
}

}  // namespace

std::string library_to_load(const std::string& soname) {
    StandIns& all = stand_ins();
    std::lock_guard lock(all.mutex);
    const auto it = all.by_soname.find(soname);
    return it == all.by_soname.end() ? soname : it->second;
}

ScopedLibraryStandIn::ScopedLibraryStandIn(std::string soname, std::string stand_in)
    : m_soname(std::move(soname)) {
    StandIns& all = stand_ins();
    std::lock_guard lock(all.mutex);
    all.by_soname[m_soname] = std::move(stand_in);
}

ScopedLibraryStandIn::~ScopedLibraryStandIn() {
    StandIns& all = stand_ins();
    std::lock_guard lock(all.mutex);
    all.by_soname.erase(m_soname);
}

Result<RuntimeLibrary> RuntimeLibrary::open(const std::string& soname) {
    void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears the message it returns, so it is called once and the pointer kept.
        const char* why = ::dlerror();
        return Err{"could not load " + soname + ": " + (why ? why : "unknown error")};
    }
    return RuntimeLibrary(handle, soname);
}

Result<void*> RuntimeLibrary::symbol(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (address == nullptr) {
        const char* why = ::dlerror();
        // A symbol can resolve to null without a loader error; the text then names the symbol.
        return Err{"could not load " + m_soname + ": " + (why ? why : std::string("no ") + name)};
    }
    return address;
}

}  // namespace pb
