// A dialog back end for tests: it records every view put up (with its
// labels and fields as shown) and answers from a script. A blocking dialog
// takes the next scripted answer at once (none left: cancelled); an
// asynchronous one takes it at the next asynchronous phase, or when the
// test presses a button itself.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dialog.h"

namespace dialogtest {

enum Button { OK, YES, NO, CANCEL };

struct Answer {
    Button button;
    std::string field, field2;  // typed into the view's fields; kept when empty
    bool keepFields;            // false: the fields become field and field2 even when empty
    Answer(Button button, std::string field = "", std::string field2 = "", bool keepFields = true)
        : button(button), field(std::move(field)), field2(std::move(field2)), keepFields(keepFields)
    {
    }
};

struct Shown {
    DialogKind kind;
    bool modal;
    std::string title, prompt, field, field2;
};

inline std::deque<Answer>& Script()
{
    static std::deque<Answer> script;
    return script;
}
inline std::vector<Shown>& ShownViews()
{
    static std::vector<Shown> shown;
    return shown;
}

inline void Press(DialogKind kind, const Answer& answer)
{
    DialogView& view = Dialog_View(kind);
    if (!answer.keepFields || !answer.field.empty()) view.field = answer.field;
    if (!answer.keepFields || !answer.field2.empty()) view.field2 = answer.field2;
    switch (answer.button) {
    case OK:
        if (kind == DIALOG_INPUT_QUERY) Dialog_PressInputOK();
        else if (kind == DIALOG_LOGIN) Dialog_PressLoginOK();
        else if (kind == DIALOG_MESSAGE) Dialog_PressMessage(0);
        else Dialog_PressQuestion(true);
        break;
    case YES: Dialog_PressQuestion(true); break;
    case NO: Dialog_PressQuestion(false); break;
    case CANCEL: Dialog_PressCancel(kind); break;
    }
}

inline void AnswerNext(DialogKind kind)
{
    if (Script().empty()) {
        Dialog_PressCancel(kind);
        return;
    }
    Answer answer = Script().front();
    Script().pop_front();
    Press(kind, answer);
}

inline void Show(DialogKind kind)
{
    const DialogView& view = Dialog_View(kind);
    ShownViews().push_back({kind, view.modal, view.title, view.prompt, view.field, view.field2});
}
inline void Poll(DialogKind kind)
{
    if (!Script().empty()) AnswerNext(kind);
}
inline void Hide(DialogKind) {}

inline const DialogBackend& Backend()
{
    static const DialogBackend backend = {Show, AnswerNext, Poll, Hide};
    return backend;
}

// Installs the scripted back end for one test; the headless one comes back
// after it.
struct ScriptedDialogs {
    const DialogBackend* previous;
    ScriptedDialogs() : previous(Dialog_GetBackend())
    {
        Script().clear();
        ShownViews().clear();
        Dialog_Reset();
        Dialog_SetBackend(&Backend());
    }
    ~ScriptedDialogs()
    {
        Dialog_SetBackend(previous);
        Dialog_Reset();
    }
};

}  // namespace dialogtest
