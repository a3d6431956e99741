#include "core/files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "core/dead_run.hpp"
#include "core/files_fault.hpp"
#include "support/kill_during_write.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pb::files;
namespace fault = pb::files::fault;

class FilesTest : public testing::Test {
protected:
    static void put(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string get(const fs::path& p) { return read_file(p).value(); }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    pb::testing::TempDir temp;
    const fs::path dir = temp.path();
};

// The stamp of this run, for its temporaries' names.
std::string this_stamp() {
    return pb::format_run_stamp(pb::this_run());
}

// The stamp of a run that has ended: this pid with another start, as when
// the pid was reused.
std::string ended_stamp() {
    pb::RunStamp stamp = pb::this_run();
    stamp.start += 1;
    return pb::format_run_stamp(stamp);
}

TEST_F(FilesTest, ReadFileWithLimit) {
    put(dir / "f", std::string("ab\0cd", 5));
    EXPECT_EQ(get(dir / "f"), std::string("ab\0cd", 5));
    EXPECT_TRUE(read_file(dir / "f", 5).ok());
    auto over = read_file(dir / "f", 4);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "file too large");
    put(dir / "empty", "");
    EXPECT_EQ(get(dir / "empty"), "");

    auto missing = read_file(dir / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("missing"), std::string::npos);
    EXPECT_FALSE(read_file(dir).ok());
}

// A file that holds more than its size says: a procfs file reports none,
// and a file may grow after its size was taken. The limit holds all the
// same, and no more than one byte past it is read.
TEST_F(FilesTest, TheLimitHoldsWhateverSizeTheFileReports) {
    auto status = read_file("/proc/self/status");
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_GT(status->size(), 64u);
    auto over = read_file("/proc/self/status", 64);
    ASSERT_FALSE(over.ok()) << over->size() << " bytes read";
    EXPECT_EQ(over.error(), "file too large");

    const fs::path path = dir / "grown";
    const std::string bytes(300000, 'g');
    put(path, bytes);
    const auto opened_at = [&](std::uintmax_t size) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) std::abort();
        return ReadableFile(fd, size);
    };
    for (const std::size_t limit : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096),
                                    std::size_t(65536), std::size_t(200000), bytes.size() - 1}) {
        for (const std::uintmax_t reported : {std::uintmax_t(0), std::uintmax_t(limit)}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", reported size " + std::to_string(reported));
            const ReadableFile file = opened_at(reported);
            auto read = read_rest(file, path, limit);
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), "file too large");
            EXPECT_EQ(::lseek(file.fd(), 0, SEEK_CUR), static_cast<off_t>(limit) + 1);
        }
    }
    // Within the limit the whole file reads, however small its reported size.
    for (const std::uintmax_t reported : {std::uintmax_t(0), std::uintmax_t(10), bytes.size()}) {
        SCOPED_TRACE("reported size " + std::to_string(reported));
        EXPECT_EQ(read_rest(opened_at(reported), path, bytes.size()).value(), bytes);
    }
}

TEST_F(FilesTest, ReplaceViaNamedTemporary) {
    const auto target = dir / "zoom";
    const auto temporary = dir / "zoom.tmp";
    ASSERT_TRUE(replace_via(target, temporary, "first").ok());
    EXPECT_EQ(get(target), "first");
    EXPECT_FALSE(fs::exists(temporary));

    // A stale, longer temporary is truncated, not appended to.
    put(temporary, "leftover from a crash, much longer");
    ASSERT_TRUE(replace_via(target, temporary, "second").ok());
    EXPECT_EQ(get(target), "second");
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(FilesTest, FailedTemporaryWriteKeepsTheOldFile) {
    const auto target = dir / "zoom";
    put(target, "old");
    const struct {
        const char* label;
        fs::path temporary;
    } cases[] = {
        {"temporary is a directory", dir / "tmpdir"},
        {"temporary's directory is missing", dir / "nowhere" / "zoom.tmp"},
    };
    fs::create_directory(dir / "tmpdir");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pb::Status st = replace_via(target, c.temporary, "new");
        EXPECT_FALSE(st.ok());
        EXPECT_EQ(get(target), "old");
    }
    EXPECT_TRUE(fs::is_directory(dir / "tmpdir"));
}

