/*
 * Builds fixed test signals (stepped sines, plain sines, faded onsets, seeded noise and a
 * synthetic multitone), feeds them to an LvlsProcessor in blocks, and wraps libebur128 as a
 * reference meter for two channels. Every Stereo keeps left and right at equal length, and
 * feedRange relies on that when it points a buffer at both channels from the same start. feed cuts
 * a signal into consecutive feedRange calls. Ebur128 creates its state in the constructor, frees
 * it in the destructor, and interleaves samples into a reused scratch vector before each add.
 */
#include "LvlsTestSignals.h"

#include <cmath>
#include <random>
#include <stdexcept>

namespace wek::test::lvls
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
} // namespace

// The other signal's sampleRate is ignored, so only signals of the same rate should be appended.
void Stereo::append (const Stereo& other)
{
    left.insert (left.end(), other.left.begin(), other.left.end());
    right.insert (right.end(), other.right.begin(), other.right.end());
}

Stereo toneSegments (double sampleRate, double frequency, const std::vector<Segment>& segments)
{
    Stereo s;
    s.sampleRate = sampleRate;
    // n is never reset between segments and the sine uses this absolute sample index, which keeps
    // the phase continuous: with 1.0 s at -6 dBFS then 0.5 s at -20 dBFS at 48 kHz, samples 0 to
    // 47999 have peak 0.501 and samples 48000 to 71999 have peak 0.1.
    std::size_t n = 0;
    for (const auto& segment : segments)
    {
        // dBFS to a linear peak: -6 dB gives 10^(-0.3), about 0.501.
        const auto amplitude = std::pow (10.0, segment.dbfs / 20.0);
        const auto end = n + (std::size_t) std::llround (segment.seconds * sampleRate);
        for (; n < end; ++n)
        {
            const auto x = (float) (amplitude * std::sin (twoPi * frequency * (double) n / sampleRate));
            s.left.push_back (x);
            s.right.push_back (x);
        }
    }
    return s;
}

Stereo sine (double sampleRate, double frequency, double amplitude, double seconds, double phase)
{
    Stereo s;
    s.sampleRate = sampleRate;
    // Rounded to the nearest sample: 0.5 s at 44100 Hz gives 22050 samples.
    const auto count = (std::size_t) std::llround (seconds * sampleRate);
    s.left.resize (count);
    for (std::size_t n = 0; n < count; ++n)
        s.left[n] = (float) (amplitude * std::sin (twoPi * frequency * (double) n / sampleRate + phase));
    s.right = s.left;
    return s;
}

void fadeIn (Stereo& signal, double seconds)
{
    // The fade is clamped to the signal's length, so a fade longer than the signal spreads its
    // curve over the whole signal, and an empty signal skips the loop without dividing by zero.
    const auto length = std::min (signal.size(), (std::size_t) std::llround (seconds * signal.sampleRate));
    for (std::size_t n = 0; n < length; ++n)
    {
        // Half a cosine period, from 0 at the first sample towards 1 at sample length, which is
        // never reached: with length 4 the gains are 0, 0.146, 0.5 and 0.854, and later samples
        // are untouched.
        const auto gain = (float) (0.5 - 0.5 * std::cos (twoPi * 0.5 * (double) n / (double) length));
        signal.left[n] *= gain;
        signal.right[n] *= gain;
    }
}

Stereo noise (double sampleRate, double seconds, double rmsDbfs, std::uint32_t seed)
{
    Stereo s;
    s.sampleRate = sampleRate;
    const auto count = (std::size_t) std::llround (seconds * sampleRate);
    // Uniform in [-a, a] has RMS a / sqrt 3.
    const auto a = std::pow (10.0, rmsDbfs / 20.0) * std::sqrt (3.0);
    // One generator is drawn alternately for left and right, so the channels differ but the whole
    // signal repeats exactly for a given seed.
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (-a, a);
    s.left.resize (count);
    s.right.resize (count);
    for (std::size_t n = 0; n < count; ++n)
    {
        s.left[n] = (float) uniform (random);
        s.right[n] = (float) uniform (random);
    }
    return s;
}

