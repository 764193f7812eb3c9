/*
 * Table tests for AnalysisRequest. They cover its float tolerance, which settings hasSameSettings
 * compares for each module, how map settings are compared, when contentRevision counts, and the
 * default values. Every settings case starts from one base request, copies it, changes the copy,
 * and compares in both directions, so the comparison must be symmetric. The table's section labels
 * name module 0 spectrum, 1 correlation, 2 levels and 3 scope; module 4 is unknown and never
 * compares equal.
 */
#include "offline/AnalysisRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using wek::offline::AnalysisRequest;
using wek::offline::SourceChoice;

namespace
{
// Two choices made from the same item compare equal.
SourceChoice regionChoice (const char* item)
{
    SourceChoice choice;
    choice.itemKey = item;
    choice.takeId = "MOD:abc";
    return choice;
}

// Setting hostTake makes a request holding this source not a pure region request, as the revision
// test checks.
SourceChoice hostTakeChoice (const char* item)
{
    auto choice = regionChoice (item);
    choice.hostTake = true;
    return choice;
}

// takeSlot is set to 1 rather than its default of 0, so the case that sets it to 2 is a real
// change.
AnalysisRequest onModule (std::uint8_t module)
{
    AnalysisRequest request;
    request.module = module;
    request.takeSlot = 1;
    request.sources = { regionChoice ("ITEM:0") };
    return request;
}

// same is the result expected from comparing the base request with its changed copy.
struct Case
{
    std::string name;
    std::uint8_t module;
    std::function<void (AnalysisRequest&)> change;
    bool same;
};
} // namespace

TEST (AnalysisRequest, NearlyEqualFloatsFollowTheRelativeAndAbsoluteBounds)
{
    constexpr auto eps = std::numeric_limits<float>::epsilon();
    constexpr auto tiny = std::numeric_limits<float>::min();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct FloatCase { float x, y; bool equal; };
    // Together these cases pin the bounds at one epsilon relative and the smallest normal float
    // absolute. For example, 1 against 1 + eps differs by exactly eps × 1, which is still equal,
    // while 300 against 300.1 differs by about 3.3e-4 relative, far beyond eps. Non-finite values
    // compare only exactly, so NaN equals nothing, not even itself.
    const FloatCase cases[] = {
        { 0.75f, 0.75f, true },
        { 0.75f, std::nextafter (0.75f, 1.0f), true },              // one ulp of 0.75 is eps / 2 relative
        { 1.0f, 1.0f + eps, true },                                 // exactly one epsilon relative
        { 1.0f, 1.0f + 2.0f * eps, false },
        { 300.0f, 300.1f, false },
        { 0.0f, tiny, true },                                       // within the smallest normal
        { 0.0f, 2.0f * tiny, false },
        { -0.0f, 0.0f, true },
        { inf, inf, true },
        { inf, -inf, false },
        { inf, std::numeric_limits<float>::max(), false },
        { nan, nan, false },                                        // non-finite values compare exactly
        { nan, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << " vs " << c.y);
        EXPECT_EQ (AnalysisRequest::nearlyEqual (c.x, c.y), c.equal);
        // The swapped call requires nearlyEqual to be symmetric.
        EXPECT_EQ (AnalysisRequest::nearlyEqual (c.y, c.x), c.equal);
    }
}

