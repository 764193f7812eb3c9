#include "ui/ExplicitCommitTextEditor.h"

namespace wek::ui
{
ExplicitCommitTextEditor::~ExplicitCommitTextEditor() = default;

void ExplicitCommitTextEditor::inputAttemptWhenModal()
{
    // The press goes on to what it landed on once the field has closed. Either callback may
    // delete the field: each runs from a copy, and the second only while the field still exists
    // and is still modal.
    const juce::Component::SafePointer<ExplicitCommitTextEditor> safe (this);
    if (getText().trim().isNotEmpty() && onReturnKey)
    {
        const auto commit = onReturnKey;
        commit();
    }
    if (safe != nullptr && isCurrentlyModal (false) && onEscapeKey)
    {
        const auto leave = onEscapeKey;
        leave();
    }
}
} // namespace wek::ui
