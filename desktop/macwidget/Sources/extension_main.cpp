/*
 * Answers the snapshot command itself and passes every other command line, with the bundle's
 * configurations, to the host callback. The report is one JSON line on the output stream with exit
 * code 0; bad arguments put a message on the error stream and return 2. A separate check tells
 * whether there is any widget data, going from plain file lookups to a full load.
 */
#include "macwidget/Sources/extension_main.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "core/json/writer.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "macwidget/Sources/PlumeboardMacWidgetBundle.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/widgetkit/host_settings.hpp"

namespace pb::macwidget {

using liveactivity::PlumeboardWidgetSnapshot;

std::string snapshotReport(double now) {
    json::Writer w;
    w.begin_object().key("snapshot");
    auto loaded = PlumeboardWidgetSnapshot::loadWithSource();
    if (!loaded) {
        w.null().end_object();
        return std::move(w).take();
    }
    const auto& s = loaded->snapshot;
    bool aged = s.isStale(now);
    bool forDay = s.isForDay(now);
    w.begin_object();
    w.key("source").string(loaded->source);
    w.key("version").integer(s.version);
    w.key("generatedAtMs").integer(s.generatedAtMs);
    w.key("dayKey").string(s.dayKey);
    w.key("isStale").boolean(aged);
    w.key("isForDay").boolean(forDay);
    // Either reason is enough: with isStale false and isForDay false, stale is still true.
    w.key("stale").boolean(aged || !forDay);
    w.end_object();
    w.end_object();
    return std::move(w).take();
}

bool userHasWidgetData() {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as absent and
    // the search goes on.
    for (const auto& file : PlumeboardWidgetSnapshot::containerFileURLs())
        if (std::filesystem::exists(file, ec)) return true;
    if (PlumeboardWidgetSnapshot::loadWithSource()) return true;
    auto layout = foundation::storage_layout_from_environment(foundation::process_environment());
    return layout.ok() && std::filesystem::exists(widgetkit::host_settings_file(layout->widgetkit_dir()), ec);
}

int extensionMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const WidgetHostRun& host) {
    if (!args.empty() && args[0] == "snapshot") {
        double now = liveactivity::currentDate();
        if (args.size() == 3 && args[1] == "--now") {
            // strtod sets errno on a range error but never clears it, so an old ERANGE would
            // reject a good number.
            errno = 0;
            char* end = nullptr;
            now = std::strtod(args[2].c_str(), &end);
            // The end pointer must reach the last character, so "12x" fails. An empty text would
            // pass that test and needs its own; "inf" and "nan" parse fully and are caught by
            // isfinite.
            if (args[2].empty() || end != args[2].c_str() + args[2].size() || errno == ERANGE ||
                !std::isfinite(now)) {
                err << "plumeboard-widgets: invalid time: " << args[2] << "\n";
                return 2;
            }
        } else if (args.size() != 1) {
            err << "usage: plumeboard-widgets snapshot [--now T]\n";
            return 2;
        }
        out << snapshotReport(now) << "\n";
        return 0;
    }
    return host(PlumeboardMacWidgetBundle().body(), args, out, err);
}

}  // namespace pb::macwidget