TEST (AnalysisRequest, SameSettingsTable)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Source start is a double compared with tolerance, so a denormal away counts as equal.
    // Spectrum ignores columns unless buildMap is set. Levels treats an infinite peak hold as
    // different from 1000. Scope compares everything exactly, including one ulp of slope and
    // crossovers beyond crossoverCount.
    const std::vector<Case> cases = {
        // What every module compares.
        { "identical", 0, [] (AnalysisRequest&) {}, true },
        { "generation never counts", 0, [] (AnalysisRequest& r) { r.generation = 99; }, true },
        { "module differs", 0, [] (AnalysisRequest& r) { r.module = 1; }, false },
        { "take slot differs", 2, [] (AnalysisRequest& r) { r.takeSlot = 2; }, false },
        { "host-file flag differs", 2, [] (AnalysisRequest& r) { r.hostFile = true; }, false },
        { "one more source", 2, [] (AnalysisRequest& r) { r.sources.push_back (regionChoice ("ITEM:1")); }, false },
        { "source differs", 2, [] (AnalysisRequest& r) { r.sources[0].occurrence = 2; }, false },
        { "source start a denormal away", 2, [] (AnalysisRequest& r) { r.sources[0].start = std::nextafter (0.0, 1.0); }, true },
        { "unknown module", 4, [] (AnalysisRequest&) {}, false },

        // Spectrum.
        { "spec fft size", 0, [] (AnalysisRequest& r) { r.specFftSize = 4096; }, false },
        { "spec overlap without map", 0, [] (AnalysisRequest& r) { r.specOverlap = 0.5f; }, false },
        { "spec overlap nearly equal", 0, [] (AnalysisRequest& r) { r.specOverlap = std::nextafter (0.75f, 1.0f); }, true },
        { "spec columns without map", 0, [] (AnalysisRequest& r) { r.columns = 7; }, true },
        { "map flag", 0, [] (AnalysisRequest& r) { r.buildMap = true; }, false },
        { "other modules' settings", 0, [] (AnalysisRequest& r) { r.corrMode = 2; r.rmsWindowMs = 3.0f; r.crossoverCount = 1; }, true },

        // Correlation.
        { "corr fft size", 1, [] (AnalysisRequest& r) { r.corrFftSize = 512; }, false },
        { "corr overlap", 1, [] (AnalysisRequest& r) { r.corrOverlap = 0.5f; }, false },
        { "corr overlap nearly equal", 1, [] (AnalysisRequest& r) { r.corrOverlap = std::nextafter (0.75f, 0.0f); }, true },
        { "corr overlap NaN", 1, [nan] (AnalysisRequest& r) { r.corrOverlap = nan; }, false },
        { "corr mode", 1, [] (AnalysisRequest& r) { r.corrMode = 1; }, false },
        { "corr ignores spec", 1, [] (AnalysisRequest& r) { r.specFftSize = 512; r.buildMap = true; r.columns = 3; }, true },

        // Levels.
        { "peak-rms flag", 2, [] (AnalysisRequest& r) { r.peakRmsVisible = false; }, false },
        { "loudness flag", 2, [] (AnalysisRequest& r) { r.loudnessVisible = false; }, false },
        { "metrics flag", 2, [] (AnalysisRequest& r) { r.metricsVisible = false; }, false },
        { "rms window", 2, [] (AnalysisRequest& r) { r.rmsWindowMs = 301.0f; }, false },
        { "rms window nearly equal", 2, [] (AnalysisRequest& r) { r.rmsWindowMs = std::nextafter (300.0f, 400.0f); }, true },
        { "peak hold", 2, [] (AnalysisRequest& r) { r.peakHoldMs = 999.0f; }, false },
        { "peak hold infinite", 2, [] (AnalysisRequest& r) { r.peakHoldMs = std::numeric_limits<float>::infinity(); }, false },
        { "levels ignore columns", 2, [] (AnalysisRequest& r) { r.columns = 3; }, true },

        // Scope: everything exact, also inactive crossovers.
        { "crossover count", 3, [] (AnalysisRequest& r) { r.crossoverCount = 4; }, false },
        { "active crossover", 3, [] (AnalysisRequest& r) { r.crossoverFrequencies[0] = 135.0; }, false },
        { "inactive crossover", 3, [] (AnalysisRequest& r) { r.crossoverFrequencies[4] = std::nextafter (10000.0, 20000.0); }, false },
        { "slope one ulp", 3, [] (AnalysisRequest& r) { r.scopeSlope = std::nextafter (0.0f, 1.0f); }, false },
        { "scope columns", 3, [] (AnalysisRequest& r) { r.columns = 511; }, false },
        { "scope ignores spec", 3, [] (AnalysisRequest& r) { r.specOverlap = 0.1f; }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a = onModule (c.module);
        // Scope cases use 3 active crossovers, so index 4 lies beyond the active count and the
        // inactive crossover case tests what it claims.
        a.crossoverCount = c.module == 3 ? 3 : a.crossoverCount;
        auto b = a;
        c.change (b);
        EXPECT_EQ (a.hasSameSettings (b), c.same);
        EXPECT_EQ (b.hasSameSettings (a), c.same);
    }
}

