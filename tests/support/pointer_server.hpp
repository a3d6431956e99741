#pragma once
// The command socket of the tests' pointer tools (pb-wl-pointer,
// pb-gnome-pointer): listens on a Unix socket, prints "ready" once it
// listens, then answers one command line per connection with the line that
// `run` returns, until `alive` says the device is gone.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace pb::testing {

inline sockaddr_un unix_address(const char* path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path);
    return a;
}

// Returns the tool's exit status: 1 when it cannot listen or the device
// went away.
inline int serve_pointer_commands(const char* tool, const char* path,
                                  const std::function<std::string(const std::string&)>& run,
                                  const std::function<bool()>& alive) {
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = unix_address(path);
    unlink(path);
    if (server < 0 || bind(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        listen(server, 4) != 0) {
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n", tool, path, std::strerror(errno));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string line;
        char c = 0;
        while (read(client, &c, 1) == 1 && c != '\n') line += c;
        const std::string reply = run(line) + "\n";
        (void)!write(client, reply.data(), reply.size());
        close(client);
        if (!alive()) return 1;
    }
}

}  // namespace pb::testing
