#pragma once
// A widget host's report: one JSON object a line on `out`, each flushed at
// once, and diagnostics on `err` (one line each, after the host's name).

#include <iosfwd>
#include <string>
#include <utility>

#include "core/json/writer.hpp"

namespace pb::widgetkit {

class HostReport {
public:
    HostReport(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // `fill` writes the object's members.
    template <class Fill>
    void line(Fill&& fill) {
        json::Writer w;
        w.begin_object();
        std::forward<Fill>(fill)(w);
        w.end_object();
        write_line(w.str());
    }
    void diagnostic(const std::string& text);
    // A line on `err` as it stands.
    void error_line(const std::string& text);

private:
    void write_line(const std::string& text);

    std::ostream& m_out;
    std::ostream& m_err;
};

}  // namespace pb::widgetkit
