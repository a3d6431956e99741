// The today-note adapter and timeline provider against a stored snapshot:
// content case, staleness, language, items and links, the one-entry
// timeline's reload date and the render receipt.

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"
#include "liveactivity/Widget/provider_fixture.hpp"
#include "macwidget/Sources/temp_home.hpp"

namespace pb::liveactivity {
namespace {

using macwidget::testing::TempHome;
using Content = TodayNoteWidgetContent;

// 2026-09-22 10:00 and 23:45 in Seoul; the snapshot was made at 09:00.
constexpr double kTen = 1790038800.0;
// Fifteen minutes before kMidnight, so a reload half an hour ahead would land in the next day. The
// reload tests use this to show the cap at midnight.
constexpr double kQuarterToMidnight = 1790088300.0;
constexpr double kMidnight = 1790089200.0;
// This one is in milliseconds, as the snapshot stores it, while the times above are in seconds. It
// lies 3600 seconds before kTen.
constexpr long long kGeneratedMs = 1790035200000;
// The device language differs from the "ko" that snapshots carry by default, so a test can tell
// whether the content follows the stored tag or the device.
const foundation::DeviceLocale kEnglish{{"en-US"}, "en-US"};
const foundation::DeviceLocale kKorean{{"ko-KR"}, "ko-KR"};

// The first piece needs its own delimiter, because the title ends in a bracket followed by a
// quote, which would close a plain raw string there.
const std::string kSampleNote = R"j({"noteId":"note-today","title":"2026-09-22 (화)","total":5,"done":1,)j"
                                R"("deepLink":"plumeboard://note?id=note-today","items":[)"
                                R"({"taskId":"t1","title":"세포 배양 배지 교체","done":true},)"
                                R"({"taskId":"t2","title":"PCR 결과 정리","inProgress":true},)"
                                R"({"taskId":"t3","title":"랩 미팅 자료 마무리"},)"
                                R"({"taskId":"t4","title":"시약 주문서 제출"},)"
                                R"({"taskId":"t5","title":"논문 초록 수정"}]})";

// The defaults describe a fresh, valid snapshot with a note, so a case names only what it changes.
// Designated initializers must follow the order of the fields, so moving a field can break the
// cases below.
struct SnapshotText {
    int version = 1;
    long long generatedAtMs = kGeneratedMs;
    std::string dayKey = "2026-09-22";
    std::string locale = "ko";
    // This is JSON text and not a string value. Without a value the key is left out altogether,
    // which is how a snapshot without a note is made.
    std::optional<std::string> todayNote = kSampleNote;

