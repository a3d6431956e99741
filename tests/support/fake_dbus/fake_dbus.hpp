#pragma once
// Small D-Bus services for GTK tests, so that nothing depends on a desktop
// session: a notification server that records what it gets, a
// StatusNotifierWatcher that records the items registered with it, and a
// GeoClue 2 location service with a set fix. Each runs
// on its own thread and GLib main context with its own connection to the
// session bus (the private one tests/support/gtk_session starts), owns its
// well-known name from start() until it is destroyed, and answers while the
// test's own thread is busy or blocked in a synchronous call.

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pb::testing {

struct ServiceAccess;

class FakeBusService {
public:
    virtual ~FakeBusService();
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Connects, registers the object and owns the name; false (with the
    // reason in error()) when any of that fails.
    bool start();
    const std::string& error() const;
    // The service connection's unique name (":1.7"), once started.
    std::string unique_name() const;
    // Answers every call held so far (see kHoldReply), in the order received.
    void answer_held();
    // Set as `error_name` by on_call: the reply it returns is held, not sent,
    // until answer_held(); a service ended first never answers it (the bus
    // tells the caller that it left without replying).
    static constexpr const char* kHoldReply = "pb.testing.HoldReply";

    struct Impl;

protected:
    friend struct ServiceAccess;
    FakeBusService(std::string bus_name, std::string object_path, std::string introspection_xml);
    // Ends the service's thread (its connection and name with it). Each
    // service's destructor calls it first: a call that arrives meanwhile
    // still reaches its on_call, which needs its members.
    void stop();
    // Runs on the service's thread; returns the reply body (a tuple, or null
    // for an empty reply) or sets `error_name`.
    virtual GVariant* on_call(const std::string& sender, const std::string& method, GVariant* parameters,
                              std::string& error_name) = 0;
    virtual GVariant* on_get_property(const std::string& name);
    // False refuses the write (read-only).
    virtual bool on_set_property(const std::string& name, GVariant* value);
    // Emits a signal of the service's (first) interface, or of `interface`,
    // to every listener. Every interface of the introspection data is served
    // on the one object path.
    void emit(const std::string& signal, GVariant* parameters);
    void emit(const std::string& interface, const std::string& signal, GVariant* parameters);

private:
    std::unique_ptr<Impl> m_impl;
};

struct ReceivedNotification {
    std::uint32_t id = 0;  // the id the server answered
    std::string app_name;
    std::uint32_t replaces_id = 0;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;          // key, label, key, label...
    std::map<std::string, std::string> hints;  // each value printed as GVariant text
    std::int32_t expire_timeout = -1;
};

// org.freedesktop.Notifications at /org/freedesktop/Notifications, whose
// GetServerInformation answers `server_name`.
class FakeNotificationServer final : public FakeBusService {
public:
    explicit FakeNotificationServer(std::string server_name = "fake");
    ~FakeNotificationServer() override;

    // From now on Notify is received (and recorded) but its answer held,
    // as a stalled server does, until answer_held().
    void hold_answers();

    std::vector<ReceivedNotification> received() const;
    std::vector<std::uint32_t> closed_by_client() const;
    // The user clicked (action "default") or chose an action.
    void invoke_action(std::uint32_t id, const std::string& action_key);
    // reason: 1 expired, 2 dismissed, 3 closed by a call, 4 undefined.
    void close(std::uint32_t id, std::uint32_t reason = 2);

private:
    GVariant* on_call(const std::string& sender, const std::string& method, GVariant* parameters,
                      std::string& error_name) override;

    struct State;
    std::shared_ptr<State> m_state;
};

struct RegisteredItem {
    std::string sender;   // the registering connection's unique name
    std::string service;  // the argument: a bus name or an object path
};

// org.kde.StatusNotifierWatcher at /StatusNotifierWatcher, with a host
// registered, as a desktop panel would be.
class FakeStatusNotifierWatcher final : public FakeBusService {
public:
    FakeStatusNotifierWatcher();
    ~FakeStatusNotifierWatcher() override;
    std::vector<RegisteredItem> items() const;

private:
    GVariant* on_call(const std::string& sender, const std::string& method, GVariant* parameters,
                      std::string& error_name) override;
    GVariant* on_get_property(const std::string& name) override;

    struct State;
    std::shared_ptr<State> m_state;
};

// org.freedesktop.GeoClue2: the manager, its one client and the client's
// location, all on /org/freedesktop/GeoClue2/Manager. A started client
// reports the set fix; with deny() its Start is refused with AccessDenied,
// as GeoClue's agent does when the user says no.
class FakeGeoClue final : public FakeBusService {
public:
    FakeGeoClue(double latitude, double longitude);
    ~FakeGeoClue() override;
    void deny();

    // What the client was told, once it started (or was refused).
    struct Seen {
        std::string desktop_id;
        std::uint32_t accuracy_level = 0;
        int starts = 0;
        int stops = 0;
    };
    Seen seen() const;

private:
    GVariant* on_call(const std::string& sender, const std::string& method, GVariant* parameters,
                      std::string& error_name) override;
    GVariant* on_get_property(const std::string& name) override;
    bool on_set_property(const std::string& name, GVariant* value) override;

    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace pb::testing
