/*
 * Checks a process-wide service slot first through ProcessService itself, then through the
 * one-line macros that put free functions in front of a slot. The slots have static storage and
 * keep their state between tests, so each direct test has a slot of its own and does not depend on
 * test order. Borrowed services are matched by address, shared ones by ownership.
 */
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
    // The slot gets a plain pointer to a local and outlives this test, so the same address has to
    // be uninstalled before the test ends.
    slot.install(&a);
    EXPECT_EQ(slot.find(), &a);
    slot.uninstall(&b);  // not the one installed
    EXPECT_EQ(slot.find(), &a);
    slot.uninstall(&a);
    EXPECT_EQ(slot.find(), nullptr);
}

TEST(ProcessService, SharedSlotMakesOnceKeepsWhatIsSetAndEmptiesOnNull) {
    auto& slot = g_making;
    // Counts factory calls and also numbers the services: the first made has n 1, the second n 2.
    // The closing check for 2 therefore proves that emptying the slot let the factory run again.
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
    // If held were null, watch would be expired, so the test stops here before dereferencing held.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(held->n, 1);
    // Drops the last share of service 1. The watch expires only if the slot released its own share
    // in the second set.
    held.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace

// Services declared as the tree declares them, one line each.
namespace declared {

struct Screens {
    int n = 0;
};
struct Location {
    int n = 0;
};
struct Clock {
    int n = 0;
};

void install_screens(Screens& screens);
Screens& screens();
bool has_screens();
void install_location(Location* location);
void uninstall(const Location* location);
Location* location();
void install_clock(std::shared_ptr<Clock> clock);
std::shared_ptr<Clock> clock();

PB_INSTALLED_SERVICE(Screens, screens);
PB_OPTIONAL_SERVICE(Location, location);
PB_SHARED_SERVICE(Clock, clock, [] { return std::make_shared<Clock>(Clock{7}); });

TEST(ProcessServiceDeclaredInOneLine, ForwardsToItsSlot) {
    EXPECT_FALSE(has_screens());
    Screens a{1};
    install_screens(a);
    EXPECT_TRUE(has_screens());
    EXPECT_EQ(&screens(), &a);

    EXPECT_EQ(location(), nullptr);
    Location here{2}, other{3};
    install_location(&here);
    EXPECT_EQ(location(), &here);
    uninstall(&other);
    EXPECT_EQ(location(), &here) << "only the one installed is uninstalled";
    uninstall(&here);
    EXPECT_EQ(location(), nullptr);

    EXPECT_EQ(clock()->n, 7) << "made on first use";
    install_clock(std::make_shared<Clock>(Clock{8}));
    EXPECT_EQ(clock()->n, 8);
    // Null empties the slot, so the next clock() runs the factory again and gives 7, not 8.
    install_clock(nullptr);
    EXPECT_EQ(clock()->n, 7);
}

}  // namespace declared
