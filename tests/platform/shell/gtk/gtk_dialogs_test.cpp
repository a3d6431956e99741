/*
 * Drives the message dialog service with real GTK widgets. A dialog is requested from a second
 * thread, the GTK loop runs until the service lists it as open, and gtk_dialog_response() then
 * stands for the user's click, key or window close. The answer comes back through the callback
 * into a vector, as the chosen button's label or as an empty optional when the dialog was
 * dismissed. Response ids are the buttons' positions in the spec, so 0 is the first button given,
 * wherever it sits on screen.
 */
#include "platform/shell/gtk/gtk_dialogs.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <thread>

#include "platform/shell/gtk/gtk_test_support.hpp"

namespace {

using namespace pb::shell;
using namespace pb::shell::gtk;
using pb::testing::GtkTest;
using pb::testing::run_gtk_until;
using pb::testing::run_pending_gtk;

struct DialogFixture : GtkTest {
    void TearDown() override {
        // The service goes before the base fixture is torn down, so dialogs it still has open are
        // closed while the GTK set-up is in place.
        service.reset();
        GtkTest::TearDown();
    }

    // Shows `desc` from another thread, as the updater does, and waits for it.
    GtkWidget* show(MessageDialogSpec desc) {
        // Counted before the request, so a dialog that is already open does not satisfy the wait:
        // with one open, the wait ends at two.
        const std::size_t before = service->open_dialogs().size();
        // This thread sits in join() without running the GTK loop, so show() has to return before
        // the dialog exists. The join also keeps the by-reference capture of desc valid for the
        // thread's whole life.
        std::thread([&] {
            service->show(std::move(desc), [this](DialogAnswer a) { answers.push_back(std::move(a)); });
        }).join();
        EXPECT_TRUE(run_gtk_until("the dialog", [&] { return service->open_dialogs().size() > before; }));
        // After a timeout the caller gets nullptr and asserts on it. Taking back() relies on the
        // service listing dialogs in the order they opened.
        return service->open_dialogs().size() > before ? service->open_dialogs().back() : nullptr;
    }

    static std::vector<std::string> button_labels(GtkWidget* dialog) {
        std::vector<std::string> out;
        // The buttons' own box, in the order they show.
        GtkWidget* area = gtk_widget_get_parent(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 0));
        GList* children = gtk_container_get_children(GTK_CONTAINER(area));
        for (GList* l = children; l; l = l->next)
            if (GTK_IS_BUTTON(l->data)) out.emplace_back(gtk_button_get_label(GTK_BUTTON(l->data)));
        // The list cells belong to the caller and the buttons to their container, so the cells are
        // freed and the buttons are not.
        g_list_free(children);
        return out;
    }

    static std::string text_of(GtkWidget* dialog) {
        gchar* text = nullptr;
        // g_object_get hands out a new copy of the string, which has to be freed here. A null text
        // reads as an empty one.
        g_object_get(dialog, "text", &text, nullptr);
        std::string out = text ? text : "";
        g_free(text);
        return out;
    }

    std::unique_ptr<GtkDialogService> service = std::make_unique<GtkDialogService>();
    std::vector<DialogAnswer> answers;
};

MessageDialogSpec prompt() {
    return {"Plumeboard 업데이트 준비됨",
            "Plumeboard 1.2.0 다운로드와 검증이 끝났어요.\n\n지금 적용하고 다시 시작할까요?",
            DialogKind::Info,
            {"지금 다시 시작", "나중에"}};
}

TEST_F(DialogFixture, ShowsTheTitleMessageAndButtonsWithTheFirstAsDefault) {
    GtkWidget* dialog = show(prompt());
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Plumeboard 업데이트 준비됨");
    EXPECT_EQ(text_of(dialog),
              "Plumeboard 1.2.0 다운로드와 검증이 끝났어요.\n\n지금 적용하고 다시 시작할까요?");
    // The dialog is requested without a parent window, so it must stand on its own.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
    GtkMessageType type{};
    g_object_get(dialog, "message-type", &type, nullptr);
    EXPECT_EQ(type, GTK_MESSAGE_INFO);
    // The accepting button sits last, where GTK desktops put it.
    EXPECT_EQ(button_labels(dialog), (std::vector<std::string>{"나중에", "지금 다시 시작"}));
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 0);
    ASSERT_NE(accept, nullptr);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(accept)), "지금 다시 시작");
    EXPECT_TRUE(gtk_widget_has_default(accept));
    // Showing a dialog must not answer it. The callback waits for a response.
    EXPECT_TRUE(answers.empty());
}

