// Capture of the shown spectrum into a snapshot slot.

#include "views/SnapshotCapture.h"

#include "engines/SpecProcessor.h"
#include "offline/AnalysisResult.h"
#include "processor/PluginProcessor.h"
#include "views/RealtimeSpecView.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace wek::spec::snapshot_capture
{
namespace
{
/** Copies n/2 + 1 values of a published array; empty for n < 1 or more bins than the engine holds. */
std::vector<float> copyCurve (const float* source, int fftSize)
{
    // Integer division gives the bin count, e.g. fftSize 1024 copies 513 values; a count above
    // SpecProcessor::maxBins yields an empty curve, which the length check in captureInto then
    // refuses.
    if (fftSize < 1 || fftSize / 2 + 1 > SpecProcessor::maxBins)
        return {};
    return std::vector<float> (source, source + fftSize / 2 + 1);
}

bool allFinite (const std::vector<float>& curve)
{
    // An empty vector passes, so a capture without a curve B is not refused here.
    return std::all_of (curve.begin(), curve.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace

bool captureInto (SnapshotStore& store, std::uint64_t slot, const Source& source, const ParameterReader& read)
{
    if (slot >= store.snapshots.size() || source.engine == nullptr)
        return false;
    // Synchronising may change the slot count, so the index is checked again afterwards.
    store.synchroniseState();
    if (slot >= store.snapshots.size())
        return false;

    // A parameter the reader does not know gives nullopt, so each caller picks its own default for
    // absence.
    const auto value = [&read] (const char* id) -> std::optional<float>
    {
        if (const auto* parameter = read (id))
            return parameter->load (std::memory_order_relaxed);
        return std::nullopt;
    };
    const auto atLeastHalf = [&value] (const char* id, bool whenAbsent)
    {
        const auto v = value (id);
        // The 0.5 threshold turns a 0/1 parameter into a flag, e.g. 0.5 reads as on and 0.49 as
        // off.
        return v.has_value() ? *v >= 0.5f : whenAbsent;
    };

    const auto mode = value ("spec/freq/monitor-mode");
    // A missing monitor-mode parameter and any negative value both select mode 0.
    const auto channels = monitorChannels (mode.has_value() ? std::max (*mode, 0.0f) : 0.0f);

    bool twoCurves;
    if (source.offline)
        twoCurves = channels.pair;
    else
        twoCurves = (channels.pair && atLeastHalf ("spec/freq/split-view", false)) || atLeastHalf ("spec/freq/graph-2", true);

    // Both curves come from one published frame.
    const auto published = source.engine->readPublishedLive();
    // Each curve independently takes the max-hold array when its type parameter is at least 0.5,
    // else the average, always for the given view.
    const auto curveSource = [&] (int view, const char* typeId)
    {
        return atLeastHalf (typeId, false) ? published.publishedMaximum (view) : published.publishedAverage (view);
    };

    SpectrumSnapshot fresh;
    // Only the curves, sample rate and FFT size are replaced; name, colour and gain stay as the
    // slot had them.
    const auto& old = store.snapshots[(size_t) slot];
    fresh.name = old.name;
    fresh.colour = old.colour;
    fresh.gainDb = old.gainDb;
    fresh.visible = true;
    fresh.sampleRate = source.sampleRate;
    // The FFT size comes from the same published frame, so the copied length matches the frame the
    // values belong to.
    fresh.fftSize = published.fftSize();
    fresh.curveA = copyCurve (curveSource (channels.first, "spec/freq/graph-1-type"), fresh.fftSize);
    if (twoCurves)
    {
        fresh.curveB = copyCurve (curveSource (channels.second, "spec/freq/graph-2-type"), fresh.fftSize);
        fresh.hasSecondCurve = true;
    }

    // Only a capture the record can hold is stored, so the slot never shows data the state lost.
    if (! SnapshotStore::isValidFftSize (fresh.fftSize) || ! std::isfinite (fresh.sampleRate) || fresh.sampleRate <= 0.0
        || fresh.curveA.size() != (size_t) SnapshotStore::curveLength (fresh.fftSize) || ! allFinite (fresh.curveA)
        || ! allFinite (fresh.curveB))
        return false;
    // Reached only after every check passed, so a refused capture never changes the slot or the
    // persisted state.
    fresh.hasData = true;

    // The slot is replaced as a whole and the state persisted at once.
    store.snapshots[(size_t) slot] = std::move (fresh);
    store.persistState();
    return true;
}

bool captureSnapshot (PluginProcessor& processor, SnapshotStore& store, std::uint64_t slot)
{
    const ParameterReader read = [&processor] (const char* id) -> const std::atomic<float>*
    { return processor.getRawParameterValue (id); };

    if (processor.isOfflineModeActive())
    {
        const auto result = processor.getAnalysisResult(); // held while the curves are copied
        if (result == nullptr || result->spec == nullptr)
            return false;
        // Offline captures use the sample rate stored with the analysis, not the live stream's.
        return captureInto (store, slot, { result->spec.get(), result->specSampleRate, true }, read);
    }
    return captureInto (store, slot, { &processor.specProcessor, processor.specProcessor.liveStream.sampleRate, false },
                        read);
}
} // namespace wek::spec::snapshot_capture
