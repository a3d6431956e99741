/*
 * Gives a scope its own scratch folder by tying the folder's life to the object's.
 */
#pragma once
// A fresh directory per test, removed with everything in it afterwards.

#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace pb::testing {

class TempDir {
public:
    TempDir() {
        // The process id separates test programs running at once, the counter the objects within
        // one.
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("pb-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so an old folder may already carry this name.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        // With an error code, a failed removal does not throw out of the destructor.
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
