#pragma once

#include "offline/ContentFingerprint.h"
#include "platform/reaper/FakeReaperHost.h"
#include "platform/window/ForegroundWindow.h"
#include "remote/ReaperHostBridge.h"

#include <memory>
#include <vector>

namespace wek::test
{
using FakeReaperHost = wek::reaper::FakeReaperHost;

/** A fake REAPER, one bridge on it and a record of every catalogue the bridge offered. */
struct ReaperHarness
{
    explicit ReaperHarness (bool followSelection = false)
    {
        bridge = std::make_unique<ReaperHostBridge> (
            [this] (const std::vector<wek::offline::SourceChoice>& catalogue)
            {
                offered.push_back (catalogue);
                return acceptOffers;
            },
            followSelection, [this] { return pollAllowed; });
        bridge->setHostApplication (&reaper);
    }

    ~ReaperHarness() { bridge.reset(); }

    int changeCountReads() const { return reaper.lookups ("GetProjectStateChangeCount"); }

    FakeReaperHost reaper;
    std::unique_ptr<ReaperHostBridge> bridge;
    std::vector<std::vector<wek::offline::SourceChoice>> offered;
    bool acceptOffers = true;
    bool pollAllowed = true;
    /** Who owns the foreground window while the harness lives (the host, until a test says). */
    wek::platform::ForegroundWindow::ScopedScenario foreground { wek::platform::ForegroundWindow::Owner::thisProcess };
};

/** A source of channels x length samples of a fixed, non-periodic test signal at rate. */
inline std::shared_ptr<FakeReaperHost::Source> makeSource (double rate, int channels, int length, const char* file = "/audio/take.wav")
{
    auto source = std::make_shared<FakeReaperHost::Source>();
    source->fileName = file;
    source->sampleRate = rate;
    source->channels.assign ((size_t) channels, std::vector<float> ((size_t) length));
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < length; ++n)
            source->channels[(size_t) c][(size_t) n] = (float) std::sin (0.001 * n * n + 1.7 * c) * (0.9f - 0.2f * (float) c);
    return source;
}

/** The fingerprint the ARA side computes for the same samples: sample-placed windows through
    wek::offline::contentFingerprint, as the ARA audio-source reader would fill them. */
inline std::optional<std::uint64_t> araSideFingerprint (const FakeReaperHost::Source& source)
{
    const auto length = (std::int64_t) source.channels.front().size();
    return wek::offline::contentFingerprint (length, (int) source.channels.size(),
                                             [&] (const wek::offline::ContentFingerprint::Placement& p, wek::offline::ContentFingerprint::Window& w)
    {
        for (size_t c = 0; c < std::min<size_t> (2, source.channels.size()); ++c)
            for (int i = 0; i < p.frames; ++i)
                w[(size_t) i * 2 + c] = source.channels[c][(size_t) (p.startSample + i)];
        return true;
    });
}
} // namespace wek::test