TEST_F(DialogFixture, EachWayOfAnsweringGivesItsAnswerExactlyOnce) {
    const struct {
        const char* name;
        gint response;
        DialogAnswer answer;
    } rows[] = {
        {"accept", 0, "지금 다시 시작"},
        {"decline", 1, "나중에"},
        {"window closed", GTK_RESPONSE_DELETE_EVENT, std::nullopt},
        {"escape", GTK_RESPONSE_NONE, std::nullopt},
    };
    for (const auto& row : rows) {
        // Cleared for every row, so that the count of one below is about this dialog alone.
        answers.clear();
        GtkWidget* dialog = show(prompt());
        ASSERT_NE(dialog, nullptr) << row.name;
        // The first response closes the dialog. The extra reference keeps the object valid for the
        // second response, until the unref at the end of the row.
        g_object_ref(dialog);
        gtk_dialog_response(GTK_DIALOG(dialog), row.response);
        // A second response (a double click, say) answers nothing more.
        gtk_dialog_response(GTK_DIALOG(dialog), 0);
        // Pending work runs before the count, so an answer that was queued instead of given at
        // once would show up as a second entry.
        run_pending_gtk();
        ASSERT_EQ(answers.size(), 1u) << row.name;
        EXPECT_EQ(answers[0], row.answer) << row.name;
        EXPECT_TRUE(service->open_dialogs().empty()) << row.name;
        g_object_unref(dialog);
    }
}

TEST_F(DialogFixture, WithoutButtonsTheSingleOkButtonAnswersOk) {
    GtkWidget* dialog = show({"Plumeboard 업데이트",
                              "업데이트를 적용하지 못했어요.\nFailed to move the new app into place",
                              DialogKind::Error,
                              {}});
    ASSERT_NE(dialog, nullptr);
    // An empty button list still gives a dialog with one button, and it has response id 0 like a
    // first button from the spec would.
    EXPECT_EQ(button_labels(dialog), std::vector<std::string>{kDefaultButton});
    GtkMessageType type{};
    g_object_get(dialog, "message-type", &type, nullptr);
    EXPECT_EQ(type, GTK_MESSAGE_ERROR);
    gtk_dialog_response(GTK_DIALOG(dialog), 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], DialogAnswer("Ok"));
}

TEST_F(DialogFixture, TextsAreShownAsTheyAreWithoutMarkupFormatsOrMnemonics) {
    // The strings carry characters that GTK could interpret: tags for markup, percent signs for
    // its printf-style constructors and underscores for mnemonics. The second button's label must
    // also come back as the answer with its underscore intact.
    GtkWidget* dialog = show({"%s %n", "<b>굵게</b> %s %d & _밑줄", DialogKind::Warning, {"_예", "아니_오"}});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of(dialog), "<b>굵게</b> %s %d & _밑줄");
    // Starts as TRUE, so the check passes only if the property was really read and is off.
    gboolean markup = TRUE;
    g_object_get(dialog, "use-markup", &markup, nullptr);
    EXPECT_FALSE(markup);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "%s %n");
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 0);
    EXPECT_FALSE(gtk_button_get_use_underline(GTK_BUTTON(accept)));
    gtk_dialog_response(GTK_DIALOG(dialog), 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], DialogAnswer("아니_오"));
}

TEST_F(DialogFixture, DialogsOpenTogetherAreAnsweredApart) {
    GtkWidget* first = show(prompt());
    GtkWidget* second = show({"둘째", "", DialogKind::Info, {"네"}});
    ASSERT_EQ(service->open_dialogs(), (std::vector<GtkWidget*>{first, second}));
    // Answered in the reverse of the opening order. The second dialog's label must arrive first,
    // which shows that each dialog kept its own callback and buttons.
    gtk_dialog_response(GTK_DIALOG(second), 0);
    gtk_dialog_response(GTK_DIALOG(first), 1);
    EXPECT_EQ(answers, (std::vector<DialogAnswer>{"네", "나중에"}));
}

TEST_F(DialogFixture, AServiceThatEndsClosesItsDialogsAndDropsTheAnswersUncalled) {
    auto alive = std::make_shared<int>(0);
    // The sole strong reference moves into the callback below, so the weak pointer expires exactly
    // when the service and the queued request have let go of that callback.
    std::weak_ptr<int> watch = alive;
    GtkWidget* dialog = show(prompt());
    ASSERT_NE(dialog, nullptr);
    // Keeps the widget object readable after the service has closed it, for the visibility check
    // below.
    g_object_ref(dialog);
    // One shown, one still on its way to the GTK thread.
    service->show(prompt(), [alive = std::move(alive), this](DialogAnswer a) { answers.push_back(a); });
    service.reset();
    // Gives the request that was still queued its chance to run. With the service gone it must
    // neither open a dialog nor call back.
    run_pending_gtk();
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(gtk_widget_get_visible(dialog));
    EXPECT_TRUE(watch.expired());
    g_object_unref(dialog);
}

}  // namespace
