#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace wek::offline
{
/** The resampled audio of a run's sources, kept from the first pass of the correlation page for its
    second, so that each source goes through the resampling kernel once instead of twice. Bounded by
    a budget of bytes over the whole run: a source whose audio no longer fits (or whose buffer cannot
    be allocated) is resampled again in the second pass, which gives the same samples. */
class ResampledAudioKeep
{
public:
    /** 256 MiB: about 11 minutes of stereo audio at 48 kHz. */
    static constexpr std::size_t defaultBudgetBytes = std::size_t { 256 } << 20;

    /** One source's audio as its pass fed the engines: two channels, gain applied, non-finite samples
        zeroed. */
    struct Audio
    {
        std::unique_ptr<float[]> left, right;
        std::int64_t length = 0;
        /** Source samples per kept sample. */
        double ratio = 0.0;
        /** Set once the pass that filled it ran to the end; until then the samples are not whole. */
        bool complete = false;
    };

    /** [worker thread] budgetBytes: the most the kept audio of all sources may take. */
    explicit ResampledAudioKeep (std::size_t budgetBytes = defaultBudgetBytes) noexcept : budget (budgetBytes) {}

    /** [worker thread] The audio of the source at index (its place in the run's order of sources),
        resampled by ratio (source samples per output sample) to length samples: the buffers kept for it
        earlier, else new buffers of length samples per channel (not yet complete); null when length is
        below 1, the length or ratio differs from the ones kept, or the audio does not fit the rest of
        the budget or cannot be allocated. */
    Audio* audioFor (std::size_t index, std::int64_t length, double ratio);

    /** [worker thread] Bytes of audio held, in bytes. */
    std::size_t getBytesKept() const noexcept { return used; }

private:
    const std::size_t budget;
    std::size_t used = 0;
    std::map<std::size_t, Audio> kept;
};
} // namespace wek::offline
