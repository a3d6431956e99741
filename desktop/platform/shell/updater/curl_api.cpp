#include "platform/shell/updater/curl_api.hpp"

#include "core/runtime_library.hpp"

namespace pb::shell::updater {
namespace {

Result<CurlApi> load(const std::string& soname) {
    PB_TRY_ASSIGN(const RuntimeLibrary library, RuntimeLibrary::open(soname));
    CurlApi api;
#define PB_CURL_BIND(name) PB_TRY(library.bind(api.name, #name));
    PB_CURL_FUNCTIONS(PB_CURL_BIND)
#undef PB_CURL_BIND
    // Thread-safe from libcurl 7.84 on; load_once besides runs it once per
    // library, never two at a time.
    if (const CURLcode code = api.curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return Err{"could not initialise " + soname + ": " + api.curl_easy_strerror(code)};
    return api;
}

}  // namespace

std::string curl_soname() {
    return PB_CURL_SONAME;
}

Result<const CurlApi*> curl_api() {
    return load_once<CurlApi>(library_to_load(curl_soname()), &load);
}

}  // namespace pb::shell::updater
