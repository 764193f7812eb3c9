#pragma once

#include "offline/AnalysisRequest.h"

#include <cstdint>

namespace wek::offline
{
/** What the processor last offered one worker: the request's settings without its sources, and the
    revision of the document the sources were made at. A request with the same settings made at the
    same revision carries the same sources, so the worker would drop it; the processor then skips
    making it (copying and comparing every source choice of a large document on every 60 Hz tick). */
class RequestMemo
{
public:
    /** [message thread] True when settings (sources not looked at) and revision are those offered
        last and nothing since asked for the request to run again. */
    bool repeats (const AnalysisRequest& settings, std::uint64_t revision) const
    {
        return offered && revision == offeredRevision && settings.hasSameSettings (offeredSettings);
    }

    /** [message thread] Remembers an offered request's settings (its sources are left out). */
    void remember (const AnalysisRequest& request, std::uint64_t revision)
    {
        offeredSettings = request;
        offeredSettings.sources.clear();
        offeredRevision = revision;
        offered = true;
    }

    /** [message thread] The next request is made and offered whatever it holds. */
    void forget() noexcept { offered = false; }

private:
    AnalysisRequest offeredSettings;
    std::uint64_t offeredRevision = 0;
    bool offered = false;
};
} // namespace wek::offline
