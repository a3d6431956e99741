#pragma once
// Seams for tests of the files module: a failure to create files in one
// directory, injected rather than arranged with permissions, which the root
// user ignores; and temporaries' names known ahead, so that a test can take
// them first.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// While it lives, replace_atomically's hidden temporaries end in these
// suffixes, one per name tried, in order, instead of random ones; random
// ones follow the last. One at a time; not for use across threads.
class PresetSuffixes {
public:
    explicit PresetSuffixes(std::vector<std::string> suffixes);
    ~PresetSuffixes();
    PresetSuffixes(const PresetSuffixes&) = delete;
    PresetSuffixes& operator=(const PresetSuffixes&) = delete;

    // The next preset suffix, or none when none is left or none is set.
    static std::optional<std::string> next();

private:
    std::vector<std::string> m_suffixes;
    std::atomic<std::size_t> m_used{0};
};

}  // namespace pb::files::fault
