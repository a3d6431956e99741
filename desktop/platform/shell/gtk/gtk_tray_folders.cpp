#include "platform/shell/gtk/gtk_tray_folders.hpp"

#include <glib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/dead_run.hpp"
#include "core/diagnostics.hpp"

namespace pb::shell::gtk {

namespace {

// Each run's icon folder holds a file naming its maker, the run's stamp
// (core/dead_run.hpp). A later run removes the folders of runs that no longer
// run (ended by a kill or with their display); a folder without the file, or
// of another pid namespace, is never touched.
constexpr const char* kFolderPrefix = "pb-tray-";
constexpr const char* kOwnerFile = "owner";

// Names this run in the fresh `folder`. A plain write, not the atomic
// replace with its sync: a folder killed before its owner is named stays
// behind for good, so the window between the two must be as short as it can.
bool write_owner(const std::filesystem::path& folder) {
    const std::string owner = format_run_stamp(this_run()) + "\n";
    const int fd =
        ::open((folder / kOwnerFile).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool whole = ::write(fd, owner.data(), owner.size()) == static_cast<ssize_t>(owner.size());
    return ::close(fd) == 0 && whole;
}

// The owner file's text, read without following a link; nothing when it is
// not a small regular file.
std::optional<std::string> read_owner(const std::filesystem::path& folder) {
    const int fd = ::open((folder / kOwnerFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// Whether the run that made `folder` has ended.
bool left_by_ended_run(const std::filesystem::path& folder) {
    const auto text = read_owner(folder);
    if (!text || !text->ends_with('\n')) return false;
    return left_by_dead_run(std::string_view(*text).substr(0, text->size() - 1));
}

// The folders this process made and has not removed yet.
std::mutex& own_folders_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::vector<std::filesystem::path>& own_folders() {
    static auto* folders = new std::vector<std::filesystem::path>();
    return *folders;
}

}  // namespace

void sweep_left_folders(const std::filesystem::path& tmp) {
    std::error_code ec;
    std::filesystem::directory_iterator it(tmp, std::filesystem::directory_options::skip_permission_denied,
                                           ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path folder = it->path();
        if (!folder.filename().string().starts_with(kFolderPrefix)) continue;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (!left_by_ended_run(folder)) continue;
        std::error_code removed;
        std::filesystem::remove_all(folder, removed);
    }
}

Result<std::filesystem::path> make_tray_folder() {
    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp((std::string(kFolderPrefix) + "XXXXXX").c_str(), &error);
    if (!dir) {
        std::string text =
            std::string("tray icon: no directory for the image: ") + (error ? error->message : "");
        g_clear_error(&error);
        return Err{std::move(text)};
    }
    std::filesystem::path folder = dir;
    g_free(dir);
    {
        std::lock_guard lock(own_folders_mutex());
        own_folders().push_back(folder);
    }
    if (!write_owner(folder)) diag::report("gtk", "tray folder", "cannot write its owner file");
    return folder;
}

void remove_tray_folder(const std::filesystem::path& folder) {
    std::lock_guard lock(own_folders_mutex());
    std::erase(own_folders(), folder);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void remove_tray_folders_now() {
    std::lock_guard lock(own_folders_mutex());
    for (const auto& folder : own_folders()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    own_folders().clear();
}

}  // namespace pb::shell::gtk
