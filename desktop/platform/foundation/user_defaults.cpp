#include "platform/foundation/user_defaults.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <system_error>
#include <unordered_map>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "core/process_service.hpp"
#include "core/unicode.hpp"
#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/storage_layout.hpp"

namespace pb::foundation {

namespace {

// Suites hold at most a few snapshots of 64 KiB; anything far larger is not ours.
constexpr std::size_t kMaxSuiteFileBytes = std::size_t(16) << 20;

using Members = std::map<std::string, std::string>;

// What identifies one version of a suite file: every replacement is a new
// file (a rename), so its inode, size or change time differs.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// nullopt when the file is missing; an error when it cannot be looked at.
Result<std::optional<FileStamp>> stamp_of(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<FileStamp>();
        return Err{std::string(std::strerror(errno))};
    }
    return std::optional<FileStamp>(FileStamp{st.st_dev, st.st_ino, st.st_size,
                                              st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                                              st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec});
}

// One lock per suite file, shared by every instance in the process, and the
// members last read or written under it with the file's stamp at that time.
// Never destroyed, since detached threads may still write at exit.
struct SuiteFile {
    std::mutex mutex;
    std::optional<std::pair<FileStamp, Members>> cached;  // guarded by mutex
    // The value last set, already checked as UTF-8, and its JSON literal:
    // the same large value is set again and again. Guarded by mutex.
    std::optional<std::pair<std::string, std::string>> last_literal;
    // The text of the last write, whose room the next one reuses: a large
    // buffer made and freed on every write makes the allocator give memory
    // back to the system and take it again each time. Guarded by mutex.
    std::string encoded;
};

std::shared_ptr<SuiteFile> suite_file_for(const std::filesystem::path& file) {
    static auto* registry_mutex = new std::mutex;
    static auto* registry = new std::unordered_map<std::string, std::shared_ptr<SuiteFile>>;
    std::lock_guard lock(*registry_mutex);
    auto& entry = (*registry)[file.lexically_normal().string()];
    if (!entry) entry = std::make_shared<SuiteFile>();
    return entry;
}

// The members of a suite file, each value as compact JSON. A missing file,
// or one that is not a JSON object, gives no members; of repeated keys the
// last one counts. A file that is there but cannot be read fails, so that a
// write never replaces members it could not see.
Result<std::map<std::string, std::string>> read_members(const std::filesystem::path& file) {
    std::map<std::string, std::string> members;
    auto bytes = files::read_file(file, kMaxSuiteFileBytes);
    if (!bytes.ok()) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec) && !ec) return members;
        return Err{std::move(bytes).error()};
    }
    auto doc = json::Document::parse(*bytes);
    if (!doc.ok()) return members;
    json::Object object;
    if (doc->root().get(object) != simdjson::SUCCESS) return members;
    for (auto field : object) {
        members[std::string(field.key)] = json::write_compact(field.value);
    }
    return members;
}

// read_members, but from memory while the file is the one last seen. The
// stamp is taken before the read, so a file replaced meanwhile is read again
// next time.
Result<Members> read_members_cached(SuiteFile& suite, const std::filesystem::path& file) {
    auto stamp = stamp_of(file);
    if (stamp.ok() && *stamp && suite.cached && suite.cached->first == **stamp) return suite.cached->second;
    suite.cached.reset();
    auto read = read_members(file);
    if (read.ok() && stamp.ok() && *stamp) suite.cached.emplace(**stamp, *read);
    return read;
}

// read_members_cached for a change: the members leave the cache, which the
// write that follows fills again.
Result<Members> take_members_cached(SuiteFile& suite, const std::filesystem::path& file) {
    auto stamp = stamp_of(file);
    if (stamp.ok() && *stamp && suite.cached && suite.cached->first == **stamp) {
        Members members = std::move(suite.cached->second);
        suite.cached.reset();
        return members;
    }
    suite.cached.reset();
    return read_members(file);
}

// The members as one JSON object, into `out` (its room kept).
void encode_members(const Members& members, std::string& out) {
    std::size_t size = 2;
    for (const auto& [key, value] : members) size += key.size() + value.size() + 4;
    out.clear();
    out.reserve(size);
    out += '{';
    for (const auto& [key, value] : members) {
        if (out.size() > 1) out += ',';
        json::append_string_literal(out, key);
        out += ':';
        out += value;
    }
    out += '}';
}

class DiskSuite final : public UserDefaultsSuite {
public:
    DiskSuite(std::string name, std::filesystem::path file,
              std::shared_ptr<DiskUserDefaults::Failures> failures)
        : m_name(std::move(name)),
          m_file(std::move(file)),
          m_suite(suite_file_for(m_file)),
          m_failures(std::move(failures)) {}

    std::optional<std::string> string(std::string_view key) override {
        std::lock_guard lock(m_suite->mutex);
        auto read = read_members_cached(*m_suite, m_file);
        if (!read.ok()) return std::nullopt;
        const auto& members = *read;
        auto it = members.find(std::string(key));
        if (it == members.end()) return std::nullopt;
        auto doc = json::Document::parse(it->second);
        if (!doc.ok()) return std::nullopt;
        std::string_view text;
        if (doc->root().get(text) != simdjson::SUCCESS) return std::nullopt;
        return std::string(text);
    }