Stereo multitone (double sampleRate, double seconds, std::uint32_t seed)
{
    struct Partial
    {
        double frequency, amplitude, pan, lfoRate, lfoPhase, phase;
    };

    std::mt19937 random (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<Partial> partials;
    // 12 roots times 3 harmonics give 36 partials, each with a small upward detune, amplitude 0.05
    // divided by the harmonic, and a random pan, LFO rate and phases. Draws in a braced list are
    // made left to right, so the result is fixed for a seed.
    for (const auto root : { 55.0, 110.0, 164.8, 220.0, 329.6, 440.0, 659.3, 880.0, 1318.5, 2637.0, 5274.0, 9000.0 })
        for (int harmonic = 1; harmonic <= 3; ++harmonic)
            partials.push_back ({ root * harmonic * (1.0 + 0.002 * unit (random)), 0.05 / harmonic, unit (random),
                                  0.05 + 0.3 * unit (random), twoPi * unit (random), twoPi * unit (random) });

    Stereo s;
    s.sampleRate = sampleRate;
    const auto count = (std::size_t) std::llround (seconds * sampleRate);
    s.left.resize (count);
    s.right.resize (count);
    for (std::size_t n = 0; n < count; ++n)
    {
        const auto t = (double) n / sampleRate;
        // Sections of different loudness, and a decaying onset every half second.
        const auto section = 0.35 + 0.65 * (0.5 + 0.5 * std::sin (twoPi * 0.031 * t));
        // Jumps to 1.0 at every half-second mark and decays towards 0.6: a quarter second in, 0.6
        // + 0.4·e^-2 ≈ 0.654.
        const auto onset = 0.6 + 0.4 * std::exp (-8.0 * std::fmod (t, 0.5));
        double l = 0.0, r = 0.0;
        for (const auto& p : partials)
        {
            // Each partial's level moves between 0.1 and 1.0 of its amplitude.
            const auto level = p.amplitude * (0.55 + 0.45 * std::sin (twoPi * p.lfoRate * t + p.lfoPhase));
            const auto x = level * std::sin (twoPi * p.frequency * t + p.phase);
            // Linear pan: pan 0 puts a partial wholly left, pan 1 wholly right.
            l += x * (1.0 - p.pan);
            r += x * p.pan;
        }
        s.left[n] = (float) (l * section * onset);
        s.right[n] = (float) (r * section * onset);
    }
    return s;
}

void feedRange (wek::lvls::LvlsProcessor& meter, Stereo& signal, std::size_t start, std::size_t count, Options options,
                float rmsWindowMs, float peakHoldMs, bool transportStopped)
{
    // The caller must keep start + count within the signal, because the block is built directly
    // from the vectors' samples at start.
    float* channels[] = { signal.left.data() + start, signal.right.data() + start };
    const juce::AudioBuffer<float> block (channels, 2, (int) count);
    meter.processBlock (block, rmsWindowMs, peakHoldMs, transportStopped, options);
}

void feed (wek::lvls::LvlsProcessor& meter, Stereo& signal, int blockSize, Options options, float rmsWindowMs,
           float peakHoldMs, const std::function<void (std::size_t)>& afterBlock)
{
    // The last block is shorter: 1000 samples in blocks of 512 give 512 and 488, and afterBlock
    // receives 512, then 1000. transportStopped keeps its default of false here.
    for (std::size_t start = 0; start < signal.size(); start += (std::size_t) blockSize)
    {
        const auto count = std::min ((std::size_t) blockSize, signal.size() - start);
        feedRange (meter, signal, start, count, options, rmsWindowMs, peakHoldMs);
        if (afterBlock)
            afterBlock (start + count);
    }
}

//==============================================================================
Ebur128::Ebur128 (double sampleRate, int mode)
    : state (ebur128_init (2, (unsigned long) std::llround (sampleRate), mode))
{
    // Throwing here means a constructed Ebur128 never holds a null state.
    if (state == nullptr)
        throw std::runtime_error ("ebur128_init failed");
}

// The state is passed by address so the library can release it and clear the pointer.
Ebur128::~Ebur128() { ebur128_destroy (&state); }

void Ebur128::add (const Stereo& signal, std::size_t start, std::size_t count)
{
    // The scratch vector is reused across calls and laid out L, R, L, R for count frames.
    interleaved.resize (count * 2);
    for (std::size_t i = 0; i < count; ++i)
    {
        interleaved[2 * i] = signal.left[start + i];
        interleaved[2 * i + 1] = signal.right[start + i];
    }
    ebur128_add_frames_float (state, interleaved.data(), count);
}

// The four loudness getters share this path through a function pointer. The result is whatever the
// reading wrote into value, which starts at 0.0.
double Ebur128::query (int (*reading) (ebur128_state*, double*))
{
    double value = 0.0;
    reading (state, &value);
    return value;
}

double Ebur128::momentary() { return query (ebur128_loudness_momentary); }
double Ebur128::shortTerm() { return query (ebur128_loudness_shortterm); }
double Ebur128::integrated() { return query (ebur128_loudness_global); }
double Ebur128::range() { return query (ebur128_loudness_range); }

double Ebur128::truePeak()
{
    double left = 0.0, right = 0.0;
    ebur128_true_peak (state, 0, &left);
    ebur128_true_peak (state, 1, &right);
    return std::max (left, right);
}

// 0.5 gives about -6.02 dB, and 0 gives minus infinity.
double decibels (double linear) { return 20.0 * std::log10 (linear); }
} // namespace wek::test::lvls