TEST_F(FilesTest, UnwritableDirectoryKeepsTheOldFile) {
    const auto target = dir / "settings.json";
    put(target, "old");
    {
        // As a directory without write permission refuses a user who is not
        // root.
        const pb::files::fault::RefuseCreation unwritable(dir, EACCES);
        EXPECT_FALSE(replace_via(target, dir / "settings.json.tmp", "new").ok());
        EXPECT_FALSE(replace_atomically(target, "new").ok());
    }
    EXPECT_EQ(get(target), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, FailedRenameRemovesTheTemporary) {
    // A non-empty directory cannot be renamed over.
    const auto target = dir / "busy";
    fs::create_directories(target / "inside");
    const auto temporary = dir / "busy.tmp";
    EXPECT_FALSE(replace_via(target, temporary, "new").ok());
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_FALSE(replace_atomically(target, "new").ok());
    EXPECT_EQ(entries(), 1u);
}

// Runs `body` in a child process and gives back what it wrote to the pipe
// it was handed, with the child's process id.
std::pair<std::string, pid_t> in_child(const std::function<void(int out)>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::abort();
    const pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
        ::close(pipe_fds[0]);
        body(pipe_fds[1]);
        std::_Exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {text, child};
}

// A temporary that was created but could not be written whole (here: past
// the process's file size limit, as on a full disk) is removed.
TEST_F(FilesTest, AFailedWriteRemovesItsTemporary) {
    const auto target = dir / "settings.json";
    put(target, "old");
    const auto [error, child] = in_child([&](int out) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{1000, 1000};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) std::_Exit(2);
        const fault::PresetSuffixes names({"written"});
        const pb::Status st = replace_atomically(target, std::string(5000, 'n'));
        const std::string text = st.ok() ? "<ok>" : st.error();
        (void)!::write(out, text.data(), text.size());
    });
    // The temporary is named by the child's stamp, its pid first.
    EXPECT_TRUE(error.starts_with("cannot write " +
                                  (dir / (".settings.json.tmp-" + std::to_string(child) + ".")).string()) &&
                error.ends_with("-written: File too large"))
        << error;
    EXPECT_EQ(get(target), "old");
    EXPECT_EQ(entries(), 1u) << "left: " << pb::testing::entries_containing(dir, ".tmp").size();
}

// Names of temporaries that something else holds are passed over: what is
// there is neither written through nor removed. After 17 taken names the
// replacement gives up.
TEST_F(FilesTest, TakenTemporaryNamesArePassedOver) {
    const auto target = dir / "suite.json";
    const fs::path victim = dir / "victim";
    const auto temporary = [&](const std::string& suffix) {
        return dir / (".suite.json.tmp-" + this_stamp() + "-" + suffix);
    };
    put(target, "old");
    put(victim, "victim's bytes");
    fs::create_symlink(victim, temporary("link"));
    put(temporary("file"), "someone's temporary");
    fs::create_directory(temporary("dir"));
    {
        const fault::PresetSuffixes names({"link", "file", "dir", "free", "spare"});
        ASSERT_TRUE(replace_atomically(target, "new").ok());
        EXPECT_EQ(fault::PresetSuffixes::next(), "spare") << "one name past the taken ones";
    }
    EXPECT_EQ(get(target), "new");
    EXPECT_EQ(get(victim), "victim's bytes");
    EXPECT_TRUE(fs::is_symlink(temporary("link")));
    EXPECT_EQ(get(temporary("file")), "someone's temporary");
    EXPECT_TRUE(fs::is_directory(temporary("dir")));
    EXPECT_FALSE(fs::exists(temporary("free")));

    std::vector<std::string> taken;
    for (int i = 0; i < 17; ++i) {
        taken.push_back("taken" + std::to_string(i));
        put(temporary(taken.back()), "x");
    }
    {
        const fault::PresetSuffixes names(taken);
        const pb::Status st = replace_atomically(target, "newer");
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), "cannot create " + temporary("taken16").string() + ": File exists");
    }
    EXPECT_EQ(get(target), "new");
}

TEST_F(FilesTest, ReplaceAtomicallyLeavesNothingBeside) {
    const auto target = dir / "timetable-widget-v1.json";
    put(target, "old");
    ASSERT_TRUE(replace_atomically(target, "{\"version\":1}").ok());
    ASSERT_TRUE(replace_atomically(target, "{\"version\":2}").ok());
    EXPECT_EQ(get(target), "{\"version\":2}");
    EXPECT_EQ(entries(), 1u);
}

