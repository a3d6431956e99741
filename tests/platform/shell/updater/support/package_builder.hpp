#pragma once
// Builds gzip'd tar packages in memory for tests, including entries no
// honest package has (absolute paths, "..", outside links, devices).

#include <string>
#include <utility>
#include <vector>

#include "platform/shell/updater/updater_service.hpp"

namespace pb::test {

struct TarEntry {
    enum class Type { File, Dir, Symlink, Hardlink, Fifo };

    TarEntry(Type type_, std::string path_, std::string content_ = {}, std::string target_ = {},
             int mode_ = 0644)
        : type(type_),
          path(std::move(path_)),
          content(std::move(content_)),
          target(std::move(target_)),
          mode(mode_) {}

    Type type;
    std::string path;
    std::string content;  // files; the data a hard link carries
    std::string target;   // links
    int mode;
};

// A hard link with content is written as pax allows: a pax header giving its
// size, then the data.
pb::shell::Bytes make_tar_gz(const std::vector<TarEntry>& entries);

// A small valid app: the program, a library folder and a link inside.
std::vector<TarEntry> sample_app(const std::string& version);

}  // namespace pb::test
