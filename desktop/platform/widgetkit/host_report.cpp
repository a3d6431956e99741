/*
 * Writes finished lines to two borrowed streams, which must outlive the report; diagnostic puts
 * its prefix on and passes through error_line.
 */
#include "platform/widgetkit/host_report.hpp"

#include <ostream>

namespace pb::widgetkit {

void HostReport::write_line(const std::string& text) {
    m_out << text << "\n";
    m_out.flush();
}

void HostReport::diagnostic(const std::string& text) {
    error_line("plumeboard-widgets host: " + text);
}

void HostReport::error_line(const std::string& text) {
    m_err << text << "\n";
    m_err.flush();
}

}  // namespace pb::widgetkit