// Writers killed at random moments: the target always holds one version whole.
// The next process's first replacement removes the temporaries they left;
// the named temporary is simply overwritten by the next write.
TEST_F(FilesTest, KilledWritersLeaveTheOldOrTheNewFile) {
    const std::vector<std::string> versions = {std::string(200000, 'a'), std::string(150000, 'b') + "\n"};
    const auto unique = dir / "timetable-widget-v1.json";
    const auto named = dir / "zoom";
    for (const bool named_temporary : {false, true}) {
        const fs::path target = named_temporary ? named : unique;
        put(target, versions[0]);
        const auto outcome = pb::testing::kill_during_writes(
            40,
            [&](int i) {
                if (named_temporary)
                    (void)replace_via(target, dir / "zoom.tmp", versions[static_cast<std::size_t>(i)]);
                else
                    (void)replace_atomically(target, versions[static_cast<std::size_t>(i)]);
            },
            [&] { return pb::testing::torn(pb::testing::read_file(target), versions); });
        EXPECT_EQ(outcome.torn, 0) << target << ": " << outcome.torn_example;
    }
    ASSERT_TRUE(replace_atomically(unique, "new").ok());
    ASSERT_TRUE(replace_via(named, dir / "zoom.tmp", "new").ok());
    EXPECT_EQ(get(unique), "new");
    EXPECT_EQ(entries(), 2u) << "temporaries left: " << pb::testing::entries_containing(dir, ".tmp").size();
}

// A temporary of a process that still runs may yet be renamed: it stays, as
// does one whose writer cannot be judged (another pid namespace, a name
// without a stamp). Only the ended writer's temporary of this target goes.
TEST_F(FilesTest, TemporariesOfLiveWritersStay) {
    const auto target = dir / "suite.json";
    const pb::RunStamp self = pb::this_run();
    const long parent = static_cast<long>(::getppid());
    const pb::RunStamp live{parent, pb::system_process_table().find(parent).start, self.pid_namespace};
    const pb::RunStamp elsewhere{self.pid, self.start + 1, self.pid_namespace + 1};
    const auto live_name = dir / (".suite.json.tmp-" + pb::format_run_stamp(live) + "-0");
    const auto ours = dir / (".suite.json.tmp-" + this_stamp() + "-0");
    const auto dead = dir / (".suite.json.tmp-" + ended_stamp() + "-0");
    const auto other_namespace = dir / (".suite.json.tmp-" + pb::format_run_stamp(elsewhere) + "-0");
    const auto no_stamp = dir / ".suite.json.tmp-999999999-0";
    const auto other = dir / (".other.json.tmp-" + ended_stamp() + "-0");
    for (const auto& p : {live_name, ours, dead, other_namespace, no_stamp, other}) put(p, "x");
    ASSERT_TRUE(replace_atomically(target, "v").ok());
    for (const auto& p : {live_name, ours, other_namespace, no_stamp, other}) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_FALSE(fs::exists(dead));
}

// Links planted at every name a writer might use for its temporary: the
// fixed one, and the names a counter would give this process. The write
// never goes through them, the linked file keeps its bytes, and the target
// ends a regular file holding the new bytes.
TEST_F(FilesTest, LinksAtTemporariesAreNeverWrittenThrough) {
    const fs::path victim = dir / "victim";
    const struct {
        const char* label;
        std::function<pb::Status(const fs::path&, std::string_view)> write;
        std::function<std::vector<fs::path>(const fs::path&)> temporaries;
    } writers[] = {
        {"named temporary",
         [](const fs::path& target, std::string_view bytes) {
             return replace_via(target, target.parent_path() / "zoom.tmp", bytes);
         },
         [](const fs::path& target) { return std::vector<fs::path>{target.parent_path() / "zoom.tmp"}; }},
        {"hidden temporary",
         [](const fs::path& target, std::string_view bytes) { return replace_atomically(target, bytes); },
         [](const fs::path& target) {
             std::vector<fs::path> names;
             for (int n = 0; n < 512; ++n)
                 names.push_back(target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                                         this_stamp() + "-" + std::to_string(n)));
             return names;
         }},
    };
    for (const auto& writer : writers) {
        for (const bool hard : {false, true}) {
            for (const bool existing : {false, true}) {
                SCOPED_TRACE(std::string(writer.label) + (hard ? ", hard links" : ", symbolic links") +
                             (existing ? ", target exists" : ", no target"));
                fs::remove_all(dir);
                fs::create_directories(dir);
                put(victim, "victim's bytes");
                const fs::path target = dir / "zoom";
                if (existing) put(target, "old");
                const auto planted = writer.temporaries(target);
                for (const auto& name : planted) {
                    if (hard)
                        fs::create_hard_link(victim, name);
                    else
                        fs::create_symlink(victim, name);
                }
                ASSERT_TRUE(writer.write(target, "new bytes").ok());
                EXPECT_EQ(get(victim), "victim's bytes");
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
                EXPECT_EQ(get(target), "new bytes");
                EXPECT_EQ(fs::hard_link_count(target), 1u);
            }
        }
    }
}

