/*
 * Runs unpack_package and install_package on small archives built in memory and compares the
 * folder tree and the exact error texts with what is expected. The fixture gives each test a
 * temporary root; the app sits in root/Plumeboard, so anything an install leaves behind shows up
 * as a sibling of that folder. The unpack tests cover which archive entries are accepted or
 * refused, and the install tests cover how a new app takes the old one's place. What ties them
 * together is that a refused, failed or killed install leaves a complete app. app_state turns an
 * app folder into one string so that whole trees can be compared after a kill.
 */
#include "platform/shell/updater/package_install.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/shell/updater/support/package_builder.hpp"
#include "support/files.hpp"
#include "support/kill_during_write.hpp"
#include "support/temp_dir.hpp"

namespace pb::shell::updater {
namespace {

namespace fs = std::filesystem;
using test::make_tar_gz;
using test::sample_app;
using T = test::TarEntry::Type;
using pb::shell::Bytes;

class PackageInstall : public ::testing::Test {
protected:
    // The installed 1.4.42 app.
    InstallTarget install_old() {
        // Writes three files with contents that no sample_app package carries, so a later read
        // shows at once whether the old app is still there. lib/old-only.so has no counterpart in
        // the new package, which tells a replaced folder from a merged one. Calling it again over
        // an existing folder rewrites the same files.
        const fs::path app = root / "Plumeboard";
        fs::create_directories(app / "lib");
        std::ofstream(app / "plumeboard-desktop") << "old program";
        std::ofstream(app / "lib" / "old-only.so") << "old";
        std::ofstream(app / "VERSION") << "1.4.42";
        return {app, "plumeboard-desktop"};
    }

    // Names only, not full paths. Directory iteration has no set order, so the result is compared
    // only with a one-element list; a test that expects more names would have to sort first.
    std::vector<fs::path> siblings() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(root)) out.push_back(e.path().filename());
        return out;
    }

    // Must stay above root: members are initialised in the order they are declared, and root
    // copies its path from this one.
    pb::testing::TempDir m_temp{"pb-install"};
    fs::path root = m_temp.path();
};

