#pragma once
// Message dialogs of the shell framework's dialog service: a title, a message
// and custom buttons, answered through a callback.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pb::shell {

enum class DialogKind { Info, Warning, Error };

struct MessageDialogSpec {
    std::string title;
    std::string message;
    DialogKind kind = DialogKind::Info;
    // Button labels, the first being the default (accept) button. Empty means
    // the single platform OK button.
    std::vector<std::string> buttons;
};

// The answer: the label of the chosen button, or nothing when the dialog was
// closed without choosing.
using DialogAnswer = std::optional<std::string>;

class DialogService {
public:
    virtual ~DialogService() = default;
    // Shows the dialog and returns at once. `on_answer` is called at most once,
    // on any thread; it may be dropped without being called (for example when
    // the program ends), which callers must treat as a closed dialog.
    virtual void show(MessageDialogSpec desc, std::function<void(DialogAnswer)> on_answer) = 0;
};

}  // namespace pb::shell
