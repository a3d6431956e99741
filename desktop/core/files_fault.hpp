#pragma once
// A seam for tests of the files module: a failure to create files in one
// directory, injected rather than arranged with permissions, which the root
// user ignores.

#include <filesystem>

namespace pb::files::fault {

// While it lives, creating a temporary in `dir` (replace_via,
// replace_atomically) fails with `error`, as in a directory the process may
// not write. One at a time; not for use across threads.
class RefuseCreation {
public:
    explicit RefuseCreation(std::filesystem::path dir, int error);
    ~RefuseCreation();
    RefuseCreation(const RefuseCreation&) = delete;
    RefuseCreation& operator=(const RefuseCreation&) = delete;

    // The error for creating `path`, or 0 when no refusal covers it.
    static int error_for(const std::filesystem::path& path);

private:
    std::filesystem::path m_dir;
    int m_error;
};

}  // namespace pb::files::fault
