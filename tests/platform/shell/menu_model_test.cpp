// The menu model the backends share: the default menu's table chosen by
// title, and the hooks a backend adds to the locked nodes.

#include "platform/shell/menu_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pb::shell {
namespace {

// The titles and item ids of top-level submenus, as "Title: id id".
std::vector<std::string> outline(const MenuEntries& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) {
        std::string line = *entry->text() + ":";
        // The cast result is used unchecked, so each top-level entry must be a Submenu. The items
        // are held in a local so that the list lives as long as the loop below.
        const auto items = std::dynamic_pointer_cast<Submenu>(entry)->items();
        for (const auto& item : *items) {
            // A submenu without items yields its title and colon alone, such as "File:".
            line += " " + item->id();
            // This has to be EXPECT rather than ASSERT, because gtest's ASSERT macros return from
            // the function without a value and this one returns a vector.
            EXPECT_TRUE(menu_node_data(*item).predefined) << item->id();
        }
        out.push_back(line);
    }
    return out;
}

// A backend that records the factory's steps, can refuse its n-th node and
// may choose the default menu's titles.
class TestFactory final : public MenuModelFactory {
public:
    TestFactory() : MenuModelFactory("Plumeboard") {}
    Status set_app_menu(std::shared_ptr<Menu>) override { return {}; }

    // No value and an empty list differ: nullopt leaves the choice to the model's own titles,
    // while an empty vector asks for a menu with no submenus.
    std::optional<std::vector<std::string>> titles;
    // Nodes are counted from 1, so the default 0 refuses none.
    int refuse_node = 0;
    std::vector<std::string> steps;

protected:
    Status step_impl(Step step, const std::string& id) override {
        // A step is logged as its enumerator's number, a colon and the id, so an item "reload"
        // gives "2:reload" and a step without an id ends at the colon.
        steps.push_back(std::to_string(static_cast<int>(step)) + ":" + id);
        return {};
    }
    Result<std::shared_ptr<MenuNode>> node_impl(MenuNodeData data, MenuEntries children) override {
        // The counter goes up before the comparison and is never reset, so one factory refuses at
        // most one node over its lifetime. A test that needs another refusal builds a new factory.
        if (++m_nodes == refuse_node) return Err{"refused node"};
        return std::shared_ptr<MenuNode>(std::make_shared<MenuNode>(std::move(data), std::move(children)));
    }
    std::shared_ptr<MenuRoot> root_impl(MenuEntries children) override {
        return std::make_shared<MenuRoot>(std::move(children));
    }
    std::optional<std::vector<std::string>> default_titles_impl() const override { return titles; }

private:
    int m_nodes = 0;
};

TEST(MenuModel, TheDefaultMenuTakesItsItemsByTitle) {
    struct Case {
        std::optional<std::vector<std::string>> titles;
        std::vector<std::string> outline;
    };
    // The title decides the items and the list decides the order. The title equal to the product
    // name gets quit, "Window" gets its two items wherever it stands, and an unmatched title such
    // as "보기" still becomes a submenu, only empty.
    const Case cases[] = {
        {std::nullopt,
         {"Plumeboard: quit", "File:", "Edit: undo redo cut copy paste select_all", "View: fullscreen",
          "Window: minimize close_window", "Help:"}},
        {std::vector<std::string>{"Window", "보기", "Plumeboard"},
         {"Window: minimize close_window", "보기:", "Plumeboard: quit"}},
        {std::vector<std::string>{}, {}},
    };
    for (const auto& c : cases) {
        // The factory is new for each case because its steps pile up, and the check below expects
        // exactly one.
        TestFactory factory;
        factory.titles = c.titles;
        auto menu = factory.default_menu();
        ASSERT_TRUE(menu.ok()) << menu.error();
        EXPECT_EQ(outline(*(*menu)->items()), c.outline);
        // The whole default menu is announced as one step with an empty id, although many nodes
        // are built for it.
        EXPECT_EQ(factory.steps, std::vector<std::string>{"0:"}) << "one step";
    }
    TestFactory factory;
    auto menu = factory.default_menu();
    ASSERT_TRUE(menu.ok());
    // With the model's own titles the product's submenu comes first, so index 0 is "Plumeboard"
    // and its first item is quit.
    auto product = std::dynamic_pointer_cast<Submenu>((*(*menu)->items())[0]);
    const MenuNodeData quit = menu_node_data(*(*product->items())[0]);
    // The product name given to the factory's constructor is put into the item's text.
    EXPECT_EQ(quit.text, "Quit Plumeboard");
    EXPECT_EQ(quit.accelerator, "CmdOrCtrl+Q");
}

