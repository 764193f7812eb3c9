#include "BenchSupport.h"
#include "support/XvfbAtoms.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<std::string, std::string>>& ratios()
{
    static std::vector<std::pair<std::string, std::string>> list;
    return list;
}

/** Prints as usual and remembers every benchmark's real time per iteration. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void printRatios() const
    {
        if (ratios().empty())
            return;
        std::printf ("\nRatios (measured / reference, same run):\n");
        for (const auto& [measured, reference] : ratios())
        {
            const auto m = times.find (measured);
            const auto r = times.find (reference);
            if (m == times.end() || r == times.end() || r->second <= 0.0)
                continue;
            std::printf ("  %-40s / %-32s = %8.3f\n", measured.c_str(), reference.c_str(), m->second / r->second);
        }
    }

private:
    std::map<std::string, double> times;
};
} // namespace

namespace wek::bench
{
bool registerRatio (const std::string& measured, const std::string& reference)
{
    ratios().emplace_back (measured, reference);
    return true;
}
} // namespace wek::bench

int main (int argc, char** argv)
{
    wek::test::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
