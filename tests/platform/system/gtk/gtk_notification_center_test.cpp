#include "platform/system/gtk/gtk_notification_center.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/fake_dbus/fake_dbus.hpp"
#include "support/wait.hpp"

namespace {

using namespace pb::system;
using pb::system::gtk::GtkNotificationCenter;
using pb::testing::FakeNotificationServer;
using pb::testing::ReceivedNotification;
using pb::testing::Wait;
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
    // was dropped with it: none is left pending. Every completed one reached
    // the server; one whose answer the centre no longer waited for may have.
    EXPECT_EQ(outcome.completed.load() + outcome.dropped.load(), 20)
        << outcome.completed.load() << " ran, " << outcome.dropped.load() << " dropped";
    EXPECT_EQ(outcome.again.load(), 0);
    EXPECT_GE(server.received().size(), static_cast<std::size_t>(outcome.completed.load()));
    EXPECT_LE(server.received().size(), 20u);
}

TEST(NotificationCenterWithoutServerTest, AuthorisationFailsAndAnAddNoServerTakesIsDroppedInTime) {
    GtkNotificationCenter center("Plumeboard", 0.2);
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
    // Dropped, both: a server arriving later gets only what is posted then.
    AddOutcome dropped;
    center.add(request("z"), [&](std::optional<std::string> error) { dropped.set(std::move(error)); });
    ASSERT_TRUE(wait_until("z dropped", [&] { return dropped.arrived(); }));
    FakeNotificationServer server;
    ASSERT_TRUE(server.start()) << server.error();
    // Sent as it is posted (its answer may come after so short a keep).
    center.add(request("late"), nullptr);
    ASSERT_TRUE(wait_until("late received", [&] { return !server.received().empty(); }));
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].hints.at(gtk::kIdentifierHint), "'late'");
}

// The identifiers the server received, in order (each hint printed as a
// GVariant string, between single quotes).
std::vector<std::string> identifiers(const std::vector<ReceivedNotification>& got) {
    std::vector<std::string> ids;
    for (const auto& n : got) {
        const std::string& hint = n.hints.at(gtk::kIdentifierHint);
        ids.push_back(hint.size() >= 2 ? hint.substr(1, hint.size() - 2) : hint);
    }
    return ids;
}

// Posts whose completions are kept, to wait for all of them.
struct Posts {
    GtkNotificationCenter& center;
    std::vector<std::unique_ptr<AddOutcome>> outcomes;

    void add(const std::string& id, const std::string& title = "검토 요청") {
        outcomes.push_back(std::make_unique<AddOutcome>());
        AddOutcome* out = outcomes.back().get();
        center.add(request(id, title),
                   [out](std::optional<std::string> error) { out->set(std::move(error)); });
    }
    // Waits for every completion; true when each said the server took it.
    bool all_taken() {
        const bool arrived = wait_until("all completions", [&] {
            for (auto& o : outcomes)
                if (!o->arrived()) return false;
            return true;
        });
        if (!arrived) return false;
        for (auto& o : outcomes)
            if (o->get() != std::nullopt) return false;
        return true;
    }
};

TEST(NotificationCenterWithoutServerTest, WhatIsPostedBeforeAServerArrivesReachesItInOrderAndATagOnce) {
    GtkNotificationCenter center;
    Posts posts{center, {}};
    posts.add("early", "1");
    posts.add("tag", "첫째");
    posts.add("middle", "2");
    // Replaces the waiting "tag": the server sees the latest only, once.
    posts.add("tag", "둘째");
    FakeNotificationServer server;
    ASSERT_TRUE(server.start()) << server.error();
    posts.add("late", "3");
    EXPECT_TRUE(posts.all_taken());
    const auto got = server.received();
    EXPECT_EQ(identifiers(got), (std::vector<std::string>{"early", "middle", "tag", "late"}));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].summary, "둘째");
}

// Clicks routed back by the centre, for the tests below.
struct Clicks {
    std::mutex mutex;
    std::vector<std::string> ids;
    void listen(GtkNotificationCenter& center) {
        center.on_click([this](const std::string& id) {
            std::lock_guard lock(mutex);
            ids.push_back(id);
        });
    }
    std::vector<std::string> get() {
        std::lock_guard lock(mutex);
        return ids;
    }
};

