#include "BenchSupport.h"
#include "engines/FftwPlans.h"
#include "support/XvfbAtoms.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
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

/** Prints as usual and remembers every benchmark's real time per iteration; a benchmark run
    repeatedly (--benchmark_repetitions) counts with the median of its repetitions. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()].push_back (run.GetAdjustedRealTime());
            // With --benchmark_report_aggregates_only only the aggregates arrive.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        if (ratios().empty())
            return;
        std::printf ("\nRatios (measured / reference, same run):\n");
        for (const auto& [measured, reference] : ratios())
        {
            const auto m = timeOf (measured);
            const auto r = timeOf (reference);
            if (m <= 0.0 || r <= 0.0)
                continue;
            std::printf ("  %-40s / %-32s = %8.3f\n", measured.c_str(), reference.c_str(), m / r);
        }
    }

private:
    /** The median of a benchmark's repetitions (the mean of the middle two for an even count). */
    static double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    }

    /** The real time per iteration of a benchmark; 0 when it did not run. */
    double timeOf (const std::string& name) const
    {
        if (const auto m = medians.find (name); m != medians.end())
            return m->second;
        const auto t = times.find (name);
        return t != times.end() ? median (t->second) : 0.0;
    }

    std::map<std::string, std::vector<double>> times;
    std::map<std::string, double> medians;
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
    // The FFT plans are measured in the background once made; every benchmark times the measured
    // plans that a running plug-in uses. This share keeps them for the whole run.
    const wek::fft::SharedFftwPlans plans;
    plans->waitUntilMeasured();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
