/*
 * Tests the C calls that post a notification and ask for permission, using a headless notification
 * centre. Posting takes effect within the call, so posted requests are read straight afterwards,
 * while the headless centre's permission answers come on another thread and go into a shared
 * record guarded by a mutex. The fixture clears that record, installs its own centre and waits for
 * outstanding answers before the centre goes away. The last tests install no centre, or one that
 * throws, and expect the answer "error".
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include "macnative/notify/notify_delegate.hpp"
#include "macnative/notify/pb_mac_notify.h"
#include "platform/system/headless/headless_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using pb::system::HeadlessNotificationCenter;

// What the C callback received; the callback cannot capture.
struct Answers {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
} g_answers;

void record_answer(const char* text) {
    // The text and the thread id are added under one lock, so a waiter that sees a new text also
    // finds its thread.
    std::lock_guard lock(g_answers.mutex);
    g_answers.texts.emplace_back(text);
    g_answers.threads.push_back(std::this_thread::get_id());
    g_answers.cv.notify_all();
}

// Waits for n answers in total since the record was last cleared, not for n new ones. Answers that
// came before the wait count too, and after ten seconds it returns false, so a lost answer fails
// the test instead of hanging it.
bool wait_answers(std::size_t n) {
    std::unique_lock lock(g_answers.mutex);
    return g_answers.cv.wait_for(lock, 10s, [&] { return g_answers.texts.size() >= n; });
}

class NativeNotify : public testing::Test {
protected:
    void SetUp() override {
        std::lock_guard lock(g_answers.mutex);
        g_answers.texts.clear();
        g_answers.threads.clear();
        pb::system::install_notification_center(&center);
    }
    // The centre is a member and is destroyed soon after this, so answers still on their way from
    // other threads have to finish first.
    void TearDown() override {
        (void)pb::testing::wait_until("the outstanding answers",
                                      [&] { return center.answers_outstanding() == 0; });
    }
    HeadlessNotificationCenter center;
};

// The form of a version 4 UUID in upper case: the third group starts with 4 and the fourth with 8,
// 9, A or B.
const std::regex kUuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");

// A null title and an empty one differ: null gets the default title, while an empty string stays
// empty. The byte FF cannot occur in UTF-8, so it is replaced by U+FFFD and the rest of the title
// is kept.
TEST_F(NativeNotify, TitleBodyAndDefaults) {
    pb_mac_notify(nullptr, nullptr, nullptr);
    pb_mac_notify("", "", "");
    pb_mac_notify("제목", "본문", "pb-test");
    pb_mac_notify("bad \xFF title", "x", "pb-test");
    const auto posted = center.posted();
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].title, "Plumeboard");
    EXPECT_EQ(posted[0].body, "");
    EXPECT_EQ(posted[1].title, "");
    EXPECT_EQ(posted[2].title, "제목");
    EXPECT_EQ(posted[2].body, "본문");
    EXPECT_EQ(posted[3].title, "bad \uFFFD title");
    for (const auto& p : posted) EXPECT_TRUE(p.default_sound);
}

// A non-empty tag becomes the identifier unchanged, so posting it twice gives the same identifier
// twice. A null or empty tag gets a fresh UUID on each call.
TEST_F(NativeNotify, IdentifiersFromTagsOrFresh) {
    pb_mac_notify("a", "b", nullptr);
    pb_mac_notify("a", "b", "");
    pb_mac_notify("a", "b", "");
    pb_mac_notify("a", "b", "pb-test");
    pb_mac_notify("a", "b", "pb-test");
    const auto posted = center.posted();
    ASSERT_EQ(posted.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::regex_match(posted[static_cast<std::size_t>(i)].identifier, kUuid));
    EXPECT_NE(posted[0].identifier, posted[1].identifier);
    EXPECT_NE(posted[1].identifier, posted[2].identifier);
    EXPECT_EQ(posted[3].identifier, "pb-test");
    EXPECT_EQ(posted[4].identifier, "pb-test");
}

TEST_F(NativeNotify, PostingInstallsTheDelegateThatShowsBannersInFront) {
    EXPECT_EQ(center.delegate(), nullptr);
    pb_mac_notify("a", "b", nullptr);
    ASSERT_EQ(center.delegate(), &pb::macnative::notifyDelegate());
    // The three bits add up as 16 + 8 + 2.
    EXPECT_EQ(center.present(center.posted()[0]), 26u);  // banner | list | sound

    // Once installed on this centre, a replacement delegate is left alone.
    pb::macnative::PBNotifyDelegate other;
    center.set_delegate(&other);
    pb_mac_notify("a", "b", nullptr);
    pb_mac_notify_request_permission(&record_answer);
    EXPECT_EQ(center.delegate(), &other);
    ASSERT_TRUE(wait_answers(1));
    // The replacement delegate is a local that is gone before TearDown runs, so the centre must
    // not keep its address.
    center.set_delegate(nullptr);
}

// An error text outweighs the granted flag: the last two rows differ in the flag but both answer
// "error".
TEST_F(NativeNotify, PermissionAnswers) {
    const struct {
        bool granted;
        std::optional<std::string> error;
        const char* answer;
    } cases[] = {
        {true, std::nullopt, "granted"},
        {false, std::nullopt, "denied"},
        {true, "failure", "error"},
        {false, "failure", "error"},
    };
    std::size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        center.script_authorization(c.granted, c.error);
        pb_mac_notify_request_permission(&record_answer);
        // The record is not cleared between rows, so the awaited total grows by one each time.
        ASSERT_TRUE(wait_answers(++n));
        std::lock_guard lock(g_answers.mutex);
        EXPECT_EQ(g_answers.texts.back(), c.answer);
        EXPECT_NE(g_answers.threads.back(), std::this_thread::get_id());
    }
    const auto options = center.authorization_requests();
    ASSERT_EQ(options.size(), 4u);
    // The requested options add up as 4 + 2 + 1.
    EXPECT_EQ(options[0], 7u);  // alert | sound | badge
    EXPECT_EQ(center.delegate(), &pb::macnative::notifyDelegate());
}

TEST(NativeNotifyWithoutCentre, AnswersErrorAndPostsNothing) {
    pb::system::install_notification_center(nullptr);
    {
        // The lock ends with this block, because the callback takes the same mutex and may run on
        // this very thread.
        std::lock_guard lock(g_answers.mutex);
        g_answers.texts.clear();
    }
    pb_mac_notify("a", "b", "c");
    pb_mac_notify_request_permission(&record_answer);
    // A null callback must be accepted; it adds nothing to the record, so one answer is expected
    // from the two requests.
    pb_mac_notify_request_permission(nullptr);
    ASSERT_TRUE(wait_answers(1));
    std::lock_guard lock(g_answers.mutex);
    EXPECT_EQ(g_answers.texts, (std::vector<std::string>{"error"}));
}

// A centre that cannot take an authorisation request.
class ThrowingCenter final : public pb::system::NotificationCenter {
public:
    // Throws without calling the completion, so the answer has to come from the C call itself.
    void request_authorization(unsigned, AuthorizationCompletion) override {
        throw std::runtime_error("centre gone");
    }
    void add(pb::system::NotificationRequest, AddCompletion) override {}
    void set_delegate(pb::system::NotificationCenterDelegate* d) override { m_delegate = d; }
    pb::system::NotificationCenterDelegate* delegate() const override { return m_delegate; }

private:
    pb::system::NotificationCenterDelegate* m_delegate = nullptr;
};

TEST(NativeNotifyWithFailingCentre, AnswersErrorInsteadOfNothing) {
    ThrowingCenter center;
    pb::system::install_notification_center(&center);
    {
        // Released before the request, since the callback locks this mutex as well.
        std::lock_guard lock(g_answers.mutex);
        g_answers.texts.clear();
    }
    ::testing::internal::CaptureStderr();
    pb_mac_notify_request_permission(&record_answer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[macnative] pb_mac_notify_request_permission failed: centre gone\n");
    pb::system::install_notification_center(nullptr);
    // There is no wait here: on this path the answer must have arrived by the time the call
    // returns.
    std::lock_guard lock(g_answers.mutex);
    EXPECT_EQ(g_answers.texts, (std::vector<std::string>{"error"}));
}

}  // namespace
