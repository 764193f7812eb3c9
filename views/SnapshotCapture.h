#pragma once

#include "views/SnapshotStore.h"

#include <cstdint>
#include <functional>

class PluginProcessor;

namespace wek::spec
{
class SpecProcessor;

/** Capture of the spectrum the curve view shows into a snapshot slot. Message thread only; the
    engine's published arrays are read without a lock. */
namespace snapshot_capture
{
/** Reads a parameter's plain value by its base id; null when the parameter is absent. */
using ParameterReader = std::function<const std::atomic<float>* (const char* baseId)>;

/** Where the curves come from: the realtime engine, or the spectrum processor of an offline
    result (which picks the curves by monitor mode only). */
struct Source
{
    const SpecProcessor* engine = nullptr;
    double sampleRate = 0.0;
    bool offline = false;
};

/** [message thread] Copies the source's curves into slot `slot`, keeping its name, colour and gain,
    and makes it visible. Curve A and B follow "spec/freq/monitor-mode"; each is the max-hold
    spectrum when its graph type parameter is 0.5 or more, else the average. A second curve is taken
    live when graph 2 is shown (or its parameter is absent) or split view is on in LR or MS, offline
    only in LR and MS. The capture is checked against the record rules (FFT size a power of two
    512..16384, finite positive rate, finite values) before anything is stored: true only when the
    slot took the capture and the state holds it; otherwise the slot and the state are untouched. */
bool captureInto (SnapshotStore& store, std::uint64_t slot, const Source& source, const ParameterReader& read);

/** [message thread] captureInto with the processor's source: the current offline result's spectrum
    while offline mode is active (nothing when there is none), else the realtime engine. */
bool captureSnapshot (PluginProcessor& processor, SnapshotStore& store, std::uint64_t slot);
} // namespace snapshot_capture
} // namespace wek::spec
