#pragma once

#include <cstdint>

namespace wek::reaper::api
{
// The REAPER API functions the bridge calls, as C function pointer types named after the functions.
// REAPER's objects (projects, tracks, items, takes, sources) are opaque handles; a null project
// means REAPER's current project.
using GetProjectStateChangeCount = int (*) (void* project);
using GetSelectedTrack2 = void* (*) (void* project, int selectedIndex, bool includeMaster);
using GetSelectedTrack = void* (*) (void* project, int selectedIndex);
using GetSetMediaTrackInfo_String = bool (*) (void* track, const char* name, char* buffer, bool set);
using GetMediaTrackInfo_Value = double (*) (void* track, const char* name);
using CountSelectedMediaItems = int (*) (void* project);
using GetSelectedMediaItem = void* (*) (void* project, int index);
using CountTrackMediaItems = int (*) (void* track);
using GetTrackMediaItem = void* (*) (void* track, int index);
using GetMediaItemNumTakes = int (*) (void* item);
using GetMediaItemTake = void* (*) (void* item, int index);
using GetActiveTake = void* (*) (void* item);
using GetMediaItemTake_Source = void* (*) (void* take);
using GetMediaSourceFileName = void (*) (void* source, char* buffer, int bufferSize);
using GetMediaSourceLength = double (*) (void* source, bool* lengthIsQuarterNotes);
using GetMediaSourceSampleRate = int (*) (void* source);
using GetMediaSourceNumChannels = int (*) (void* source);
using PCM_Source_GetPeaks = int (*) (void* source, double peakRate, double startTime, int channels, int frames, int extraType, double* buffer);
using GetMediaItemInfo_Value = double (*) (void* item, const char* name);
using GetMediaItemTakeInfo_Value = double (*) (void* take, const char* name);
using GetSetMediaItemInfo_String = bool (*) (void* item, const char* name, char* buffer, bool set);
using GetSetMediaItemTakeInfo_String = bool (*) (void* take, const char* name, char* buffer, bool set);
// Screensets. REAPER calls a registered window's callback with an action code; its answer is a
// pointer-sized integer (REAPER's LRESULT), since action 0 answers a native window handle. The
// plug-in calls these functions on the message thread only, and REAPER calls the callback there.
using screensetNewCallbackFunc = std::intptr_t (*) (int action, const char* id, void* param, void* actionParm, int actionParmSize);
using screenset_registerNew = void (*) (char* id, screensetNewCallbackFunc callbackFunc, void* param);
using screenset_unregisterByParam = void (*) (void* param);

/** Size of every text buffer handed to REAPER, in bytes. */
constexpr int textBufferSize = 4096;
/** Size of the peak buffer handed to PCM_Source_GetPeaks, in bytes (maxima then minima). */
constexpr int peakBufferBytes = 1024;
/** The low bits of PCM_Source_GetPeaks' answer that count the frames written. */
constexpr int peakFramesMask = 0xfffff;
} // namespace wek::reaper::api
