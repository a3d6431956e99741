// Loading the updater's libraries at run time.
#include "core/runtime_library.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/shell/updater/archive_api.hpp"
#include "platform/shell/updater/curl_api.hpp"

namespace pb::shell::updater {
namespace {

// The C library is the case that must succeed: the bound pointer is proved good by calling it.
TEST(RuntimeLibrary, LoadsAndBindsOrSaysWhy) {
    auto missing = RuntimeLibrary::open("libpb-missing.so.0");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with("could not load libpb-missing.so.0: ")) << missing.error();

    auto libc = RuntimeLibrary::open("libc.so.6");
    ASSERT_TRUE(libc.ok()) << libc.error();
    decltype(&::strlen) length = nullptr;
    ASSERT_TRUE(libc->bind(length, "strlen").ok());
    EXPECT_EQ(length("four"), 4u);

    // Starts null and must still be null after the failed bind, so a caller can tell that nothing
    // was bound. The error has to name both the library and the missing symbol.
    decltype(&::strlen) absent = nullptr;
    const Status st = libc->bind(absent, "pb_no_such_function");
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.error().starts_with("could not load libc.so.6: ")) << st.error();
    EXPECT_NE(st.error().find("pb_no_such_function"), std::string::npos) << st.error();
    EXPECT_EQ(absent, nullptr);
}

// Threads that ask at once share one load (and one global init of libcurl).
TEST(RuntimeLibrary, ConcurrentFirstUsesShareOneTable) {
    constexpr int kThreads = 8;
    std::vector<const void*> curl(kThreads, nullptr);
    std::vector<const void*> archive(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only the slot of its own index, so the vectors need no lock; a
            // failed load leaves that slot null.
            auto c = curl_api();
            auto a = archive_api();
            if (c.ok()) curl[i] = *c;
            if (a.ok()) archive[i] = *a;
        });
    for (auto& t : threads) t.join();
    // Eight equal pointers collapse to a set of one, but so would eight nulls. The check that slot
    // 0 is not null rules that out, and together they show that every thread got the same table.
    EXPECT_EQ(std::set<const void*>(curl.begin(), curl.end()).size(), 1u);
    EXPECT_NE(curl[0], nullptr);
    EXPECT_EQ(std::set<const void*>(archive.begin(), archive.end()).size(), 1u);
    EXPECT_NE(archive[0], nullptr);
}

TEST(RuntimeLibrary, AStandInLastsAsLongAsItsScope) {
    EXPECT_EQ(library_to_load(curl_soname()), curl_soname());
    {
        const ScopedLibraryStandIn stand_in(curl_soname(), "libpb-missing-curl.so.0");
        EXPECT_EQ(library_to_load(curl_soname()), "libpb-missing-curl.so.0");
        EXPECT_EQ(library_to_load(archive_soname()), archive_soname());
        // The override has to win even if another test in this process already loaded the real
        // library. The failure must not stick either: once the scope ends, the same call is
        // expected to succeed.
        auto failed = curl_api();
        ASSERT_FALSE(failed.ok());
        EXPECT_TRUE(failed.error().starts_with("could not load libpb-missing-curl.so.0: ")) << failed.error();
    }
    EXPECT_EQ(library_to_load(curl_soname()), curl_soname());
    EXPECT_TRUE(curl_api().ok());
}

}  // namespace
}  // namespace pb::shell::updater
