#pragma once

// JUCE's ARA plug-in classes (juce::ARADocumentControllerSpecialisation, ARADocument,
// ARAAudioSource, ARAAudioModification, ARAPlaybackRegion, ARARegionSequence, the renderers, the
// editor view, ARAAudioSourceReader, the archive streams and filters and the processor and editor
// extensions). Built with the ARA SDK (WEK_ARA_SDK_DIR) these are JUCE's own; without it, a
// stand-in with the same names and call shapes over an in-memory document.
#if WEK_HAS_ARA_SDK
 #include "platform/ara/AraSdk.h"
#else
 #include "platform/ara/AraStandIn.h"
#endif