    std::string json() const {
        // The strings are pasted in without escaping, so the day key and locale must hold no
        // quotes or backslashes.
        std::string s = R"({"version":)" + std::to_string(version) + R"(,"generatedAtMs":)" +
                        std::to_string(generatedAtMs) + R"(,"dayKey":")" + dayKey +
                        R"(","timezone":"Asia/Seoul","locale":")" + locale +
                        R"(","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=)" + dayKey +
                        "\"";
        if (todayNote) s += R"(,"todayNote":)" + *todayNote;
        return s + "}";
    }
    PlumeboardWidgetSnapshot decoded() const {
        auto snapshot = PlumeboardWidgetSnapshot::fromJSON(json());
        // A typing mistake in a test's JSON stops that test with the text in the message, instead
        // of reaching the checks as an empty optional.
        if (!snapshot) throw std::runtime_error("snapshot does not decode: " + json());
        return *snapshot;
    }
};

std::string url(const std::optional<WidgetURL>& u) {
    // The marker keeps an absent link apart from an empty one and makes the failure text readable.
    return u ? u->absoluteString : "<none>";
}

TEST(TodayNoteAdapter, SampleNoteBecomesTheSummary) {
    // Whether the snapshot's day is today depends on the device's time zone, so it is fixed to the
    // one the times were chosen for. The setting is shared by the process and is cleared at the
    // end.
    foundation::install_device_time_zone("Asia/Seoul");
    auto content = TodayNoteSnapshotAdapter::content(SnapshotText{}.decoded(), kTen);
    ASSERT_EQ(content.caseName(), "summary");
    const auto& s = *content.noteSummary();
    EXPECT_EQ(s.locale, TimetableLocale::ko);
    EXPECT_EQ(s.noteId, "note-today");
    EXPECT_EQ(s.title, "2026-09-22 (화)");
    EXPECT_EQ(s.total, 5);
    EXPECT_EQ(s.done, 1);
    EXPECT_FALSE(s.stale);
    EXPECT_EQ(s.dayKey, "2026-09-22");
    EXPECT_EQ(url(s.deepLink), "plumeboard://note?id=note-today");
    // The stored note reads exactly like the gallery sample.
    EXPECT_EQ(s, TodayNoteSampleData::summary(TimetableLocale::ko, false));
    foundation::install_device_time_zone(std::nullopt);
}

// Item 3 is stored as both done and in progress and must come out as done only, while item 4 stays
// in progress. All 21 items are kept, since the row limits belong to the views and not to the
// adapter.
TEST(TodayNoteAdapter, ItemsLinksAndCounts) {
    std::string items;
    for (int i = 0; i < 20; ++i) {
        if (i) items += ",";
        items += R"({"taskId":"k)" + std::to_string(i) + R"(","title":"T)" + std::to_string(i) + "\"" +
                 (i == 3 ? R"(,"done":true,"inProgress":true)" : "") +
                 (i == 4 ? R"(,"inProgress":true)" : "") + "}";
    }
    // An item with an empty id is still kept, and its link simply ends in "task=".
    items += R"(,{"taskId":"","title":"no id"})";
    SnapshotText text;
    // Counts that disagree with the items are kept; an empty note link
    // falls back to the note id's link.
    text.todayNote =
        R"({"noteId":"n 1&x","title":"T","total":7,"done":30,"deepLink":"","items":[)" + items + "]}";
    auto content = TodayNoteSnapshotAdapter::content(text.decoded(), kTen);
    const auto& s = *content.noteSummary();
    // 30 done of 7 passes through unchanged. The views have to cope with such counts, as the
    // adapter does not correct them.
    EXPECT_EQ(s.total, 7);
    EXPECT_EQ(s.done, 30);
    ASSERT_EQ(s.items.size(), 21u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(s.items[i].taskId, "k" + std::to_string(i));
        EXPECT_EQ(s.items[i].done, i == 3);
        EXPECT_EQ(s.items[i].inProgress, i == 4) << i;
        // The space and the ampersand of the note id are percent-encoded as %20 and %26. A bare
        // ampersand would end the note parameter early and start another one.
        EXPECT_EQ(url(s.items[i].link), "plumeboard://task?note=n%201%26x&task=k" + std::to_string(i));
    }
    EXPECT_EQ(url(s.items[20].link), "plumeboard://task?note=n%201%26x&task=");
    EXPECT_EQ(url(s.deepLink), "plumeboard://note?id=n%201%26x");
    EXPECT_EQ(url(content.widgetURL()), "plumeboard://note?id=n%201%26x");

    // A link that cannot be used falls back like an empty one. The note also leaves out its title
    // and counts, and it still decodes.
    text.todayNote = R"({"noteId":"n1","deepLink":"not a link","items":[]})";
    EXPECT_EQ(url(TodayNoteSnapshotAdapter::content(text.decoded(), kTen).noteSummary()->deepLink),
              "plumeboard://note?id=n1");
}

