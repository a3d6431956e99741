#include "platform/system/gtk/gtk_notification_center.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "support/fake_dbus/fake_dbus.hpp"
#include "support/wait.hpp"

namespace {

using namespace pb::system;
using pb::system::gtk::GtkNotificationCenter;
using pb::testing::FakeNotificationServer;
using pb::testing::ReceivedNotification;
using pb::testing::wait_until;

// One completion's outcome, with the thread it came on.
template <class T>
struct Outcome {
    std::mutex mutex;
    std::optional<T> value;
    std::thread::id thread;

    void set(T v) {
        std::lock_guard lock(mutex);
        value = std::move(v);
        thread = std::this_thread::get_id();
    }
    bool arrived() {
        std::lock_guard lock(mutex);
        return value.has_value();
    }
    T get() {
        std::lock_guard lock(mutex);
        return *value;
    }
};

using AddOutcome = Outcome<std::optional<std::string>>;
using AuthOutcome = Outcome<std::pair<bool, std::optional<std::string>>>;

NotificationRequest request(std::string identifier, std::string title = "검토 요청",
                            std::string body = "본문") {
    NotificationRequest r;
    r.identifier = std::move(identifier);
    r.title = std::move(title);
    r.body = std::move(body);
    r.default_sound = true;
    return r;
}

std::optional<std::string> add_and_wait(GtkNotificationCenter& center, NotificationRequest r) {
    AddOutcome out;
    center.add(std::move(r), [&](std::optional<std::string> error) { out.set(std::move(error)); });
    EXPECT_TRUE(wait_until("the add completion", [&] { return out.arrived(); }));
    return out.arrived() ? out.get() : std::optional<std::string>("no completion");
}

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.error(); }

    FakeNotificationServer server;
};

TEST_F(NotificationCenterTest, AuthorisationIsGrantedOffTheCallersThreadWhenAServerAnswers) {
    GtkNotificationCenter center;
    AuthOutcome out;
    center.request_authorization(kAuthorizeAlert | kAuthorizeSound | kAuthorizeBadge,
                                 [&](bool granted, std::optional<std::string> error) {
                                     out.set({granted, std::move(error)});
                                 });
    ASSERT_TRUE(wait_until("the authorisation answer", [&] { return out.arrived(); }));
    EXPECT_TRUE(out.get().first);
    EXPECT_EQ(out.get().second, std::nullopt);
    EXPECT_NE(out.thread, std::this_thread::get_id());
}

TEST_F(NotificationCenterTest, ANotificationReachesTheServerWithItsTitleBodyAndIdentifier) {
    GtkNotificationCenter center;
    EXPECT_EQ(add_and_wait(center, request("review-17", "검토 요청 <b>", "본문 & \"따옴표\"")), std::nullopt);

    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].app_name, "Plumeboard");
    // Texts arrive as they were given, markup characters included.
    EXPECT_EQ(got[0].summary, "검토 요청 <b>");
    EXPECT_EQ(got[0].body, "본문 & \"따옴표\"");
    EXPECT_EQ(got[0].hints.at(gtk::kIdentifierHint), "'review-17'");
    EXPECT_EQ(got[0].replaces_id, 0u);
    ASSERT_GE(got[0].actions.size(), 2u);
    EXPECT_EQ(got[0].actions[0], "default");
}

TEST_F(NotificationCenterTest, TheSameIdentifierReplacesWhatIsShownAndAnotherAddsANewOne) {
    GtkNotificationCenter center;
    ASSERT_EQ(add_and_wait(center, request("pb-test", "첫째")), std::nullopt);
    ASSERT_EQ(add_and_wait(center, request("pb-test", "둘째")), std::nullopt);
    ASSERT_EQ(add_and_wait(center, request("other", "셋째")), std::nullopt);

    const auto got = server.received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].replaces_id, got[0].id);
    EXPECT_EQ(got[1].summary, "둘째");
    EXPECT_EQ(got[2].replaces_id, 0u);
    EXPECT_NE(got[2].id, got[0].id);
}

