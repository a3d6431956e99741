/*
 * Builds each diagnostic as one complete string before handing it to standard error; the write
 * loop goes on after a short or interrupted write.
 */
#include "core/diagnostics.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace pb::diag {
namespace {

void write_all(const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Standard error itself failed, so the rest of the text is dropped.
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

void report(std::string_view prefix, std::string_view phrase, std::string_view error) {
    std::string line;
    // The 6 is the opening bracket, "] ", ": " and the line break: 1 + 2 + 2 + 1.
    line.reserve(prefix.size() + phrase.size() + error.size() + 6);
    line += '[';
    line += prefix;
    line += "] ";
    line += phrase;
    if (!error.empty()) {
        line += ": ";
        line += error;
    }
    line += '\n';
    write_all(line);
}

void write_line(std::string_view line) {
    std::string text(line);
    if (text.empty() || text.back() != '\n') text += '\n';
    write_all(text);
}

}  // namespace pb::diag
