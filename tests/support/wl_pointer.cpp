// pb-wl-pointer: a pointer device made through the Wayland compositor's own
// input, so that tests move the pointer as a mouse does: the compositor
// moves its cursor, picks the surface under it and tells that client
// (Xwayland included), instead of a warp inside one X server.
//
//   pb-wl-pointer serve SOCKET   connects to $WAYLAND_DISPLAY, makes the
//                                device (zwlr_virtual_pointer_v1 on wlroots
//                                compositors, org_kde_kwin_fake_input on
//                                KWin) and answers commands on the Unix
//                                socket SOCKET until it is ended; prints
//                                "ready" once it listens
//   pb-wl-pointer SOCKET COMMAND...
//                                sends one command and waits until the
//                                compositor has taken it:
//     move DX DY                 relative motion, in steps of at most 8
//                                pixels as a mouse sends it
//     press | release | click    the primary button
//
// The device lives as long as the server: a compositor drops a device's
// capability from the seat when its client goes.

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "pointer_server.hpp"

namespace pb {
namespace {

// The two protocols' interfaces, written from their published definitions:
// only the requests used here are called, but every message is listed so
// the opcodes match.
extern const wl_interface virtual_pointer_interface;

const wl_interface* manager_create_types[] = {&wl_seat_interface, &virtual_pointer_interface};
const wl_interface* manager_create_output_types[] = {&wl_seat_interface, &wl_output_interface,
                                                     &virtual_pointer_interface};
const wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", manager_create_types},
    {"destroy", "", nullptr},
    {"create_virtual_pointer_with_output", "2?o?on", manager_create_output_types},
};
const wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 2, 3, manager_requests, 0, nullptr};

const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 2, 9,
                                                pointer_requests,          0, nullptr};

const wl_message fake_input_requests[] = {
    {"authenticate", "ss", no_types},  {"pointer_motion", "ff", no_types},
    {"button", "uu", no_types},        {"axis", "uf", no_types},
    {"touch_down", "2uff", no_types},  {"touch_motion", "2uff", no_types},
    {"touch_up", "2u", no_types},      {"touch_cancel", "2", no_types},
    {"touch_frame", "2", no_types},    {"pointer_motion_absolute", "3ff", no_types},
    {"keyboard_key", "4uu", no_types},
};
const wl_interface fake_input_interface = {"org_kde_kwin_fake_input", 4, 11, fake_input_requests, 0, nullptr};

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* fake_input = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, "wl_seat") == 0 && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, manager_interface.name) == 0)
        g->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
    else if (std::strcmp(interface, fake_input_interface.name) == 0)
        g->fake_input = static_cast<wl_proxy*>(
            wl_registry_bind(registry, name, &fake_input_interface, std::min<uint32_t>(version, 4)));
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

uint32_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

class Device {
public:
    bool open(std::string& error) {
        m_display = wl_display_connect(nullptr);
        if (!m_display) {
            error = "cannot connect to the Wayland display";
            return false;
        }
        wl_registry* registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(registry, &registry_listener, &m_globals);
        wl_display_roundtrip(m_display);
        if (m_globals.manager) {
            m_pointer = wl_proxy_marshal_constructor(m_globals.manager, 0, &virtual_pointer_interface,
                                                     m_globals.seat, nullptr);
        } else if (m_globals.fake_input) {
            wl_proxy_marshal(m_globals.fake_input, 0, "pb-wl-pointer", "tests move the pointer");
        } else {
            error =
                "the compositor offers neither zwlr_virtual_pointer_manager_v1 nor org_kde_kwin_fake_input";
            return false;
        }
        return wl_display_roundtrip(m_display) >= 0;
    }

    void move(double dx, double dy) {
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)) / 8)));
        for (int i = 0; i < steps; ++i) {
            const wl_fixed_t fx = wl_fixed_from_double(dx / steps), fy = wl_fixed_from_double(dy / steps);
            if (m_pointer) {
                wl_proxy_marshal(m_pointer, 0, now_ms(), fx, fy);
                wl_proxy_marshal(m_pointer, 4);
            } else {
                wl_proxy_marshal(m_globals.fake_input, 1, fx, fy);
            }
            wl_display_roundtrip(m_display);
        }
    }

    void button(bool pressed) {
        if (m_pointer) {
            wl_proxy_marshal(m_pointer, 2, now_ms(), static_cast<uint32_t>(BTN_LEFT), pressed ? 1u : 0u);
            wl_proxy_marshal(m_pointer, 4);
        } else {
            wl_proxy_marshal(m_globals.fake_input, 2, static_cast<uint32_t>(BTN_LEFT), pressed ? 1u : 0u);
        }
        wl_display_roundtrip(m_display);
    }

    bool alive() const { return wl_display_get_error(m_display) == 0; }

private:
    wl_display* m_display = nullptr;
    Globals m_globals;
    wl_proxy* m_pointer = nullptr;
};

std::string run_command(Device& device, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "move") {
        double dx = 0, dy = 0;
        if (!(in >> dx >> dy)) return "error: move DX DY";
        device.move(dx, dy);
    } else if (verb == "press" || verb == "release") {
        device.button(verb == "press");
    } else if (verb == "click") {
        device.button(true);
        device.button(false);
    } else {
        return "error: unknown command " + verb;
    }
    return device.alive() ? "ok" : "error: the compositor closed the connection";
}

int serve(const char* path) {
    Device device;
    std::string error;
    if (!device.open(error)) {
        std::fprintf(stderr, "pb-wl-pointer: %s\n", error.c_str());
        return 1;
    }
    return testing::serve_pointer_commands(
        "pb-wl-pointer", path, [&](const std::string& line) { return run_command(device, line); },
        [&] { return device.alive(); });
}

int send(const char* path, int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) line += std::string(i ? " " : "") + argv[i];
    line += "\n";
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = testing::unix_address(path);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "pb-wl-pointer: no pointer server at %s\n", path);
        return 1;
    }
    (void)!write(fd, line.data(), line.size());
    std::string reply;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') reply += c;
    close(fd);
    if (reply != "ok") {
        std::fprintf(stderr, "pb-wl-pointer: %s\n", reply.empty() ? "no answer" : reply.c_str());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace pb

int main(int argc, char** argv) {
    using namespace pb;
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0) return serve(argv[2]);
    if (argc >= 3) return send(argv[1], argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: pb-wl-pointer serve SOCKET | pb-wl-pointer SOCKET move DX DY|press|release|click\n");
    return 2;
}
