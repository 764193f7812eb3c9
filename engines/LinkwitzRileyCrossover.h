#pragma once

namespace wek::dsp
{
/** Linkwitz-Riley crossover tree (placeholder until the engine lands). */
class LinkwitzRileyCrossover
{
public:
    /** The default crossover frequencies in Hz. */
    static constexpr double defaultFrequencies[5] = { 134.0, 523.0, 2093.0, 5000.0, 10000.0 };
};
} // namespace wek::dsp
