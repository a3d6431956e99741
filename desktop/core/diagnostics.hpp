#pragma once
// Diagnostics of the program's own code: single lines on standard error,
// "[prefix] phrase: error\n", written in one write so lines from several
// threads never interleave.

#include <string_view>

namespace pb::diag {

// Writes "[prefix] phrase: error\n" (or "[prefix] phrase\n" when error is empty).
void report(std::string_view prefix, std::string_view phrase, std::string_view error);

// Writes `line` as it stands, adding a final line break when it has none.
void write_line(std::string_view line);

}  // namespace pb::diag