TEST_F(PackageInstall, UnpacksFilesDirectoriesModesAndInnerLinks) {
    const fs::path into = root / "new";
    fs::create_directories(into);
    auto entries = sample_app("1.4.43");
    // This entry and the next spell the same folder in two ways, with a leading dot, a trailing
    // slash and a dot in the middle. The file is expected at share/icon.png, so dot components
    // must be dropped and not refused.
    entries.push_back({T::Dir, "./share/", "", "", 0755});
    entries.push_back({T::File, "./share/./icon.png", "png", "", 0600});
    entries.push_back({T::File, "setuid", "x", "", 04755});
    // A hard link's target is counted from the top of the archive, even though the link itself
    // lies in lib. A symbolic link's text is counted from the link's own folder, which is why
    // libplume.so reads just libplume.so.1.
    entries.push_back({T::Hardlink, "lib/again.so.1", "", "lib/libplume.so.1", 0644});
    // Goes down into lib and up again, so it ends inside the app directory. A check that refused
    // any dot-dot in a link would fail here.
    entries.push_back({T::Symlink, "bin-link", "", "lib/../plumeboard-desktop", 0777});
    const Status st = unpack_package(make_tar_gz(entries), into);
    ASSERT_TRUE(st.ok()) << st.error();

    EXPECT_EQ(pb::testing::file_text(into / "VERSION"), "1.4.43");
    EXPECT_EQ(pb::testing::file_text(into / "share" / "icon.png"), "png");
    EXPECT_EQ(pb::testing::file_text(into / "lib" / "libplume.so"), "library 1.4.43");
    EXPECT_EQ(pb::testing::file_text(into / "lib" / "again.so.1"), "library 1.4.43");
    EXPECT_TRUE(fs::is_symlink(into / "lib" / "libplume.so"));
    EXPECT_EQ(fs::read_symlink(into / "lib" / "libplume.so"), "libplume.so.1");
    EXPECT_TRUE((fs::status(into / "plumeboard-desktop").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);
    // The entry was packed with mode 04755. Its set-user-ID bit must be gone after unpacking,
    // while the owner's execute bit of the program above must survive.
    EXPECT_EQ(fs::status(into / "setuid").permissions() & (fs::perms::set_uid | fs::perms::set_gid),
              fs::perms::none);
}

TEST_F(PackageInstall, RefusesEntriesThatLeaveTheDirectory) {
    // An absolute path that a faulty unpacker would write to lies inside
    // this test's own folder too.
    const std::string absolute = (root / "evil-absolute").string();
    const std::string refused = "The update package was refused: ";
    // Each case is unpacked by itself, and the whole error text is compared, so a case can't pass
    // by being refused for another reason. The one text without the common prefix belongs to the
    // file written through a link, where the unpacker stops before any refusal of the link itself,
    // since a link to the current folder is allowed.
    const struct {
        const char* name;
        // In the chain cases d points to the current folder, so d/d/d is still the top folder and
        // the dot-dot after it leaves the app directory. Read as plain text, d/d/d/.. would
        // shorten to d/d and look harmless, so links must be resolved step by step. The dangling
        // case does the same with a last name that doesn't exist. In the inner link case ../x is
        // fine from folder a, where it means x at the top, but the same text in up at the top
        // points outside.
        std::vector<test::TarEntry> entries;
        std::string error;
    } cases[] = {
        {"absolute path",
         {{T::File, absolute, "x"}},
         refused + "the entry " + absolute + " has an absolute path"},
        {"dot-dot component",
         {{T::File, "lib/../../evil", "x"}},
         refused + "the entry lib/../../evil leaves the app directory"},
        {"leading dot-dot",
         {{T::File, "../evil", "x"}},
         refused + "the entry ../evil leaves the app directory"},
        {"absolute link",
         {{T::Symlink, "lib", "", "/etc"}},
         refused + "the link lib points outside the app directory"},
        {"link upwards",
         {{T::Symlink, "up", "", "../outside"}},
         refused + "the link up points outside the app directory"},
        {"link upwards from a folder",
         {{T::Dir, "a"}, {T::Symlink, "a/up", "", "../../outside"}},
         refused + "the link a/up points outside the app directory"},
        {"link chain that escapes",
         {{T::Symlink, "d", "", "."}, {T::Symlink, "e", "", "d/d/d/.."}},
         refused + "the link e points outside the app directory"},
        {"dangling chain that escapes",
         {{T::Symlink, "d", "", "."}, {T::Symlink, "e", "", "d/d/d/../x"}},
         refused + "the link e points outside the app directory"},
        // Writing through a link is stopped by the unpacker itself.
        {"file through a link",
         {{T::Symlink, "lib", "", "."}, {T::File, "lib/x", "x"}},
         "Failed to unpack the update package: Cannot extract through symlink {into}/lib/x"},
        {"hard link outside",
         {{T::Hardlink, "passwd", "", "../../etc/passwd"}},
         refused + "the link passwd points outside the app directory"},
        {"hard link absolute",
         {{T::Hardlink, "passwd", "", "/etc/passwd"}},
         refused + "the link passwd points outside the app directory"},
        // A hard link to a link keeps the link's text, which means something
        // else in another folder.
        {"hard link to an inner link",
         {{T::Dir, "a"}, {T::Symlink, "a/up", "", "../x"}, {T::Hardlink, "up", "", "a/up"}},
         refused + "the link up points outside the app directory"},
        {"fifo", {{T::Fifo, "pipe"}}, refused + "the entry pipe is not a file, directory or link"},
        {"empty link target", {{T::Symlink, "nothing", "", ""}}, refused + "the link nothing has no target"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own folder directly below root, so that ../outside and ../evil from
        // there fall into root and not into a folder shared with other programs.
        const fs::path into = root / c.name;
        fs::create_directories(into);
        const Status st = unpack_package(make_tar_gz(c.entries), into);
        ASSERT_FALSE(st.ok());
        std::string expected = c.error;
        // The folder is known only at run time, so the table holds the six characters {into} in
        // its place. Cases without the mark are compared as they stand.
        if (const auto at = expected.find("{into}"); at != std::string::npos)
            expected.replace(at, 6, into.string());
        EXPECT_EQ(st.error(), expected);
    }
    // The upward links of the table name this path: ../outside from a case's folder, or
    // ../../outside from its subfolder a, both come out at root/outside.
    EXPECT_FALSE(fs::exists(root / "outside"));
    EXPECT_FALSE(fs::exists(absolute));
}

// A hard link is made as a link: the file it names keeps its bytes. One that
// carries data would have the data written over the file it links to (a
// program of NUL bytes): it is refused before the new app is put in place.
TEST_F(PackageInstall, HardLinksAreLinksAndOnesCarryingDataAreRefused) {
    {
        const fs::path into = root / "plain";
        fs::create_directories(into);
        auto entries = sample_app("1.4.43");
        entries.push_back({T::Hardlink, "plumeboard-desktop.again", "", "plumeboard-desktop", 0755});
        const Status st = unpack_package(make_tar_gz(entries), into);
        ASSERT_TRUE(st.ok()) << st.error();
        EXPECT_EQ(pb::testing::file_text(into / "plumeboard-desktop"), "#!/bin/sh\necho 1.4.43\n");
        // True only if both names lead to the same file on disk; a copy with equal bytes would
        // fail.
        EXPECT_TRUE(fs::equivalent(into / "plumeboard-desktop", into / "plumeboard-desktop.again"));
        // Both unpack folders are removed because the checks on siblings() further down expect
        // nothing but the app in root.
        fs::remove_all(into);
    }
    // A later file at the link's name replaces the link, not the file linked.
    {
        const fs::path into = root / "relinked";
        fs::create_directories(into);
        auto entries = sample_app("1.4.43");
        entries.push_back({T::Hardlink, "again", "", "plumeboard-desktop", 0755});
        // Opening the existing name and truncating it would write through to plumeboard-desktop,
        // as both names share one file. The old name has to be removed first, and the two content
        // checks below tell the difference.
        entries.push_back({T::File, "again", "other bytes", "", 0644});
        const Status st = unpack_package(make_tar_gz(entries), into);
        ASSERT_TRUE(st.ok()) << st.error();
        EXPECT_EQ(pb::testing::file_text(into / "plumeboard-desktop"), "#!/bin/sh\necho 1.4.43\n");
        EXPECT_EQ(pb::testing::file_text(into / "again"), "other bytes");
        fs::remove_all(into);
    }

    const InstallTarget target = install_old();
    const struct {
        const char* name;
        // Added after the entries of sample_app, so the files that the links name are already
        // unpacked when the link comes up. The second case takes the program's own name for a link
        // to VERSION, and the last one has an ordinary file after the bad link, so the refusal
        // must not be lost when more entries follow.
        std::vector<test::TarEntry> tail;
        const char* link;
    } cases[] = {
        {"link to the program", {{T::Hardlink, "again", "12345", "plumeboard-desktop"}}, "again"},
        {"link over the program",
         {{T::Hardlink, "plumeboard-desktop", "12345", "VERSION"}},
         "plumeboard-desktop"},
        {"link in a folder", {{T::Hardlink, "lib/copy.so", "x", "lib/libplume.so.1"}}, "lib/copy.so"},
        {"link to itself later made",
         {{T::Hardlink, "VERSION.2", "1.4.44", "VERSION"}, {T::File, "VERSION.3", "x"}},
         "VERSION.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = sample_app("1.4.43");
        entries.insert(entries.end(), c.tail.begin(), c.tail.end());
        const Bytes package = make_tar_gz(entries);
        const fs::path into = root / "unpacked";
        fs::create_directories(into);
        // The same package goes through the unpacker alone and then through a full install, which
        // must hand on the identical error text.
        const Status unpacked = unpack_package(package, into);
        ASSERT_FALSE(unpacked.ok());
        EXPECT_EQ(unpacked.error(),
                  std::string("The update package was refused: the hard link ") + c.link + " carries data");
        // Has to happen before the install, or siblings() would list this folder next to the app.
        fs::remove_all(into);

        const Status st = install_package(package, target);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), unpacked.error());
        EXPECT_EQ(pb::testing::file_text(target.app_dir / "plumeboard-desktop"), "old program");
        EXPECT_EQ(pb::testing::file_text(target.app_dir / "lib" / "old-only.so"), "old");
        EXPECT_EQ(pb::testing::file_text(target.app_dir / "VERSION"), "1.4.42");
        EXPECT_EQ(siblings(), std::vector<fs::path>{"Plumeboard"});
    }
}

TEST_F(PackageInstall, RefusesWhatIsNotAPackage) {
    const fs::path into = root / "new";
    fs::create_directories(into);
    const std::string text = "not an archive at all";
    pb::shell::Bytes garbage(text.begin(), text.end());
    // Half the bytes still begin like a gzip file, so the format is recognised and the failure
    // comes from the early end. The text above fails sooner, at recognition, which is why the two
    // messages differ.
    pb::shell::Bytes truncated = make_tar_gz(sample_app("1.4.43"));
    truncated.resize(truncated.size() / 2);
    const std::pair<const Bytes*, const char*> cases[] = {
        {&garbage, "The update package is not a gzip'd tar archive: Unrecognized archive format"},
        {&truncated, "The update package is not a gzip'd tar archive: truncated gzip input"},
    };
    for (const auto& [bytes, error] : cases) {
        const Status st = unpack_package(*bytes, into);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), error);
    }
    // An archive with no entries is well formed, so reading it reports no error; that it holds
    // nothing needs a check of its own.
    EXPECT_EQ(unpack_package(make_tar_gz({}), into).error(), "The update package was refused: it is empty");
}

