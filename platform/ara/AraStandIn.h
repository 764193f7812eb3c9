#pragma once

// The host-document layer without the ARA SDK: JUCE's ARA plug-in classes re-created over an
// in-memory document that a host (platform/ara/AraTestHost.h) builds and edits.
#include "platform/ara/standin/AraTypes.h"
#include "platform/ara/standin/AraModelObjects.h"
#include "platform/ara/standin/AraDocumentController.h"
#include "platform/ara/standin/AraPlugInInstanceRoles.h"
#include "platform/ara/standin/AraAudioSourceReader.h"