TEST (AnalysisRequest, MapComparesColumnsRowsAndTimeOverlapButNotSpecOverlap)
{
    struct MapCase { const char* name; std::function<void (AnalysisRequest&)> change; bool same; };
    // With buildMap set, specOverlap is ignored, while columns, rows and FFT size are compared.
    // mapTimeOverlap is compared with tolerance, so moving it to the smallest normal still counts
    // as equal.
    const MapCase cases[] = {
        { "spec overlap", [] (AnalysisRequest& r) { r.specOverlap = 0.5f; }, true },
        { "columns", [] (AnalysisRequest& r) { r.columns = 100; }, false },
        { "rows", [] (AnalysisRequest& r) { r.mapRows = 300; }, false },
        { "time overlap", [] (AnalysisRequest& r) { r.mapTimeOverlap = 0.5f; }, false },
        { "time overlap nearly", [] (AnalysisRequest& r) { r.mapTimeOverlap = std::numeric_limits<float>::min(); }, true },
        { "fft size", [] (AnalysisRequest& r) { r.specFftSize = 8192; }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a = onModule (0);
        a.buildMap = true;
        // 200 rows, so the change to 300 is a real difference.
        a.mapRows = 200;
        auto b = a;
        c.change (b);
        EXPECT_EQ (a.hasSameSettings (b), c.same);
    }
}

TEST (AnalysisRequest, ContentRevisionCountsOnlyBetweenPureRegionRequests)
{
    struct RevisionCase { const char* name; bool hostFile; bool hostTakeSource; bool same; };
    // A contentRevision change only makes requests differ when neither hostFile nor a host-take
    // source is involved.
    const RevisionCase cases[] = {
        { "pure region requests", false, false, false },
        { "host-file requests", true, false, true },
        { "requests with a host take", false, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a = onModule (1);
        a.hostFile = c.hostFile;
        a.sources = { c.hostTakeSource ? hostTakeChoice ("REAPER:x") : regionChoice ("ITEM:0") };
        auto b = a;
        // The two requests differ only by a contentRevision one higher.
        b.contentRevision = a.contentRevision + 1;
        EXPECT_EQ (a.isPureRegionRequest(), ! c.hostFile && ! c.hostTakeSource);
        EXPECT_EQ (a.hasSameSettings (b), c.same);
    }
}

TEST (AnalysisRequest, DefaultsAreTheProcessorsDefaults)
{
    const AnalysisRequest r;
    // Pins every default, so changing one in AnalysisRequest breaks this test until the value here
    // is updated.
    EXPECT_EQ (r.crossoverFrequencies, (std::array<double, 5> { 134.0, 523.0, 2093.0, 5000.0, 10000.0 }));
    EXPECT_EQ (r.crossoverCount, 5u);
    EXPECT_EQ (r.columns, 512u);
    EXPECT_EQ (r.specFftSize, 2048u);
    EXPECT_EQ (r.specOverlap, 0.75f);
    EXPECT_EQ (r.mapRows, 2u);
    EXPECT_EQ (r.corrFftSize, 2048u);
    EXPECT_EQ (r.corrOverlap, 0.75f);
    EXPECT_EQ (r.rmsWindowMs, 300.0f);
    EXPECT_EQ (r.peakHoldMs, 1000.0f);
    EXPECT_TRUE (r.peakRmsVisible && r.loudnessVisible && r.metricsVisible);
    EXPECT_EQ (r.takeSlot, 0);
    EXPECT_EQ (r.generation, 0u);
}