TEST(TodayNoteAdapter, StalenessAndLanguage) {
    foundation::install_device_time_zone("Asia/Seoul");
    // A snapshot is stale when it is more than 36 hours old or when its day is not today, whether
    // earlier or later. The age limit is 129600 seconds: exactly that is fresh, one millisecond
    // more is stale. The language tag is matched without regard to case or region, so "EN-us"
    // gives English, while an empty tag and "fr" give Korean.
    struct Case {
        const char* name;
        long long generatedAtMs;
        std::string dayKey;
        std::string locale;
        bool withNote;
        bool stale;
        TimetableLocale language;
    } cases[] = {
        {"fresh", kGeneratedMs, "2026-09-22", "ko", true, false, TimetableLocale::ko},
        {"exactly 36 hours", (1790038800LL - 129600) * 1000, "2026-09-22", "EN-us", true, false,
         TimetableLocale::en},
        {"one millisecond older", (1790038800LL - 129600) * 1000 - 1, "2026-09-22", "en", true, true,
         TimetableLocale::en},
        {"yesterday's day", kGeneratedMs, "2026-09-21", "", true, true, TimetableLocale::ko},
        {"tomorrow's day, no note", kGeneratedMs, "2026-09-23", "fr", false, true, TimetableLocale::ko},
        {"old, no note", (1790038800LL - 200000) * 1000, "2026-09-22", "en-GB", false, true,
         TimetableLocale::en},
        {"fresh, no note", kGeneratedMs, "2026-09-22", "ko", false, false, TimetableLocale::ko},
    };
    for (const auto& c : cases) {
        // A fresh text for each case, so a note removed by one case is present again in the next.
        SnapshotText text;
        text.generatedAtMs = c.generatedAtMs;
        text.dayKey = c.dayKey;
        text.locale = c.locale;
        if (!c.withNote) text.todayNote.reset();
        auto content = TodayNoteSnapshotAdapter::content(text.decoded(), kTen);
        if (c.withNote) {
            // Fatal on purpose, because the summary read below exists only in this case.
            ASSERT_EQ(content.caseName(), "summary") << c.name;
            EXPECT_EQ(content.noteSummary()->stale, c.stale) << c.name;
            EXPECT_EQ(content.noteSummary()->locale, c.language) << c.name;
        } else {
            // Comparing the whole content checks the language, the stale flag and the day at once.
            // The day is the stored one, even when it is not today.
            EXPECT_EQ(content, Content::noNote(c.language, c.dayKey, c.stale)) << c.name;
        }
    }
    foundation::install_device_time_zone(std::nullopt);
}

using testing::readReceipt;
using testing::storeSnapshot;
using testing::timelineOf;

std::string receiptText(double now, bool loaded) {
    // The receipt holds whole milliseconds. The cast to an integer keeps a fraction or an exponent
    // out of the text, which is compared character by character.
    return R"({"kind":"app.plumeboard.desktop.widget.todaynote","at":)" +
           std::to_string(static_cast<long long>(now * 1000)) + R"(,"loaded":)" +
           (loaded ? "true" : "false") + "}";
}

