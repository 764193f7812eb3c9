/*
 * Implements the two out-of-line model methods: an audio modification's content change, which
 * reaches its own listeners first and then, when asked, the host through the document controller,
 * and a playback region's time range built from its playback start and end.
 */
#include "platform/ara/standin/AraDocumentController.h"

namespace juce
{
void ARAAudioModification::notifyContentChanged (ARAContentUpdateScopes scopeFlags, bool notifyARAHost)
{
    notifyListeners ([&] (ARAAudioModificationListener& l) { l.didUpdateAudioModificationContent (this, scopeFlags); });

    if (! notifyARAHost)
        return;

    auto* controller = getAudioSource()->getDocumentController();
    // The host call is skipped when the controller is null or the host takes no model updates, but
    // the listeners above have already heard the change in either case.
    if (auto* host = controller != nullptr ? controller->getHostModelUpdateController() : nullptr)
        const_cast<ARA::ARADocumentControllerHostInstance*> (host)->notifyAudioModificationContentChanged (*this, scopeFlags.getFlags());
}

Range<double> ARAPlaybackRegion::getTimeRange (IncludeHeadAndTail includeHeadAndTail) const
{
    auto start = getStartInPlaybackTime();
    auto end = getEndInPlaybackTime();
    if (includeHeadAndTail == IncludeHeadAndTail::yes)
    {
        // Head and tail are both zero here, so yes and no give the same range: start 2.0 with
        // duration 3.0 yields {2.0, 5.0} either way.
        start -= getHeadTime();
        end += getTailTime();
    }
    return { start, end };
}
} // namespace juce
