#pragma once
// Runs a command to its end through pb_verify_file's --measure, which reports
// the peak resident size of what it ran.

#include <cstdio>
#include <string>
#include <vector>

namespace pb::bench {

// The peak resident size in MiB of `args` run through the measuring helper
// (PB_VERIFY_FILE), or a negative value when it did not exit with 0.
inline double measured_peak_mib(const std::vector<std::string>& args) {
    std::string command = std::string(PB_VERIFY_FILE) + " --measure";
    for (const auto& a : args) command += " '" + a + "'";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return -1;
    long kib = -1;
    if (std::fscanf(out, "%ld", &kib) != 1) kib = -1;
    if (::pclose(out) != 0 || kib < 0) return -1;
    return static_cast<double>(kib) / 1024.0;
}

}  // namespace pb::bench
