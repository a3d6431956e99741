#pragma once
// A fresh directory per test under the system's temporary folder, removed
// with everything in it afterwards. Its name carries the process id and a
// counter, so tests running side by side never share one.

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace pb::testing {

class TempDir {
public:
    // `prefix` begins the directory's name, to tell the helpers' folders apart.
    explicit TempDir(std::string_view prefix = "pb-test") {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace pb::testing
