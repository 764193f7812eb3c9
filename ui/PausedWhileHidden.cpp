#include "ui/PausedWhileHidden.h"

#include "ui/DesktopMouseListening.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace wek::ui
{
namespace
{
/** Every live registration, in the order they were made (message thread only). */
std::vector<PausedWhileHidden*>& registrations()
{
    static std::vector<PausedWhileHidden*> all;
    return all;
}

/** The framework's place of a running timer in its queue of running timers (0 for the one due
    first), which it keeps in the timer and does not publish: named through an explicit
    instantiation, where access is not checked. */
struct QueuePlace
{
    using Member = std::size_t juce::Timer::*;
    friend Member queuePlaceMember (QueuePlace);
};

template <typename Tag, typename Tag::Member member>
struct ExposeMember
{
    friend typename Tag::Member queuePlaceMember (Tag) { return member; }
};

template struct ExposeMember<QueuePlace, &juce::Timer::positionInQueue>;

/** A text caret's blink that an editor paused: the framework's caret keeps its timer private. */
struct PausedCaret
{
    juce::Component::SafePointer<juce::CaretComponent> caret;
    int intervalMs;
    const void* pausedBy;
};

std::vector<PausedCaret>& pausedCarets()
{
    static std::vector<PausedCaret> all;
    return all;
}

juce::Timer& blinkOf (juce::CaretComponent& caret) { return (juce::Timer&) caret; }

void pauseCaretsWithin (juce::Component& component, const void* key)
{
    if (auto* caret = dynamic_cast<juce::CaretComponent*> (&component); caret != nullptr && blinkOf (*caret).isTimerRunning())
    {
        pausedCarets().push_back ({ caret, blinkOf (*caret).getTimerInterval(), key });
        blinkOf (*caret).stopTimer();
    }
    for (auto* child : component.getChildren())
        pauseCaretsWithin (*child, key);
}

} // namespace

bool isInsideAny (const juce::Component* component, std::initializer_list<const juce::Component*> roots)
{
    if (component == nullptr)
        return false;
    return std::any_of (roots.begin(), roots.end(), [component] (const juce::Component* root) {
        return root != nullptr && (root == component || root->isParentOf (component));
    });
}

PausedWhileHidden::PausedWhileHidden (juce::Component& ownerToUse, juce::Timer& timerToPause)
    : owner (&ownerToUse), timer (timerToPause)
{
    registrations().push_back (this);
}

PausedWhileHidden::~PausedWhileHidden()
{
    auto& all = registrations();
    all.erase (std::remove (all.begin(), all.end(), this), all.end());
}

void PausedWhileHidden::pauseWithin (const void* key, std::initializer_list<const juce::Component*> roots)
{
    for (auto* registration : registrations())
        if (registration->timer.isTimerRunning() && isInsideAny (registration->owner.getComponent(), roots))
        {
            registration->pausedIntervalMs = registration->timer.getTimerInterval();
            registration->pausedBy = key;
            registration->timer.stopTimer();
        }
    for (const auto* root : roots)
        if (root != nullptr)
            pauseCaretsWithin (*const_cast<juce::Component*> (root), key);
    DesktopMouseListening::restWithin (key, roots);
}

void PausedWhileHidden::resumeWithin (const void* key)
{
    // A callback may start, stop or destroy other registered timers (and their registrations):
    // every timer is started first, then each is called while its registration still exists.
    std::vector<PausedWhileHidden*> resumed;
    for (auto* registration : registrations())
        if (registration->pausedBy == key)
        {
            registration->pausedBy = nullptr;
            if (registration->owner == nullptr || registration->timer.isTimerRunning())
                continue;
            registration->timer.startTimer (registration->pausedIntervalMs);
            resumed.push_back (registration);
        }
    DesktopMouseListening::resumeWithin (key);
    auto& carets = pausedCarets();
    for (auto& paused : carets)
        if (paused.pausedBy == key && paused.caret != nullptr && ! blinkOf (*paused.caret).isTimerRunning())
            blinkOf (*paused.caret).startTimer (paused.intervalMs);
    carets.erase (std::remove_if (carets.begin(), carets.end(),
                                  [key] (const PausedCaret& paused) { return paused.pausedBy == key || paused.caret == nullptr; }),
                  carets.end());

    for (auto* registration : resumed)
    {
        const auto& all = registrations();
        if (std::find (all.begin(), all.end(), registration) != all.end() && registration->timer.isTimerRunning())
            registration->timer.timerCallback();
    }
}

int PausedWhileHidden::runningWithin (std::initializer_list<const juce::Component*> roots)
{
    const auto& all = registrations();
    return (int) std::count_if (all.begin(), all.end(), [&roots] (const PausedWhileHidden* registration) {
        return registration->timer.isTimerRunning() && isInsideAny (registration->owner.getComponent(), roots);
    });
}

int PausedWhileHidden::runningAnywhere()
{
    const auto& all = registrations();
    return (int) std::count_if (all.begin(), all.end(), [] (const PausedWhileHidden* registration) {
        return registration->timer.isTimerRunning();
    });
}

int runningFrameworkTimers()
{
    struct Probe final : juce::Timer
    {
        void timerCallback() override {}
    } probe;
    // Due after every other running timer (the queue keeps equal countdowns in the order they came).
    probe.startTimer (std::numeric_limits<int>::max() / 2);
    const auto place = probe.*queuePlaceMember (QueuePlace {});
    probe.stopTimer();
    return (int) place;
}
} // namespace wek::ui