// A folder that must not be a link: a link at its name, to a folder or to
// nothing, is neither written nor written through, and nothing in the folder
// it leads to changes, not even a dead writer's temporary. Links above the
// folder are followed, and so is a linked folder when it may be one.
TEST_F(FilesTest, AFolderThatMustNotBeALinkIsNeverWrittenThrough) {
    const fs::path real = dir / "real";
    fs::create_directories(real);
    put(real / "suite.json", "victim's bytes");
    const fs::path stale = real / (".suite.json.tmp-" + ended_stamp() + "-0");
    put(stale, "a dead writer's temporary");
    const ReplaceOptions no_link{.folder_not_a_link = true};
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to nothing" : "a link to a folder");
        const fs::path container = dir / "container";
        fs::remove(container);
        fs::create_symlink(dangling ? dir / "nowhere" : real, container);
        const std::string loop = ": Too many levels of symbolic links";
        pb::Status st = replace_atomically(container / "suite.json", "new", no_link);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), "cannot replace " + (container / "suite.json").string() + loop);
        st = remove_file(container / "suite.json", no_link);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), "cannot remove " + (container / "suite.json").string() + loop);
        EXPECT_TRUE(fs::is_symlink(container));
    }
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(get(real / "suite.json"), "victim's bytes");
    EXPECT_EQ(get(stale), "a dead writer's temporary");
    EXPECT_EQ(std::distance(fs::directory_iterator(real), fs::directory_iterator()), 2);

    // The folder itself, reached through a link above it.
    fs::create_directory_symlink(dir, dir / "up");
    ASSERT_TRUE(replace_atomically(dir / "up" / "real" / "suite.json", "new", no_link).ok());
    EXPECT_EQ(get(real / "suite.json"), "new");
    EXPECT_FALSE(fs::exists(stale));
    ASSERT_TRUE(remove_file(dir / "up" / "real" / "suite.json", no_link).ok());
    EXPECT_FALSE(fs::exists(real / "suite.json"));
    EXPECT_TRUE(remove_file(real / "suite.json", no_link).ok()) << "nothing there is fine";
    EXPECT_TRUE(remove_file(dir / "missing" / "suite.json", no_link).ok());

    // Where the folder may be a link, the link is followed.
    fs::remove(dir / "container");
    fs::create_symlink(real, dir / "container");
    ASSERT_TRUE(replace_atomically(dir / "container" / "other.json", "x").ok());
    EXPECT_EQ(get(real / "other.json"), "x");
    ASSERT_TRUE(remove_file(dir / "container" / "other.json").ok());
    EXPECT_FALSE(fs::exists(real / "other.json"));
}

// Whatever is not a regular file reads as unreadable, at once: a FIFO
// without a writer, a socket's name, a directory, a device.
TEST_F(FilesTest, OnlyRegularFilesAreRead) {
    for (const auto kind : pb::testing::all_specials()) {
        SCOPED_TRACE(pb::testing::special_name(kind));
        const fs::path path = dir / "settings";
        ASSERT_TRUE(pb::testing::plant_special(path, kind));
        auto read = read_file(path);
        ASSERT_FALSE(read.ok());
        EXPECT_NE(read.error().find(path.string()), std::string::npos) << read.error();
        if (kind == pb::testing::Special::directory) {
            EXPECT_NE(read.error().find(std::strerror(EISDIR)), std::string::npos) << read.error();
        }
        EXPECT_FALSE(open_readable(path).ok());
        // Through a symbolic link the same.
        const fs::path link = dir / "link";
        fs::remove(link);
        fs::create_symlink(path, link);
        EXPECT_FALSE(read_file(link).ok());
    }
    EXPECT_FALSE(read_file("/dev/zero").ok());
    EXPECT_FALSE(read_file("/dev/null").ok());
    // A symbolic link to a regular file reads as the file.
    put(dir / "real", "bytes");
    fs::remove(dir / "link");
    fs::create_symlink(dir / "real", dir / "link");
    EXPECT_EQ(get(dir / "link"), "bytes");
}

TEST_F(FilesTest, CreateDirectories) {
    EXPECT_TRUE(pb::files::create_directories(dir / "a" / "b" / "c").ok());
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(pb::files::create_directories(dir / "a" / "b").ok());
    put(dir / "file", "x");
    EXPECT_FALSE(pb::files::create_directories(dir / "file").ok());
    EXPECT_FALSE(pb::files::create_directories(dir / "file" / "sub").ok());
}

}  // namespace
