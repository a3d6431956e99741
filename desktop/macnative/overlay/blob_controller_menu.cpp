// The resting tab's context menu and its choices.

#include "macnative/overlay/blob_controller.hpp"

#include <string>

namespace pb::macnative {

void PlumeboardBlobController::showContextMenu(const appkit::Event& event) {
    if (!m_blobPanel) return;
    const auto view = m_blobPanel->window().content_view();
    // One menu at a time.
    if (!view || m_menuOpen) return;
    // The menu's closures hold the controller weakly, so a choice made after it is gone does
    // nothing.
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    // Turns a member function into an item action that locks the controller for the length of the
    // call.
    const auto bind = [weak](void (PlumeboardBlobController::*action)(const appkit::MenuItem&)) {
        return [weak, action](const appkit::MenuItem& item) {
            if (auto self = weak.lock()) (self.get()->*action)(item);
        };
    };

    appkit::Menu menu;
    // With automatic enabling, AppKit would set the items' state itself and could override the
    // disabled hint below.
    menu.autoenables_items = false;
    appkit::MenuItem hint;
    hint.title = "왼쪽 책갈피 — 위아래로 끌어 옮겨요";
    hint.enabled = false;
    menu.items.push_back(hint);
    // Going back to the middle is offered only from a custom anchor. The choice travels as its raw
    // string, which menuChooseAnchor() parses again; a string it can't parse changes nothing.
    if (m_machine.appearance().anchor() == PBBlobAnchorChoice::custom) {
        appkit::MenuItem middle;
        middle.title = "가운데로 되돌리기";
        middle.action = bind(&PlumeboardBlobController::menuChooseAnchor);
        middle.represented_object = std::string(rawValue(PBBlobAnchorChoice::leftMiddle));
        menu.items.push_back(middle);
    }
    menu.items.push_back(appkit::MenuItem::separator_item());
    appkit::MenuItem off;
    off.title = "책갈피 끄기";
    off.action = bind(&PlumeboardBlobController::menuDisable);
    menu.items.push_back(off);
    appkit::MenuItem settings;
    settings.title = "설정 열기…";
    settings.action = bind(&PlumeboardBlobController::menuOpenSettings);
    menu.items.push_back(settings);

    // Set before the menu opens, since the closing callback clears it. Meanwhile pointerMoved(),
    // pointerPressed() and deadlineFired() return early.
    m_menuOpen = true;
    appkit::WindowSystem* windows = m_platform.windows;
    windows->pop_up_context_menu(std::move(menu), event, *view, [weak, windows] {
        auto self = weak.lock();
        if (!self) return;
        self->m_menuOpen = false;
        // The tick held back while the menu was open is armed again, once.
        self->scheduleDeadline();
        // Moves made while the menu was open were ignored, so the present position is fed in once.
        // The flag must already be cleared, or this call would return at once.
        self->pointerMoved(windows->mouse_location());
    });
}

void PlumeboardBlobController::menuChooseAnchor(const appkit::MenuItem& item) {
    if (!item.represented_object) return;
    const auto choice = anchorChoiceFromRaw(*item.represented_object);
    if (!choice) return;
    // Copied before setAppearance() replaces it, so the message is built from the appearance that
    // held when the item was chosen.
    const PBBlobAppearance current = m_machine.appearance();
    setAppearance(current.withAnchor(*choice));
    sendAnchorDrop(PBBlobAnchorDrop::choosing(*choice, current));
}

void PlumeboardBlobController::menuDisable(const appkit::MenuItem&) {
    // Taken before clear(), so the message doesn't depend on what clearing leaves behind.
    const PBBlobAppearance current = m_machine.appearance();
    clear();
    sendAnchorDrop(PBBlobAnchorDrop::disabling(current));
}

void PlumeboardBlobController::menuOpenSettings(const appkit::MenuItem&) {
    sendAnchorDrop(PBBlobAnchorDrop::openingSettings(m_machine.appearance()));
}

}  // namespace pb::macnative