TEST_F(NotificationCenterTest, AClickRoutesTheIdentifierBackOnceAndAClosedOneNoLonger) {
    GtkNotificationCenter center;
    std::mutex mutex;
    std::vector<std::string> clicks;
    center.on_click([&](const std::string& identifier) {
        std::lock_guard lock(mutex);
        clicks.push_back(identifier);
    });
    auto clicked = [&] {
        std::lock_guard lock(mutex);
        return clicks;
    };
    ASSERT_EQ(add_and_wait(center, request("a")), std::nullopt);
    ASSERT_EQ(add_and_wait(center, request("b")), std::nullopt);
    const auto got = server.received();
    ASSERT_EQ(got.size(), 2u);

    server.invoke_action(got[1].id, "default");
    ASSERT_TRUE(wait_until("the click on b", [&] { return clicked().size() == 1; }));
    EXPECT_EQ(clicked(), std::vector<std::string>{"b"});

    // Dismissed: the centre lets go of it, and a late click finds nothing.
    server.close(got[0].id);
    server.invoke_action(got[0].id, "default");
    server.invoke_action(got[1].id, "default");
    ASSERT_TRUE(wait_until("the second click on b", [&] { return clicked().size() == 2; }));
    EXPECT_EQ(clicked(), (std::vector<std::string>{"b", "b"}));
}

TEST_F(NotificationCenterTest, ASecondCentreInTheSameProcessStillHearsClicks) {
    {
        GtkNotificationCenter first;
        ASSERT_EQ(add_and_wait(first, request("first")), std::nullopt);
    }
    GtkNotificationCenter second;
    std::mutex mutex;
    std::optional<std::string> clicked;
    second.on_click([&](const std::string& identifier) {
        std::lock_guard lock(mutex);
        clicked = identifier;
    });
    ASSERT_EQ(add_and_wait(second, request("second")), std::nullopt);
    const auto got = server.received();
    ASSERT_EQ(got.size(), 2u);
    server.invoke_action(got[1].id, "default");
    ASSERT_TRUE(wait_until("the click", [&] {
        std::lock_guard lock(mutex);
        return clicked.has_value();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(*clicked, "second");
}

TEST_F(NotificationCenterTest, DestroyingTheCentreWithAddsInFlightNeitherHangsNorCrashes) {
    struct Outcome {
        std::atomic<int> completed = 0;
        std::atomic<int> dropped = 0;  // destroyed without being called
        std::atomic<int> again = 0;    // called a second time
    } outcome;
    // Held by one completion: tells, when the last copy goes, whether it ran.
    struct Mark {
        Outcome* outcome = nullptr;
        bool called = false;
        ~Mark() {
            if (!called) ++outcome->dropped;
        }
    };
    {
        GtkNotificationCenter center;
        for (int i = 0; i < 20; ++i) {
            auto mark = std::make_shared<Mark>();
            mark->outcome = &outcome;
            center.add(request("n" + std::to_string(i)), [mark](std::optional<std::string>) {
                if (mark->called) ++mark->outcome->again;
                mark->called = true;
                ++mark->outcome->completed;
            });
        }
    }
    // Once the centre is gone, each add either ran once before it ended or
    // was dropped with it: none is left pending.
    EXPECT_EQ(outcome.completed.load() + outcome.dropped.load(), 20)
        << outcome.completed.load() << " ran, " << outcome.dropped.load() << " dropped";
    EXPECT_EQ(outcome.again.load(), 0);
    EXPECT_EQ(server.received().size(), static_cast<std::size_t>(outcome.completed.load()));
}

TEST(NotificationCenterWithoutServerTest, AuthorisationAndAddsReportThatNoServerIsThere) {
    GtkNotificationCenter center;
    AuthOutcome auth;
    center.request_authorization(kAuthorizeAlert, [&](bool granted, std::optional<std::string> error) {
        auth.set({granted, std::move(error)});
    });
    ASSERT_TRUE(wait_until("the authorisation answer", [&] { return auth.arrived(); }));
    EXPECT_FALSE(auth.get().first);
    EXPECT_EQ(auth.get().second, std::optional<std::string>(gtk::kNoServer));

    EXPECT_EQ(add_and_wait(center, request("x")), std::optional<std::string>(gtk::kNoServer));
    // An add without a completion is fine too.
    center.add(request("y"), nullptr);
}

TEST(NotificationCenterWithoutServerTest, AServerArrivingLaterIsReached) {
    GtkNotificationCenter center;
    EXPECT_EQ(add_and_wait(center, request("early")), std::optional<std::string>(gtk::kNoServer));
    FakeNotificationServer server;
    ASSERT_TRUE(server.start()) << server.error();
    EXPECT_EQ(add_and_wait(center, request("late")), std::nullopt);
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].hints.at(gtk::kIdentifierHint), "'late'");
}

TEST(NotificationCenterDelegateTest, TheDelegateIsKeptAsSet) {
    struct Delegate final : NotificationCenterDelegate {
        unsigned will_present(const NotificationRequest&) override { return kPresentBanner; }
    } delegate;
    GtkNotificationCenter center;
    EXPECT_EQ(center.delegate(), nullptr);
    center.set_delegate(&delegate);
    EXPECT_EQ(center.delegate(), &delegate);
}

}  // namespace
