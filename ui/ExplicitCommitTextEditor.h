#pragma once

#include "ui/CopyPasteTextEditor.h"

namespace wek::ui
{
/** An inline text field shown modal over a control while a value is typed: a click outside it
    commits (onReturnKey, unless the text is blank) and leaves editing (onEscapeKey), and then goes
    on to what it landed on. The owner sets onReturnKey and onEscapeKey. Message thread only. */
class ExplicitCommitTextEditor : public CopyPasteTextEditor
{
public:
    ExplicitCommitTextEditor() = default;
    ~ExplicitCommitTextEditor() override;

    /** [message thread] A click blocked by this modal field (see the class comment). */
    void inputAttemptWhenModal() override;
};
} // namespace wek::ui