// With a note or a missing note the reload comes after half an hour or at the next midnight,
// whichever is first: from 23:45 the half hour would end at 00:15, so midnight wins. The needs-app
// state reloads after 900 seconds. The receipt's loaded flag says that a snapshot was read, so it
// is true even for a version that cannot be shown.
TEST(TodayNoteProvider, OneEntryItsReloadDateAndTheReceipt) {
    struct Case {
        const char* name;
        std::string zone;
        double now;
        std::optional<SnapshotText> snapshot;
        Content content;
        double reload;
        const char* widgetURL;
        bool loaded;
    } cases[] = {
        {"no snapshot", "Asia/Seoul", kTen, std::nullopt, Content::needsApp(TimetableLocale::en), kTen + 900,
         "plumeboard://calendar?view=calendar", false},
        // Another version never shows the missing view, even with a note,
        // and its language is the stored tag.
        {"another version with a note", "Asia/Seoul", kTen, SnapshotText{.version = 2, .locale = "ko"},
         Content::needsApp(TimetableLocale::ko), kTen + 900, "plumeboard://calendar?view=calendar", true},
        {"no note at ten", "Asia/Seoul", kTen, SnapshotText{.todayNote = std::nullopt},
         Content::noNote(TimetableLocale::ko, "2026-09-22", false), kTen + 1800,
         "plumeboard://calendar?view=calendar&day=2026-09-22", true},
        {"no note at a quarter to midnight", "Asia/Seoul", kQuarterToMidnight,
         SnapshotText{.todayNote = std::nullopt}, Content::noNote(TimetableLocale::ko, "2026-09-22", false),
         kMidnight, "plumeboard://calendar?view=calendar&day=2026-09-22", true},
        // The needs-app reload is not capped by midnight.
        {"needs the app at a quarter to midnight", "Asia/Seoul", kQuarterToMidnight,
         SnapshotText{.version = 3, .locale = "en"}, Content::needsApp(TimetableLocale::en),
         kQuarterToMidnight + 900, "plumeboard://calendar?view=calendar", true},
        {"summary at ten", "Asia/Seoul", kTen, SnapshotText{},
         Content::summary(TodayNoteSampleData::summary(TimetableLocale::ko, false)), kTen + 1800,
         "plumeboard://note?id=note-today", true},
        // The next midnight (100000000000800) lies beyond what the calendar
        // forms; now + 86400 stands in for it, so the half hour wins.
        {"calendar bound", "Pacific/Kiritimati", 99999999999500.0, SnapshotText{.todayNote = std::nullopt},
         Content::noNote(TimetableLocale::ko, "2026-09-22", true), 100000000001300.0,
         "plumeboard://calendar?view=calendar&day=2026-09-22", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case, so that no snapshot or receipt is carried over from the one
        // before.
        TempHome home;
        // The clock, language and zone must be in place before the provider is asked, since it
        // takes its dates and staleness from them. The snapshot is stored in the home set up here.
        home.install(c.now, kEnglish, c.zone);
        if (c.snapshot) storeSnapshot(home, c.snapshot->json());
        TodayNoteTimelineProvider provider;
        auto timeline = timelineOf(provider);
        // Fatal, because the first entry is read right below.
        ASSERT_EQ(timeline.entries.size(), 1u);
        const auto& entry = timeline.entries[0];
        EXPECT_EQ(entry.date, c.now);
        EXPECT_FALSE(entry.redacted);
        EXPECT_EQ(entry.content, c.content);
        EXPECT_EQ(entry.contentCase(), c.content.caseName());
        EXPECT_EQ(url(entry.content.widgetURL()), c.widgetURL);
        // Equality covers the kind of policy as well as the date, so a reload at the right time
        // under another policy fails.
        EXPECT_EQ(timeline.policy, widgetkit::TimelineReloadPolicy::after(c.reload));
        EXPECT_EQ(readReceipt(home, liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID),
                  receiptText(c.now, c.loaded));
        // The same receipt is expected under both app group ids, so writing it to only one of them
        // fails.
        EXPECT_EQ(readReceipt(home, app_identity::app_group_id), receiptText(c.now, c.loaded));
    }
}

TEST(TodayNoteProvider, PlaceholderAndGallery) {
    TempHome home;
    // The device is Korean and the stored tag English, so English samples below can only come from
    // the snapshot.
    home.install(kTen, kKorean);
    // The stored tag decides the sample's language; the gallery shows the
    // sample whatever is stored.
    storeSnapshot(home, SnapshotText{.locale = "en", .todayNote = std::nullopt}.json());
    TodayNoteTimelineProvider provider;
    auto placeholder = provider.placeholder({});
    EXPECT_TRUE(placeholder.redacted);
    EXPECT_EQ(placeholder.date, kTen);
    EXPECT_EQ(placeholder.content, Content::sample(TodayNoteSampleData::summary(TimetableLocale::en, false)));

    // The answers arrive through callbacks and are collected in order. The size check shows that
    // each request answered exactly once, before the call returned.
    std::vector<TodayNoteWidgetEntry> answers;
    widgetkit::TimelineProviderContext gallery;
    gallery.isPreview = true;
    provider.getSnapshot(gallery, [&](TodayNoteWidgetEntry e) { answers.push_back(e); });
    provider.getSnapshot({}, [&](TodayNoteWidgetEntry e) { answers.push_back(e); });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0].redacted);
    // The stored snapshot has no note, so this shows that a preview does not depend on what is
    // stored.
    EXPECT_EQ(answers[0].content, Content::sample(TodayNoteSampleData::summary(TimetableLocale::en, false)));
    EXPECT_FALSE(answers[1].redacted);
    // The same request outside a preview shows the real state, here a missing note.
    EXPECT_EQ(answers[1].content, Content::noNote(TimetableLocale::en, "2026-09-22", false));
    // Only the timeline request leaves a receipt.
    EXPECT_FALSE(readReceipt(home, liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID));
}

}  // namespace
}  // namespace pb::liveactivity