TEST(NotificationServerChangeTest, PostsHeldByAStalledServerThatIsKilledReachTheNextOnceEachInOrder) {
    GtkNotificationCenter center;
    Clicks clicks;
    clicks.listen(center);
    Posts posts{center, {}};
    auto stalled = std::make_unique<FakeNotificationServer>();
    ASSERT_TRUE(stalled->start()) << stalled->error();
    stalled->hold_answers();
    posts.add("A");
    posts.add("A2");
    posts.add("A3");
    // Each went out while the one before waited for its answer.
    ASSERT_TRUE(
        wait_until("the stalled server got all three", [&] { return stalled->received().size() == 3; }));
    EXPECT_FALSE(posts.outcomes[0]->arrived());
    stalled.reset();  // killed, holding its answers
    posts.add("B");
    FakeNotificationServer next;
    ASSERT_TRUE(next.start()) << next.error();
    posts.add("C");
    posts.add("D");
    EXPECT_TRUE(posts.all_taken());
    const auto got = next.received();
    EXPECT_EQ(identifiers(got), (std::vector<std::string>{"A", "A2", "A3", "B", "C", "D"}));
    ASSERT_EQ(got.size(), 6u);
    // The new server's ids answer the clicks.
    next.invoke_action(got[3].id, "default");
    ASSERT_TRUE(wait_until("the click on B", [&] { return clicks.get().size() == 1; }));
    EXPECT_EQ(clicks.get(), std::vector<std::string>{"B"});
}

TEST(NotificationServerChangeTest, AServerThatReplacesAnotherIsReadAgainForHowItTakesAClick) {
    GtkNotificationCenter center;
    Clicks clicks;
    clicks.listen(center);
    auto first = std::make_unique<FakeNotificationServer>("fake");
    ASSERT_TRUE(first->start()) << first->error();
    ASSERT_EQ(add_and_wait(center, request("on-first")), std::nullopt);
    // A dismissal on a server that invokes the default action is no click.
    first->close(first->received()[0].id, 2);
    first.reset();

    FakeNotificationServer xfce("Xfce Notify Daemon");
    ASSERT_TRUE(xfce.start()) << xfce.error();
    ASSERT_EQ(add_and_wait(center, request("on-xfce")), std::nullopt);
    ASSERT_EQ(xfce.received().size(), 1u);
    // There, a click on the body is the notification's dismissal by the user.
    // Signals come in order from one sender: by the time the second one is
    // in, the first one was handled.
    xfce.close(xfce.received()[0].id, 2);
    ASSERT_TRUE(wait_until("the dismissal as a click", [&] { return clicks.get().size() == 1; }));
    EXPECT_EQ(clicks.get(), std::vector<std::string>{"on-xfce"});
}

TEST_F(NotificationCenterTest, OnlyTheLatestNotificationsShownAreRememberedForClicksAndTags) {
    GtkNotificationCenter center;
    Clicks clicks;
    clicks.listen(center);
    ASSERT_EQ(add_and_wait(center, request("tag", "첫째")), std::nullopt);
    for (std::size_t i = 0; i < gtk::kShownRemembered; ++i)
        center.add(request("n" + std::to_string(i)), nullptr);
    AddOutcome last;
    center.add(request("last"), [&](std::optional<std::string> error) { last.set(std::move(error)); });
    // A few hundred posts: slow where every allocation's stack is unwound.
    ASSERT_TRUE(
        Wait("the last one taken").within(std::chrono::seconds(90)).until([&] { return last.arrived(); }));
    ASSERT_EQ(last.get(), std::nullopt);
    const auto got = server.received();
    ASSERT_EQ(got.size(), gtk::kShownRemembered + 2);

    // The oldest is forgotten: its click reaches nobody, and its tag shows anew.
    server.invoke_action(got[1].id, "default");
    server.invoke_action(got[2].id, "default");
    ASSERT_TRUE(wait_until("the click on n1", [&] { return clicks.get().size() == 1; }));
    EXPECT_EQ(clicks.get(), std::vector<std::string>{"n1"});
    ASSERT_EQ(add_and_wait(center, request("tag", "둘째")), std::nullopt);
    EXPECT_EQ(server.received().back().replaces_id, 0u);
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
