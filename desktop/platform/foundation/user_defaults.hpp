#pragma once
// User defaults: the program's standard domain and suites by name (an app
// group id), string values only, as the product uses them.
//
// The disk backend keeps one JSON object per suite in
// <defaults dir>/<suite>.json, keys sorted by bytes, replaced atomically on
// every change. What the file holds is kept in memory once read or written
// and read again whenever the file on disk changed, so a write made through
// any instance (or another process) is seen by the next read; writers in this
// process are serialised by one lock per file path, shared by all instances.
// A file that is not a JSON object reads as empty and is replaced by the
// next write: what it held could not be read back anyway. A file that is
// there but cannot be read (too large, no access) refuses writes instead, so
// its other keys are not dropped.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pb::foundation {

class UserDefaultsSuite {
public:
    virtual ~UserDefaultsSuite() = default;
    // The text under `key`; nothing when the key is absent or holds no text.
    virtual std::optional<std::string> string(std::string_view key) = 0;
    // Both key and value must be UTF-8.
    virtual Status set_string(std::string_view key, std::string_view value) = 0;
    // Removing an absent key succeeds.
    virtual Status remove(std::string_view key) = 0;
};

class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // The program's own domain.
    virtual std::shared_ptr<UserDefaultsSuite> standard() = 0;
    // The suite of that name, or null when it does not open.
    virtual std::shared_ptr<UserDefaultsSuite> suite(std::string_view name) = 0;
};

class DiskUserDefaults final : public UserDefaults {
public:
    // Suites as files in `defaults_dir`; the standard domain is the suite
    // named `standard_name` (the bundle identifier).
    DiskUserDefaults(std::filesystem::path defaults_dir, std::string standard_name);

    std::shared_ptr<UserDefaultsSuite> standard() override;
    // A name that is not one safe path component never opens.
    std::shared_ptr<UserDefaultsSuite> suite(std::string_view name) override;

    // Failure injection for tests and the headless driver: an unavailable
    // suite does not open; a failing suite opens and reads, but every write
    // fails ("user defaults write failed: <suite>: injected failure") and
    // leaves the file as it was. Both apply to suites already opened.
    void set_suite_unavailable(std::string_view name, bool unavailable);
    void set_suite_writes_fail(std::string_view name, bool fail);

    std::filesystem::path suite_file(std::string_view name) const;

    struct Failures {
        std::mutex mutex;
        std::set<std::string, std::less<>> unavailable;
        std::set<std::string, std::less<>> writes_fail;
    };

private:
    std::filesystem::path m_dir;
    std::string m_standard_name;
    std::shared_ptr<Failures> m_failures;
};

// The process-wide defaults. Until some are installed, the first use creates
// disk defaults under the layout the environment gives, with the bundle
// identifier as the standard domain. When the environment gives no place, no
// suite opens and the standard domain reads nothing and refuses writes.
void install_user_defaults(std::shared_ptr<UserDefaults> defaults);
std::shared_ptr<UserDefaults> user_defaults();

}  // namespace pb::foundation