TEST_F(PackageInstall, ReplacesTheInstalledDirectory) {
    const InstallTarget target = install_old();
    const Status st = install_package(make_tar_gz(sample_app("1.4.43")), target);
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_EQ(pb::testing::file_text(target.app_dir / "VERSION"), "1.4.43");
    EXPECT_EQ(pb::testing::file_text(target.app_dir / "plumeboard-desktop"), "#!/bin/sh\necho 1.4.43\n");
    // The old app had this file and the new package doesn't. Were the new files copied over the
    // old folder, it would still be here.
    EXPECT_FALSE(fs::exists(target.app_dir / "lib" / "old-only.so"));
    EXPECT_EQ(siblings(), std::vector<fs::path>{"Plumeboard"});  // no staging or backup left
}

TEST_F(PackageInstall, InstallsWhereNothingWasInstalled) {
    const InstallTarget target{root / "Plumeboard", "plumeboard-desktop"};
    ASSERT_TRUE(install_package(make_tar_gz(sample_app("1.4.43")), target).ok());
    EXPECT_EQ(pb::testing::file_text(target.app_dir / "VERSION"), "1.4.43");
}

// The new app's folder takes the old one's mode, whatever it was; a first
// install gets 0755.
TEST_F(PackageInstall, TheNewAppKeepsTheOldFoldersMode) {
    const Bytes package = make_tar_gz(sample_app("1.4.43"));
    for (const auto mode : {fs::perms(0750), fs::perms(0700), fs::perms(0775)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const InstallTarget target = install_old();
        // Set explicitly, so the folder's mode doesn't depend on the umask of the test run.
        fs::permissions(target.app_dir, mode);
        ASSERT_TRUE(install_package(package, target).ok());
        EXPECT_EQ(fs::status(target.app_dir).permissions(), mode);
        EXPECT_EQ(pb::testing::file_text(target.app_dir / "VERSION"), "1.4.43");
        // Gives the next pass a new folder, and after the last pass leaves no app at all, so that
        // the install below counts as a first one.
        fs::remove_all(target.app_dir);
    }
    const InstallTarget fresh{root / "Plumeboard", "plumeboard-desktop"};
    ASSERT_TRUE(install_package(package, fresh).ok());
    EXPECT_EQ(fs::status(fresh.app_dir).permissions(), fs::perms(0755));
}

// One installed app serves all cases, so damage done by one would also show in the next. In the
// last case the valid program comes before the bad entry: the unpacking has already written a file
// when it fails, and that file must neither reach the app nor stay behind in root.
TEST_F(PackageInstall, AFailedInstallLeavesTheOldAppWhole) {
    const InstallTarget target = install_old();
    const struct {
        const char* name;
        pb::shell::Bytes package;
        const char* error;
    } cases[] = {
        {"no program", make_tar_gz({{T::File, "VERSION", "1.4.43"}}),
         "The update package does not contain the program plumeboard-desktop"},
        {"program is a folder", make_tar_gz({{T::Dir, "plumeboard-desktop"}}),
         "The update package does not contain the program plumeboard-desktop"},
        {"escaping entry", make_tar_gz({{T::File, "plumeboard-desktop", "x"}, {T::File, "../evil", "x"}}),
         "The update package was refused: the entry ../evil leaves the app directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Status st = install_package(c.package, target);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), c.error);
        EXPECT_EQ(pb::testing::file_text(target.app_dir / "plumeboard-desktop"), "old program");
        EXPECT_EQ(pb::testing::file_text(target.app_dir / "lib" / "old-only.so"), "old");
        EXPECT_EQ(siblings(), std::vector<fs::path>{"Plumeboard"});
    }
    EXPECT_FALSE(fs::exists(root / "evil"));
}

TEST_F(PackageInstall, SaysWhenTheLocationCannotBeUsed) {
    // A regular file where the app's folder should be.
    std::ofstream(root / "file") << "x";
    // Here the parent of the app's folder is a file, and only the failure is required. In the
    // second install the app's path itself is the file, and the message is compared in full.
    const Status st = install_package(make_tar_gz(sample_app("1.4.43")),
                                      {root / "file" / "Plumeboard", "plumeboard-desktop"});
    ASSERT_FALSE(st.ok());
    const Status not_dir =
        install_package(make_tar_gz(sample_app("1.4.43")), {root / "file", "plumeboard-desktop"});
    // The message carries the resolved path, so the expected text needs canonical too, in case the
    // temporary folder is reached through a link.
    EXPECT_EQ(not_dir.error(),
              "The installed app is not a directory: " + (fs::canonical(root) / "file").string());
}

TEST_F(PackageInstall, SaysWhenTheLocationIsNotWritable) {
    // In this style the child starts the test program afresh and runs this test from its beginning
    // up to the EXPECT_EXIT, which gives it a root folder of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path locked = root / "locked";
    fs::create_directories(locked);
    // Lets the user nobody pass through root to the locked folder. Otherwise the install could
    // fail on the way there and not at the folder the message is about.
    fs::permissions(root, fs::perms(0755));
    fs::permissions(locked, fs::perms(0555));
    // The child's exit code says what happened: 0 the install was refused, 1 it went through, 3
    // the switch to nobody failed, 4 the switch back failed. The group is changed before the user
    // on the way down and after it on the way up, since only root may set the group freely.
    const Bytes package = make_tar_gz(sample_app("1.4.43"));
    // Root may write anywhere, so the child installs as nobody; it keeps root
    // as its saved user to remove afterwards the folder that its own run of
    // the set-up made.
    EXPECT_EXIT(
        {
            const bool as_root = ::geteuid() == 0;
            if (as_root && (::setresgid(65534, 65534, 0) != 0 || ::setresuid(65534, 65534, 0) != 0))
                std::_Exit(3);
            const Status st = install_package(package, {locked / "Plumeboard", "plumeboard-desktop"});
            std::fprintf(stderr, "%s\n", st.ok() ? "installed" : st.error().c_str());
            if (as_root && (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0)) std::_Exit(4);
            std::error_code ec;
            fs::permissions(locked, fs::perms::owner_all, ec);
            fs::remove_all(root, ec);
            std::_Exit(st.ok() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "The installed location .*locked is not writable");
    fs::permissions(locked, fs::perms::owner_all);
}

// The app folder as a reader sees it: every file's path and bytes.
std::string app_state(const fs::path& app) {
    std::error_code ec;
    // A text that matches no version's state, so a kill that leaves no app folder at all can't
    // pass for a whole app.
    if (!fs::is_directory(app, ec)) return "<no app>";
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(app, ec))
        if (e.is_regular_file())
            files.push_back(fs::relative(e.path(), app).string() + "=" + pb::testing::file_text(e.path()));
    // Iteration order may differ between two folders with equal contents, so the lines are sorted
    // before they are joined.
    std::sort(files.begin(), files.end());
    std::string out;
    for (const auto& f : files) out += f + "\n";
    return out;
}

// An install killed at any moment leaves the old app or the new one whole;
// the next install removes the staging folders that killed installs left.
TEST_F(PackageInstall, AKilledInstallLeavesTheOldOrTheNewApp) {
    const InstallTarget target{root / "Plumeboard", "plumeboard-desktop"};
    const std::vector<Bytes> packages = {make_tar_gz(sample_app("1.4.43")),
                                         make_tar_gz(sample_app("1.4.44"))};
    // The expected states are read from finished installs of the two packages, so they hold every
    // file and not just VERSION. A mixture of both versions equals neither.
    std::vector<std::string> versions;
    for (const auto& p : packages) {
        ASSERT_TRUE(install_package(p, target).ok());
        versions.push_back(app_state(target.app_dir));
    }
    // The index picks the package to install, so it has to stay below the two packages listed. The
    // second function reads the app after a kill and compares it with both whole states.
    const auto outcome = pb::testing::kill_during_writes(
        40, [&](int i) { (void)install_package(packages[static_cast<std::size_t>(i)], target); },
        [&] { return pb::testing::torn(app_state(target.app_dir), versions); });
    EXPECT_EQ(outcome.torn, 0) << outcome.torn_example;

    // This install is left to finish. Afterwards the app must be alone in root, whatever the
    // killed installs had left there.
    ASSERT_TRUE(install_package(packages[0], target).ok());
    EXPECT_EQ(siblings(), std::vector<fs::path>{"Plumeboard"});
}

}  // namespace
}  // namespace pb::shell::updater
