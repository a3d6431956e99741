#pragma once
// The libcurl functions the HTTP client calls, loaded at run time.

#include <curl/curl.h>

#include <string>

#include "core/result.hpp"

namespace pb::shell::updater {

// Each entry names a function of curl.h; its slot has that function's type.
#define PB_CURL_FUNCTIONS(X) \
    X(curl_global_init)      \
    X(curl_easy_init)        \
    X(curl_easy_cleanup)     \
    X(curl_easy_setopt)      \
    X(curl_easy_perform)     \
    X(curl_easy_getinfo)     \
    X(curl_easy_strerror)    \
    X(curl_slist_append)     \
    X(curl_slist_free_all)

struct CurlApi {
#define PB_CURL_SLOT(name) decltype(&::name) name = nullptr;
    PB_CURL_FUNCTIONS(PB_CURL_SLOT)
#undef PB_CURL_SLOT
};

// The soname of the libcurl the build was made against.
std::string curl_soname();

// That libcurl (or a test's stand-in for it), loaded and globally
// initialised on the first call, from any thread; every later call gets the
// same answer.
Result<const CurlApi*> curl_api();

}  // namespace pb::shell::updater
