// The widgets' links end to end: a section link that is not of the program's
// scheme never reaches the stored snapshot through plumeboard-desktop, so no
// widget that plumeboard-widgets draws links to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "macwidget/Sources/widget_process.hpp"

namespace pb::macwidget {
namespace {

using testing::kDesktop;
using testing::kWidgets;
using testing::runProgram;
using testing::storeThroughDesktop;
using testing::TempHome;

// Stores one good snapshot, then sends variants that each carry one unacceptable link and checks
// that every one is refused with an error naming its section. After that it renders the three
// widget kinds and gathers the links from their dumps. The order matters: the good snapshot has to
// be in place before the refused calls, because the final checks look for its links to show that
// none of those calls replaced it. All steps share one home, which carries the state between the
// two programs.
const std::string kSeoul = "env TZ=Asia/Seoul ";
constexpr const char* kTen = "1790038800";  // 2026-09-22 10:00 in Seoul

// A day with the three sections that carry a link of their own.
std::string snapshot(const std::string& dashboard, const std::string& calendar, const std::string& note) {
    // The three section links are the parts that vary, while the top-level deepLink stays valid,
    // so a refusal points to a section. The links are passed as plain text; string_literal adds
    // the quotes and any escaping.
    return R"({"version":1,"dayKey":"2026-09-22","timezone":"Asia/Seoul","generatedAtMs":1790035200000,)"
           R"("locale":"en","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22",)"
           R"("dashboard":{"total":2,"completed":1,"deepLink":)" +
           json::string_literal(dashboard) +
           R"(},"calendar":{"monthKey":"2026-09","firstWeekday":2,"daysInMonth":30,"days":[)"
           R"({"day":"2026-09-22","open":1,"done":0}],"deepLink":)" +
           json::string_literal(calendar) +
           R"(},"todayNote":{"noteId":"note-today","title":"Today","total":1,"done":0,"deepLink":)" +
           json::string_literal(note) + R"(,"items":[{"taskId":"t1","title":"Write"}]}})";
}

// Every link a render dump holds: the widget's URL and its rows' links.
void collectLinks(const json::Element& node, std::vector<std::string>& out) {
    std::string_view kind, url;
    // A get call returns an error code that is false on success, so the negation reads as "was
    // found". A node lacking a kind or url is passed over without failing.
    if (!node["kind"].get(kind) && (kind == "widgetURL" || kind == "Link") &&
        !node["attributes"]["url"].get(url))
        out.emplace_back(url);
    json::Array children;
    // A node without children ends the recursion. Links come out parent first, and they are copied
    // into strings, so they do not depend on the parsed document afterwards.
    if (!node["children"].get(children))
        for (auto child : children) collectLinks(child, out);
}

TEST(WidgetLinksProcess, ASectionLinkOfAnotherSchemeNeverBecomesAWidgetLink) {
    TempHome home;
    const std::string dashboard = "plumeboard://dashboard?from=widget";
    const std::string calendar = "plumeboard://calendar?view=calendar&day=2026-09-22";
    const std::string note = "plumeboard://note?id=note-today";
    // A fatal assertion inside a helper returns from that helper alone. The macro stops this test
    // as well, since the checks below mean nothing without the first snapshot.
    ASSERT_NO_FATAL_FAILURE(storeThroughDesktop(home.root, {snapshot(dashboard, calendar, note)}, kSeoul));

    // The last two are near misses: one differs from the accepted prefix by its capital letter,
    // the other has a single slash.
    const std::vector<std::string> hostile = {
        "file:///etc/passwd",
        "http://example.org/x",
        "ssh://attacker@example.org",
        "mailto:x@example.org",
        "javascript:alert(1)",
        "--foo",
        "-x",
        "Plumeboard://x",
        "plumeboard:/note",
    };
    struct Attempt {
        std::string snapshot;
        std::string error;
    };
    std::vector<Attempt> attempts;
    // Nine links in three sections give 27 attempts. Just one section is altered at a time, so the
    // expected message can name it exactly.
    for (const auto& link : hostile) {
        attempts.push_back({snapshot(link, calendar, note),
                            "snapshot.dashboard.deepLink must be a bounded plumeboard:// URL"});
        attempts.push_back({snapshot(dashboard, link, note),
                            "snapshot.calendar.deepLink must be a bounded plumeboard:// URL"});
        attempts.push_back({snapshot(dashboard, calendar, link),
                            "snapshot.todayNote.deepLink must be a bounded plumeboard:// URL"});
    }
    std::string input;
    // Each attempt adds two lines, the call and a wait. Ids start at 1, so attempts[0] is answered
    // under id 1 and the last under id 27.
    for (std::size_t i = 0; i < attempts.size(); ++i)
        input += R"({"id":)" + std::to_string(i + 1) +
                 R"(,"call":"widget_set_snapshot","args":{"snapshot":)" + attempts[i].snapshot + "}}\n" +
                 R"({"wait":1})" + "\n";
    const auto stored = runProgram(home.root, kSeoul + kDesktop + " --headless", input);
    // A refused call is an answer and not a program failure, so the exit code stays 0 even though
    // all the calls are turned down.
    ASSERT_EQ(stored.code, 0) << stored.err;
    // Id and message are matched together, so an error given for one attempt cannot stand in for
    // another.
    for (std::size_t i = 0; i < attempts.size(); ++i)
        EXPECT_NE(stored.out.find(R"({"id":)" + std::to_string(i + 1) + R"(,"err":)" +
                                  json::string_literal(attempts[i].error) + "}"),
                  std::string::npos)
            << attempts[i].snapshot << "\n"
            << stored.out;

    // Three kinds in two families make six renders; the trace names the pair in any failure
    // message.
    for (const char* kind : {"dashboard", "calendar", "todaynote"}) {
        for (const char* family : {"small", "medium"}) {
            SCOPED_TRACE(std::string(kind) + " " + family);
            const auto png = home.root / (std::string(kind) + "-" + family + ".png");
            const auto dump = home.root / (std::string(kind) + "-" + family + ".json");
            const auto r = runProgram(home.root, kSeoul + kWidgets + " render --kind " + kind + " --family " +
                                                     family + " --now " + kTen + " --out '" + png.string() +
                                                     "' --dump '" + dump.string() + "'");
            ASSERT_EQ(r.code, 0) << r.err;
            auto tree = files::read_file(dump);
            ASSERT_TRUE(tree.ok());
            auto doc = json::Document::parse(*tree);
            ASSERT_TRUE(doc.ok());
            std::vector<std::string> links;
            collectLinks(doc->root(), links);
            // Without this check an empty list would let the loop below pass without testing
            // anything.
            ASSERT_FALSE(links.empty());
            for (const auto& link : links) EXPECT_TRUE(link.starts_with("plumeboard://")) << link;
            // The section's own link stayed the one stored first.
            const std::string& own = std::string(kind) == "dashboard"  ? dashboard
                                     : std::string(kind) == "calendar" ? calendar
                                                                       : note;
            // The comparison is for the full link, as a correct prefix alone would not show that
            // the stored value survived.
            EXPECT_NE(std::find(links.begin(), links.end(), own), links.end());
        }
    }
}

}  // namespace
}  // namespace pb::macwidget
