#include "ui/DesktopMouseListening.h"

#include "ui/PausedWhileHidden.h"

#include <algorithm>
#include <vector>

namespace wek::ui
{
namespace
{
/** Every live registration (message thread only). */
std::vector<DesktopMouseListening*>& registrations()
{
    static std::vector<DesktopMouseListening*> all;
    return all;
}

/** The listener a framework text field keeps on the desktop for its whole life, which the field
    does not publish: named through an explicit instantiation, where access is not checked. */
struct TextFieldListenerTag
{
    friend auto textFieldListenerMember (TextFieldListenerTag);
};

template <auto member>
struct ExposeTextFieldListener
{
    friend auto textFieldListenerMember (TextFieldListenerTag) { return member; }
};

template struct ExposeTextFieldListener<&juce::TextEditor::globalMouseListener>;

juce::MouseListener& listenerOf (juce::TextEditor& field)
{
    // The field's listener derives privately from the framework's listener class.
    return (juce::MouseListener&) (field.*textFieldListenerMember (TextFieldListenerTag {}));
}

/** A text field whose listener an editor took off the desktop. */
struct RestingTextField
{
    juce::Component::SafePointer<juce::TextEditor> field;
    const void* restingFor;
};

std::vector<RestingTextField>& restingTextFields()
{
    static std::vector<RestingTextField> all;
    return all;
}

void restTextFieldsWithin (juce::Component& component, const void* key)
{
    if (auto* field = dynamic_cast<juce::TextEditor*> (&component))
    {
        auto& resting = restingTextFields();
        const auto known = std::any_of (resting.begin(), resting.end(), [field] (const RestingTextField& r) { return r.field == field; });
        if (! known)
        {
            juce::Desktop::getInstance().removeGlobalMouseListener (&listenerOf (*field));
            resting.push_back ({ field, key });
        }
    }
    for (auto* child : component.getChildren())
        restTextFieldsWithin (*child, key);
}
} // namespace

DesktopMouseListening::DesktopMouseListening (juce::Component& ownerToUse, juce::MouseListener& listenerToUse, bool listen)
    : owner (&ownerToUse), listener (listenerToUse), wanted (listen)
{
    registrations().push_back (this);
    apply();
}

DesktopMouseListening::~DesktopMouseListening()
{
    wanted = false;
    apply();
    auto& all = registrations();
    all.erase (std::remove (all.begin(), all.end(), this), all.end());
}

void DesktopMouseListening::setListening (bool listen)
{
    wanted = listen;
    apply();
}

void DesktopMouseListening::apply()
{
    const bool wantedOnDesktop = wanted && restingFor == nullptr;
    if (wantedOnDesktop == onDesktop)
        return;
    onDesktop = wantedOnDesktop;
    if (onDesktop)
        juce::Desktop::getInstance().addGlobalMouseListener (&listener);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (&listener);
}

void DesktopMouseListening::restWithin (const void* key, std::initializer_list<const juce::Component*> roots)
{
    for (auto* registration : registrations())
        if (registration->restingFor == nullptr && isInsideAny (registration->owner.getComponent(), roots))
        {
            registration->restingFor = key;
            registration->apply();
        }
    // Fields deleted while they rested (an editor deleted while hidden) leave no entries behind.
    auto& resting = restingTextFields();
    resting.erase (std::remove_if (resting.begin(), resting.end(), [] (const RestingTextField& r) { return r.field == nullptr; }),
                   resting.end());
    for (const auto* root : roots)
        if (root != nullptr)
            restTextFieldsWithin (*const_cast<juce::Component*> (root), key);
}

void DesktopMouseListening::resumeWithin (const void* key)
{
    for (auto* registration : registrations())
        if (registration->restingFor == key)
        {
            registration->restingFor = nullptr;
            registration->apply();
        }
    auto& resting = restingTextFields();
    for (auto& r : resting)
        if (r.restingFor == key && r.field != nullptr)
            juce::Desktop::getInstance().addGlobalMouseListener (&listenerOf (*r.field));
    resting.erase (std::remove_if (resting.begin(), resting.end(),
                                   [key] (const RestingTextField& r) { return r.restingFor == key || r.field == nullptr; }),
                   resting.end());
}

bool desktopMousePollRuns()
{
    // The desktop derives privately from the framework's timer, which runs its poll.
    return ((juce::Timer&) juce::Desktop::getInstance()).isTimerRunning();
}
} // namespace wek::ui