    Status set_string(std::string_view key, std::string_view value) override {
        bool known = false;
        {
            std::lock_guard lock(m_suite->mutex);
            known = m_suite->last_literal && m_suite->last_literal->first == value;
        }
        if (!text::is_valid_utf8(key) || (!known && !text::is_valid_utf8(value))) {
            return Err{"user defaults write failed: " + m_name + ": text is not UTF-8"};
        }
        // Runs under the suite's lock.
        return update([&](std::map<std::string, std::string>& members) {
            auto& memo = m_suite->last_literal;
            if (!memo || memo->first != value) memo.emplace(std::string(value), json::string_literal(value));
            members[std::string(key)] = memo->second;
        });
    }

    Status remove(std::string_view key) override {
        return update([&](std::map<std::string, std::string>& members) { members.erase(std::string(key)); });
    }

private:
    template <class Change>
    Status update(Change&& change) {
        if (writes_fail()) return Err{"user defaults write failed: " + m_name + ": injected failure"};
        std::lock_guard lock(m_suite->mutex);
        auto read = take_members_cached(*m_suite, m_file);
        if (!read.ok()) return Err{"user defaults write failed: " + m_name + ": " + read.error()};
        auto members = std::move(read).value();
        change(members);
        if (auto made = files::create_directories(m_file.parent_path()); !made.ok()) {
            return Err{"user defaults write failed: " + m_name + ": " + made.error()};
        }
        encode_members(members, m_suite->encoded);
        // A defaults folder that is a link is not written: it may lead anywhere.
        if (auto written = files::replace_atomically(m_file, m_suite->encoded, {.folder_not_a_link = true});
            !written.ok()) {
            return Err{"user defaults write failed: " + m_name + ": " + written.error()};
        }
        if (auto stamp = stamp_of(m_file); stamp.ok() && *stamp)
            m_suite->cached.emplace(**stamp, std::move(members));
        return {};
    }

    bool writes_fail() const {
        std::lock_guard lock(m_failures->mutex);
        return m_failures->writes_fail.count(m_name) != 0;
    }

    std::string m_name;
    std::filesystem::path m_file;
    std::shared_ptr<SuiteFile> m_suite;
    std::shared_ptr<DiskUserDefaults::Failures> m_failures;
};

// Defaults of a process that has no place for files.
class NowhereSuite final : public UserDefaultsSuite {
public:
    std::optional<std::string> string(std::string_view) override { return std::nullopt; }
    Status set_string(std::string_view, std::string_view) override {
        return Err{"user defaults write failed: no storage location"};
    }
    Status remove(std::string_view) override {
        return Err{"user defaults write failed: no storage location"};
    }
};

class NowhereDefaults final : public UserDefaults {
public:
    std::shared_ptr<UserDefaultsSuite> standard() override { return std::make_shared<NowhereSuite>(); }
    std::shared_ptr<UserDefaultsSuite> suite(std::string_view) override { return nullptr; }
};

}  // namespace

DiskUserDefaults::DiskUserDefaults(std::filesystem::path defaults_dir, std::string standard_name)
    : m_dir(std::move(defaults_dir)),
      m_standard_name(std::move(standard_name)),
      m_failures(std::make_shared<Failures>()) {}

std::filesystem::path DiskUserDefaults::suite_file(std::string_view name) const {
    return m_dir / (std::string(name) + ".json");
}

std::shared_ptr<UserDefaultsSuite> DiskUserDefaults::standard() {
    return std::make_shared<DiskSuite>(m_standard_name, suite_file(m_standard_name), m_failures);
}

std::shared_ptr<UserDefaultsSuite> DiskUserDefaults::suite(std::string_view name) {
    if (!is_safe_path_component(name)) return nullptr;
    {
        std::lock_guard lock(m_failures->mutex);
        if (m_failures->unavailable.count(name) != 0) return nullptr;
    }
    return std::make_shared<DiskSuite>(std::string(name), suite_file(name), m_failures);
}

void DiskUserDefaults::set_suite_unavailable(std::string_view name, bool unavailable) {
    std::lock_guard lock(m_failures->mutex);
    if (unavailable) {
        m_failures->unavailable.emplace(name);
    } else if (auto it = m_failures->unavailable.find(name); it != m_failures->unavailable.end()) {
        m_failures->unavailable.erase(it);
    }
}

void DiskUserDefaults::set_suite_writes_fail(std::string_view name, bool fail) {
    std::lock_guard lock(m_failures->mutex);
    if (fail) {
        m_failures->writes_fail.emplace(name);
    } else if (auto it = m_failures->writes_fail.find(name); it != m_failures->writes_fail.end()) {
        m_failures->writes_fail.erase(it);
    }
}

PB_SHARED_SERVICE(UserDefaults, user_defaults, []() -> std::shared_ptr<UserDefaults> {
    auto layout = storage_layout_from_environment(process_environment());
    if (!layout.ok()) return std::make_shared<NowhereDefaults>();
    return std::make_shared<DiskUserDefaults>(layout->defaults_dir(),
                                              std::string(app_identity::bundle_identifier));
});

}  // namespace pb::foundation
