/*
 * Runs the notification commands against a headless center that records what is posted and gives
 * scripted answers to permission requests. The fixture installs its own center before a test, the
 * commands post to it, and the test reads the record back. Afterwards the fixture waits for
 * answers still on their way and requires that no permission request is left registered. The cases
 * cover the byte limits, NUL removal, how a tag becomes an identifier, the permission answers and
 * the test notification, including a request that times out.
 */
#include "src/mac_notify/mac_notify.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/system/headless/headless_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "src/mac_notify/native_request_registry.hpp"
#include "support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace pb::mac_notify;
using pb::system::HeadlessNotificationCenter;

class NotifyCommands : public testing::Test {
protected:
    void SetUp() override { pb::system::install_notification_center(&center); }
    // A held answer does not arrive by itself, so the wait allows for it. The registry must be
    // empty even so, which means a request that timed out has to have been removed.
    void TearDown() override {
        // Only the held answers may still be out; the check below says what is left.
        (void)pb::testing::wait_until("the answers not held",
                                      [&] { return center.answers_outstanding() <= center.held_count(); });
        EXPECT_EQ(NotifyPermissionRegistry.pending_count(), 0u);
    }
    HeadlessNotificationCenter center;
};

// The limits are inclusive: 300 bytes for the title and 2000 for the body. They count UTF-8 bytes,
// not characters: "가" takes 3, so 100 of them make 300 and pass, while 101 make 303. A title of
// 300 bytes and a NUL counts as 301 and is refused, although 300 would remain after stripping.
TEST_F(NotifyCommands, ByteLimitsCountedBeforeNulBytesAreDropped) {
    const std::string nul(1, '\0');
    const struct {
        const char* label;
        std::string title;
        std::string body;
        bool posted;
    } cases[] = {
        {"300-byte title", std::string(300, 't'), "b", true},
        {"301-byte title", std::string(301, 't'), "b", false},
        {"100 syllables",
         [] {
             std::string s;
             for (int i = 0; i < 100; ++i) s += "가";
             return s;
         }(),
         "b", true},
        {"101 syllables",
         [] {
             std::string s;
             for (int i = 0; i < 101; ++i) s += "가";
             return s;
         }(),
         "b", false},
        {"300 bytes and a NUL", std::string(300, 't') + nul, "b", false},
        {"2000-byte body", "t", std::string(2000, 'b'), true},
        {"2001-byte body", "t", std::string(2001, 'b'), false},
        {"1999 bytes and two NULs", "t", std::string(1999, 'b') + nul + nul, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The center keeps posts from earlier cases, so the check is on growth: one more when
        // accepted, none when refused.
        const auto before = center.posted().size();
        auto answer = desktop_notify(c.title, c.body, std::nullopt);
        if (c.posted) {
            ASSERT_TRUE(answer.ok());
            EXPECT_EQ(*answer, "null");
            EXPECT_EQ(center.posted().size(), before + 1);
        } else {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error(), "too long");
            EXPECT_EQ(center.posted().size(), before);
        }
    }
}

TEST_F(NotifyCommands, NulBytesAreRemovedAndTagsPassedOn) {
    // The length is passed because a plain C string would end at the first NUL. The 8 bytes shrink
    // to the 6 of "review".
    const std::string with_nuls("re\0vi\0ew", 8);
    ASSERT_TRUE(desktop_notify(with_nuls, std::string("b\0ody", 5), std::string_view("t\0ag", 4)).ok());
    ASSERT_TRUE(desktop_notify("", "", std::string(10000, 'x')).ok());  // the tag has no limit
    ASSERT_TRUE(desktop_notify("same", "1", "daily").ok());
    ASSERT_TRUE(desktop_notify("same", "2", "daily").ok());
    ASSERT_TRUE(desktop_notify("none", "1", std::nullopt).ok());
    ASSERT_TRUE(desktop_notify("empty", "1", "").ok());
    const auto posted = center.posted();
    ASSERT_EQ(posted.size(), 6u);
    EXPECT_EQ(posted[0].title, "review");
    EXPECT_EQ(posted[0].body, "body");
    EXPECT_EQ(posted[0].identifier, "tag");
    EXPECT_EQ(posted[1].title, "");  // empty stays empty: no default title
    EXPECT_EQ(posted[1].identifier, std::string(10000, 'x'));
    // Equal tags give equal identifiers. Without a tag, or with an empty one, the two posts get
    // different identifiers.
    EXPECT_EQ(posted[2].identifier, posted[3].identifier);
    EXPECT_NE(posted[4].identifier, posted[5].identifier);
    EXPECT_EQ(posted[4].identifier.size(), 36u);
    EXPECT_EQ(strip_nul_bytes(std::string("\0\0", 2)), "");
}

TEST_F(NotifyCommands, PermissionAnswerIsAJsonString) {
    const struct {
        bool granted;
        std::optional<std::string> error;
        const char* answer;
    } cases[] = {
        {true, std::nullopt, "\"granted\""},
        {false, std::nullopt, "\"denied\""},
        {false, "request failed", "\"error\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Scripted before the command runs, since the command asks the center for its answer. An
        // error takes precedence over the plain refusal that comes with it.
        center.script_authorization(c.granted, c.error);
        auto answer = desktop_notify_permission();
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(*answer, c.answer);
    }
}

TEST_F(NotifyCommands, TestNotificationIsPostedWhateverThePermission) {
    center.script_authorization(false);
    send_test_notification();

    // A permission request that never ends times out, and the test
    // notification is posted all the same.
    pb::async::ManualWaitClock clock;
    // From here on a request gets no answer, so the command can end only through its timer. It
    // runs on a second thread because it blocks until then.
    center.hold_authorization();
    auto timed_out = std::async(std::launch::async, [&] { send_test_notification(clock); });
    (void)pb::testing::wait_until("the permission request's timer", [&] { return clock.waiters() > 0; });
    // Moved only once the command is waiting on the clock, so that the jump of 120 seconds falls
    // within its wait. The 10 seconds below are real time and merely bound a hang.
    clock.advance(120.0);
    ASSERT_EQ(timed_out.wait_for(10s), std::future_status::ready);

    const auto posted = center.posted();
    // One post from the denied request and one from the request that timed out.
    ASSERT_EQ(posted.size(), 2u);
    for (const auto& p : posted) {
        EXPECT_EQ(p.title, "Plumeboard");
        EXPECT_EQ(p.body, "알림이 잘 도착했어요. 이제 검토 요청과 아침 요약도 여기로 옵니다.");
        EXPECT_EQ(p.identifier, "pb-test");
    }
}

}  // namespace
