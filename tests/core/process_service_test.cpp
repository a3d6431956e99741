#include "core/process_service.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using pb::ProcessService;

struct Service {
    int n = 0;
};

// Slots live at namespace scope, as in the tree: a slot's share is never freed.
ProcessService<Service> g_borrowing, g_making, g_handing_out;

TEST(ProcessService, InstalledServiceIsBorrowedAndUninstalledOnlyByItself) {
    auto& slot = g_borrowing;
    EXPECT_FALSE(slot.installed());
    Service a, b;
    slot.install(&a);
    EXPECT_EQ(slot.find(), &a);
    slot.uninstall(&b);  // not the one installed
    EXPECT_EQ(slot.find(), &a);
    slot.uninstall(&a);
    EXPECT_EQ(slot.find(), nullptr);
}

TEST(ProcessService, SharedSlotMakesOnceKeepsWhatIsSetAndEmptiesOnNull) {
    auto& slot = g_making;
    int made = 0;
    const auto make = [&] {
        ++made;
        return std::make_shared<Service>(Service{made});
    };
    EXPECT_EQ(slot.shared(), nullptr);
    const auto first = slot.shared_or_make(make);
    EXPECT_EQ(slot.shared_or_make(make), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(slot.find(), first.get());

    auto set = std::make_shared<Service>(Service{42});
    slot.set(set);
    EXPECT_EQ(slot.shared_or_make(make)->n, 42);
    EXPECT_EQ(slot.find(), set.get());
    EXPECT_EQ(made, 1);

    slot.set(nullptr);
    EXPECT_EQ(slot.shared(), nullptr);
    EXPECT_FALSE(slot.installed());
    EXPECT_EQ(slot.shared_or_make(make)->n, 2);
}

// A share handed out keeps its service alive past a later set; the slot's
// own share goes with the set.
TEST(ProcessService, ShareHandedOutOutlivesTheNextSet) {
    auto& slot = g_handing_out;
    slot.set(std::make_shared<Service>(Service{1}));
    std::shared_ptr<Service> held = slot.shared();
    std::weak_ptr<Service> watch = held;
    slot.set(std::make_shared<Service>(Service{2}));
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(held->n, 1);
    held.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
