#pragma once
// Libraries that only some features need (the updater's libcurl and
// libarchive, the tray's indicator) are opened at run time, by their sonames,
// the first time a feature uses them, so that the program's start does not
// pay for loading them. Each library's functions go into a table whose member
// types are taken from the library's own header (decltype), so a table that
// does not match the header does not compile.

#include <map>
#include <mutex>
#include <string>

#include "core/result.hpp"

namespace pb {

class RuntimeLibrary {
public:
    // dlopen with every symbol bound now, kept local to the library. The
    // error names the library and the loader's reason.
    static Result<RuntimeLibrary> open(const std::string& soname);

    // Looks `name` up and stores it in `slot`, a member of a function table.
    template <class F>
    Status bind(F*& slot, const char* name) const {
        PB_TRY_ASSIGN(void* address, symbol(name));
        slot = reinterpret_cast<F*>(address);
        return {};
    }

    const std::string& soname() const { return m_soname; }

private:
    RuntimeLibrary(void* handle, std::string soname) : m_handle(handle), m_soname(std::move(soname)) {}
    Result<void*> symbol(const char* name) const;

    // Never closed: a detached thread may call into the library until the
    // process ends.
    void* m_handle;
    std::string m_soname;
};

// The library to load when `soname` is asked for: `soname` itself, unless a
// test stands another in for it.
std::string library_to_load(const std::string& soname);

// For tests: while it lives, asking for `soname` loads `stand_in` instead,
// such as a library that does not exist, to see the updater fail cleanly.
class ScopedLibraryStandIn {
public:
    ScopedLibraryStandIn(std::string soname, std::string stand_in);
    ~ScopedLibraryStandIn();
    ScopedLibraryStandIn(const ScopedLibraryStandIn&) = delete;
    ScopedLibraryStandIn& operator=(const ScopedLibraryStandIn&) = delete;

private:
    std::string m_soname;
};

// The function table `Api` of the library `soname`, made by `load` on the
// first call for that name, from any thread (one load at a time); every later
// call gets the same table or the same error.
template <class Api>
Result<const Api*> load_once(const std::string& soname, Result<Api> (*load)(const std::string&)) {
    // Never destroyed: a detached thread may ask while the process ends.
    static auto* mutex = new std::mutex();
    static auto* loaded = new std::map<std::string, Result<Api>>();
    std::lock_guard lock(*mutex);
    auto it = loaded->find(soname);
    if (it == loaded->end()) it = loaded->emplace(soname, load(soname)).first;
    if (!it->second.ok()) return Err{it->second.error()};
    return &*it->second;
}

}  // namespace pb
