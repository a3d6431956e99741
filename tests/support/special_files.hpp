#pragma once
// Planting what a hostile environment puts where a program expects its own
// regular files: a FIFO, a listening socket's name, a directory, links.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace pb::testing {

enum class Special { fifo, socket, directory };

inline const char* special_name(Special kind) {
    switch (kind) {
        case Special::fifo:
            return "FIFO";
        case Special::socket:
            return "socket";
        case Special::directory:
            return "directory";
    }
    return "?";
}

inline const std::vector<Special>& all_specials() {
    static const std::vector<Special> all = {Special::fifo, Special::socket, Special::directory};
    return all;
}

// Replaces whatever is at `path` with the special file; true on success.
inline bool plant_special(const std::filesystem::path& path, Special kind) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path.parent_path(), ec);
    switch (kind) {
        case Special::fifo:
            return ::mkfifo(path.c_str(), 0644) == 0;
        case Special::directory:
            return std::filesystem::create_directory(path, ec);
        case Special::socket: {
            // Bound at a short name, as socket names are limited, then moved.
            const TempDir short_dir("pb-sock");
            const std::string bound_at = (short_dir.path() / "s").string();
            if (bound_at.size() >= sizeof(sockaddr_un::sun_path)) return false;
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, bound_at.c_str(), bound_at.size());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0) return false;
            // The name stays after the socket is closed.
            const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
            ::close(fd);
            return bound && ::rename(bound_at.c_str(), path.c_str()) == 0;
        }
    }
    return false;
}

}  // namespace pb::testing