TEST(MenuModel, EachStepAsksTheBackendAndARefusedNodeFailsIt) {
    TestFactory factory;
    ASSERT_TRUE(factory.menu().ok());
    ASSERT_TRUE(factory.item({"reload", "새로고침", true, "CmdOrCtrl+R"}).ok());
    auto check = factory.check_item({"tray_widget", "위젯", false, std::nullopt}, true);
    ASSERT_TRUE(check.ok());
    ASSERT_TRUE(factory.separator().ok());
    auto sub = factory.submenu("보기", EntryState::Disabled);
    ASSERT_TRUE(sub.ok());
    // Only the item and the check item pass an id to the step hook. The menu, the separator and
    // the submenu leave it empty, even though the submenu has a title.
    EXPECT_EQ(factory.steps, (std::vector<std::string>{"1:", "2:reload", "3:tray_widget", "4:", "5:"}));
    const MenuNodeData c = menu_node_data(**check);
    EXPECT_EQ(c.kind, MenuEntryKind::Check);
    EXPECT_TRUE(c.checked);
    EXPECT_FALSE(c.enabled);
    EXPECT_FALSE(c.predefined);
    EXPECT_FALSE(menu_node_data(**sub).enabled);

    // The default menu has more than three nodes, so each of these refusals hits partway through.
    // The backend's text must come back unchanged, with no partial menu.
    for (int n : {1, 2, 3}) {
        TestFactory refusing;
        refusing.refuse_node = n;
        auto menu = refusing.default_menu();
        ASSERT_FALSE(menu.ok()) << n;
        EXPECT_EQ(menu.error(), "refused node");
    }
}

// A node whose backend refuses one operation and counts the marks it carries.
class Refusing final : public MenuNode {
public:
    Refusing(MenuNodeData data, MenuOperation refused) : MenuNode(std::move(data)), m_refused(refused) {}
    int marks = 0;

protected:
    // Only the one chosen operation is refused, so each case below shows which operation a call
    // asks about and which it does not.
    Status check_impl(MenuOperation op) const override {
        if (op == m_refused) return Err{"refused"};
        return {};
    }
    // The count goes up only when the model passes a new mark on to the backend, which tells a
    // refused change from one that was carried out.
    void checked_impl(bool) override { ++marks; }

private:
    MenuOperation m_refused;
};

TEST(MenuModel, HooksAnswerBeforeTheNodeChanges) {
    // The last field is the check mark: the check node below starts out checked, and the refusal
    // case relies on that.
    const MenuNodeData submenu{MenuEntryKind::Submenu, "", "View", true, {}, false};
    const MenuNodeData check{MenuEntryKind::Check, "tray_widget", "위젯", true, {}, true};
    auto item =
        std::make_shared<MenuNode>(MenuNodeData{MenuEntryKind::Item, "reload", "새로고침", true, {}, false});

    Refusing title(submenu, MenuOperation::ReadSubmenuTitle);
    EXPECT_FALSE(title.text().ok());
    Refusing item_title(check, MenuOperation::ReadSubmenuTitle);
    EXPECT_EQ(*item_title.text(), "위젯") << "only a submenu's title is checked";

    Refusing append(submenu, MenuOperation::Append);
    EXPECT_FALSE(append.append(item).ok());
    // Reading the items is still allowed here, which makes it possible to see that the refused
    // append left the list empty.
    EXPECT_TRUE(append.items()->empty());
    Refusing items(submenu, MenuOperation::ReadItems);
    // Appending asks only about Append, so a node whose items cannot be read still accepts one.
    EXPECT_TRUE(items.append(item).ok());
    EXPECT_FALSE(items.items().ok());

    Refusing mark(check, MenuOperation::SetChecked);
    EXPECT_FALSE(mark.set_checked(false).ok());
    // The mark keeps its initial true and the backend hook is not called, so the refusal comes
    // before both the stored value and the hook.
    EXPECT_TRUE(*mark.is_checked());
    EXPECT_EQ(mark.marks, 0);
    // Neither setting nor reading a mark asks about ReadItems, so this node behaves as if nothing
    // were refused.
    Refusing marks(check, MenuOperation::ReadItems);
    EXPECT_TRUE(marks.set_checked(false).ok());
    EXPECT_FALSE(*marks.is_checked());
    EXPECT_EQ(marks.marks, 1);

    MenuRoot root;
    // A null entry is answered with an error of the model's own, and the root has no backend check
    // that could have produced it.
    const auto none = root.append(nullptr);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "menu: no entry to append");
}

}  // namespace
}  // namespace pb::shell
