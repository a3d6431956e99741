#include "platform/widgetkit/headless/command_line_host.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string_view>

#include "core/files.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/device_locale.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"

namespace pb::widgetkit {
namespace {

constexpr const char* kUsage =
    "usage: plumeboard-widgets list\n"
    "       plumeboard-widgets snapshot [--now T]\n"
    "       plumeboard-widgets timeline --kind K [--family F] [--now T] [--locale ko|en]\n"
    "       plumeboard-widgets render --kind K --family F [--now T] [--scheme light|dark] [--locale ko|en]\n"
    "                                 --out FILE.png [--dump FILE.json]\n"
    "       plumeboard-widgets host [--now T]    (the widgets on the GTK desktop)\n";

// "--name value" pairs; every option takes a value.
Result<std::map<std::string, std::string, std::less<>>> parse_options(const std::vector<std::string>& args,
                                                                      std::size_t first) {
    std::map<std::string, std::string, std::less<>> options;
    for (std::size_t i = first; i < args.size(); i += 2) {
        const std::string& name = args[i];
        if (!name.starts_with("--") || name.size() < 3) return Err{"unexpected argument: " + name};
        if (i + 1 >= args.size()) return Err{"missing value for " + name};
        if (!options.emplace(name.substr(2), args[i + 1]).second) return Err{"repeated option " + name};
    }
    return options;
}

Result<double> parse_time(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return Err{"invalid time: " + text};
    return value;
}

// Applies --now and --locale to the process-wide clock and device locale.
Status apply_environment(const std::map<std::string, std::string, std::less<>>& options) {
    if (auto it = options.find("now"); it != options.end()) {
        PB_TRY_ASSIGN(double now, parse_time(it->second));
        foundation::install_clock(std::make_shared<foundation::ManualClock>(now));
    }
    if (auto it = options.find("locale"); it != options.end()) {
        if (it->second == "ko")
            foundation::install_device_locale(foundation::DeviceLocale{{"ko-KR"}, "ko-KR"});
        else if (it->second == "en")
            foundation::install_device_locale(foundation::DeviceLocale{{"en-US"}, "en-US"});
        else
            return Err{"invalid locale: " + it->second + " (ko or en)"};
    }
    return {};
}

bool known_option(std::string_view command, std::string_view option) {
    static const std::map<std::string_view, std::vector<std::string_view>> allowed = {
        {"timeline", {"kind", "family", "now", "locale"}},
        {"render", {"kind", "family", "now", "scheme", "locale", "out", "dump"}},
    };
    auto it = allowed.find(command);
    if (it == allowed.end()) return false;
    for (auto name : it->second) {
        if (name == option) return true;
    }
    return false;
}

}  // namespace

int run_command_line(const WidgetHost& host, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string& command = args[0];
    if (command == "list" && args.size() == 1) {
        out << host.list_lines();
        return 0;
    }
    if (command != "timeline" && command != "render") {
        err << kUsage;
        return 2;
    }
    auto options = parse_options(args, 1);
    if (!options.ok()) {
        err << "plumeboard-widgets: " << options.error() << "\n" << kUsage;
        return 2;
    }
    for (const auto& [name, value] : *options) {
        if (!known_option(command, name)) {
            err << "plumeboard-widgets: unknown option --" << name << " for " << command << "\n" << kUsage;
            return 2;
        }
    }
    auto kind = options->find("kind");
    if (kind == options->end()) {
        err << "plumeboard-widgets: " << command << " needs --kind\n";
        return 2;
    }
    const StaticConfiguration* configuration = host.find(kind->second);
    if (!configuration) {
        err << "plumeboard-widgets: no widget of kind " << kind->second << "\n";
        return 2;
    }
    std::optional<WidgetFamily> family;
    if (auto f = options->find("family"); f != options->end()) {
        family = family_named(f->second);
        if (!family || !configuration->supports(*family)) {
            err << "plumeboard-widgets: " << configuration->kind() << " does not offer the family "
                << f->second << "\n";
            return 2;
        }
    } else if (command == "render") {
        err << "plumeboard-widgets: render needs --family\n";
        return 2;
    } else if (!configuration->families().empty()) {
        family = configuration->families().front();
    } else {
        err << "plumeboard-widgets: " << configuration->kind() << " offers no family\n";
        return 2;
    }
    ui::ColorScheme scheme = ui::ColorScheme::light;
    if (auto s = options->find("scheme"); s != options->end()) {
        if (s->second == "dark") {
            scheme = ui::ColorScheme::dark;
        } else if (s->second != "light") {
            err << "plumeboard-widgets: invalid scheme: " << s->second << " (light or dark)\n";
            return 2;
        }
    }
    if (auto st = apply_environment(*options); !st.ok()) {
        err << "plumeboard-widgets: " << st.error() << "\n";
        return 2;
    }

    auto answered = WidgetHost::timeline(*configuration, *family);
    if (!answered.ok()) {
        err << "plumeboard-widgets: " << configuration->kind() << ": " << answered.error() << "\n";
        return 1;
    }
    if (command == "timeline") {
        out << WidgetHost::timeline_json(*configuration, *family, *answered) << "\n";
        return 0;
    }

    auto png = options->find("out");
    if (png == options->end()) {
        err << "plumeboard-widgets: render needs --out\n";
        return 2;
    }
    if (answered->entries.empty()) {
        err << "plumeboard-widgets: " << configuration->kind() << ": the timeline has no entry\n";
        return 1;
    }
    ui::PangoMeasurer measurer;
    auto laid_out =
        WidgetHost::layout_entry(*configuration, answered->entries.front(), *family, scheme, measurer);
    ui::PaintOptions paint;
    paint.scale = 2;
    if (auto st = ui::paint_to_png(laid_out.draws, laid_out.size, png->second, paint); !st.ok()) {
        err << "plumeboard-widgets: " << st.error() << "\n";
        return 1;
    }
    if (auto dump = options->find("dump"); dump != options->end()) {
        if (auto st = files::replace_atomically(dump->second, layout_json(laid_out.root)); !st.ok()) {
            err << "plumeboard-widgets: " << st.error() << "\n";
            return 1;
        }
    }
    out << WidgetHost::timeline_json(*configuration, *family, *answered) << "\n";
    return 0;
}

}  // namespace pb::widgetkit
