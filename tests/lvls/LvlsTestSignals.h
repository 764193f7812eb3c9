#pragma once

#include "engines/LvlsProcessor.h"

#include <ebur128.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace wek::test::lvls
{
using Options = wek::lvls::LvlsProcessor::ProcessingOptions;

/** Every group of the meter, as the realtime meters together compute them. */
inline Options allRealtime() { return { true, true, true, false }; }

/** Two channels of samples at a rate. */
struct Stereo
{
    double sampleRate = 48000.0;
    std::vector<float> left, right;

    std::size_t size() const { return left.size(); }
    void append (const Stereo& other);
};

/** One stretch of a steady sine: duration in s, peak level in dBFS. */
struct Segment
{
    double seconds;
    double dbfs;
};

/** A sine on both channels through a list of level segments, phase-continuous across them. */
Stereo toneSegments (double sampleRate, double frequency, const std::vector<Segment>& segments);

/** A sine of a peak amplitude (linear) and start phase (radians) on both channels. */
Stereo sine (double sampleRate, double frequency, double amplitude, double seconds, double phase = 0.0);

/** Raises the start of a signal with a raised-cosine fade of `seconds`. An abrupt onset is a step,
    and the band-limited reconstruction of a step overshoots: without the fade the true peak of a
    steady tone would read its onset's ringing. */
void fadeIn (Stereo& signal, double seconds);

/** Independent white noise on the two channels, uniform, of an RMS level in dBFS (fixed seed). */
Stereo noise (double sampleRate, double seconds, double rmsDbfs, std::uint32_t seed);

/** A music-like signal: partials of several pitches with slow level changes, some stereo spread
    and decaying onsets every half second (fixed seed). */
Stereo multitone (double sampleRate, double seconds, std::uint32_t seed);

/** Feeds a meter with a signal in blocks of `blockSize` samples (the last may be shorter) and
    calls `afterBlock` with the number of samples fed so far after each block. */
void feed (wek::lvls::LvlsProcessor& meter, Stereo& signal, int blockSize, Options options,
           float rmsWindowMs = 300.0f, float peakHoldMs = 1000.0f,
           const std::function<void (std::size_t)>& afterBlock = {});

/** Feeds a part of a signal as one block. */
void feedRange (wek::lvls::LvlsProcessor& meter, Stereo& signal, std::size_t start, std::size_t count, Options options,
                float rmsWindowMs = 300.0f, float peakHoldMs = 1000.0f, bool transportStopped = false);

/** libebur128 for two channels, owned. */
class Ebur128
{
public:
    Ebur128 (double sampleRate, int mode);
    ~Ebur128();
    Ebur128 (const Ebur128&) = delete;
    Ebur128& operator= (const Ebur128&) = delete;

    void add (const Stereo& signal, std::size_t start, std::size_t count);
    double momentary();
    double shortTerm();
    double integrated();
    double range();
    /** Largest true peak of both channels, linear. */
    double truePeak();

private:
    double query (int (*reading) (ebur128_state*, double*));

    ebur128_state* state = nullptr;
    std::vector<float> interleaved;
};

/** dB of a linear value. */
double decibels (double linear);
} // namespace wek::test::lvls
