#include "ui/PausedWhileHidden.h"

#include <algorithm>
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

bool isWithin (const juce::Component* component, std::initializer_list<const juce::Component*> roots)
{
    if (component == nullptr)
        return false;
    return std::any_of (roots.begin(), roots.end(), [component] (const juce::Component* root) {
        return root != nullptr && (root == component || root->isParentOf (component));
    });
}
} // namespace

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
        if (registration->timer.isTimerRunning() && isWithin (registration->owner.getComponent(), roots))
        {
            registration->pausedIntervalMs = registration->timer.getTimerInterval();
            registration->pausedBy = key;
            registration->timer.stopTimer();
        }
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
        return registration->timer.isTimerRunning() && isWithin (registration->owner.getComponent(), roots);
    });
}

int PausedWhileHidden::runningAnywhere()
{
    const auto& all = registrations();
    return (int) std::count_if (all.begin(), all.end(), [] (const PausedWhileHidden* registration) {
        return registration->timer.isTimerRunning();
    });
}
} // namespace wek::ui
