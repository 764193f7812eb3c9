/*
 * Builds snapshot records byte by byte for the store tests. Bytes appends little-endian integers
 * and IEEE float bit patterns by shifting, RecordSpec holds every field together with separate
 * declared counts and value counts, and makeRecord writes them in record order. The editA hook
 * changes curve A values, and the tail hook appends or cuts bytes after the record is complete.
 * Together these let tests build records whose declared counts, lengths or values disagree with
 * the data.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace wek::spec::testing
{
/** Little-endian bytes written by hand, independent of the stream classes the store uses. */
struct Bytes
{
    std::vector<std::uint8_t> data;

    Bytes& u8 (std::uint8_t v)
    {
        data.push_back (v);
        return *this;
    }
    Bytes& u32 (std::uint32_t v)
    {
        // Byte i takes bits 8i to 8i+7, lowest first: 0xff336699 is written as 99 66 33 ff.
        for (int i = 0; i < 4; ++i)
            data.push_back ((std::uint8_t) (v >> (8 * i)));
        return *this;
    }
    // The cast keeps the two's-complement pattern, so -513 is written as 0xfffffdff.
    Bytes& i32 (std::int32_t v) { return u32 ((std::uint32_t) v); }
    Bytes& f32 (float v)
    {
        std::uint32_t bits;
        // memcpy copies the float's bit pattern unchanged, and the pattern is then written like
        // any u32.
        std::memcpy (&bits, &v, 4);
        return u32 (bits);
    }
    Bytes& f64 (double v)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            data.push_back ((std::uint8_t) (bits >> (8 * i)));
        return *this;
    }
    // Copies the bytes into a MemoryBlock that a stream can read.
    juce::MemoryBlock block() const { return { data.data(), data.size() }; }
};

/** The fields of a record as the test writes them; curve values are k * 0.5 - 100 (A) and
    -k (B) unless a test changes them. */
struct RecordSpec
{
    std::int32_t fftSize = 1024;
    double sampleRate = 48000.0;
    std::uint8_t second = 0;
    std::uint32_t colour = 0xff336699;
    std::uint8_t visible = 1;
    float gain = -3.5f;
    // countA and countB are only the counts written into the record. valuesA and valuesB decide
    // how many floats actually follow. The defaults give one curve of 513 values.
    std::int32_t countA = 513, countB = 0;
    std::int32_t valuesA = 513, valuesB = 0;
    std::function<void (Bytes&)> tail;
    std::function<void (std::vector<float>&)> editA;
};

inline Bytes makeRecord (const RecordSpec& r)
{
    Bytes b;
    b.i32 (r.fftSize).f64 (r.sampleRate).u8 (r.second).u32 (r.colour).u8 (r.visible).f32 (r.gain);
    // A negative valuesA gives an empty curve instead of a huge size_t.
    std::vector<float> a ((size_t) std::max (0, r.valuesA));
    for (size_t k = 0; k < a.size(); ++k)
        a[k] = (float) k * 0.5f - 100.0f;
    // editA runs before curve A is written, so its changes end up in the bytes.
    if (r.editA)
        r.editA (a);
    b.i32 (r.countA);
    for (const auto v : a)
        b.f32 (v);
    b.i32 (r.countB);
    // Curve B values are written as -k. A valuesB of zero or less writes nothing.
    for (int k = 0; k < r.valuesB; ++k)
        b.f32 ((float) -k);
    // tail runs on the finished record, so it can append bytes or truncate at any point.
    if (r.tail)
        r.tail (b);
    return b;
}

// Sets the flag and 513 matching B values, which gives the valid two-curve record of 4134 bytes.
inline RecordSpec twoCurves()
{
    RecordSpec r;
    r.second = 1;
    r.countB = r.valuesB = 513;
    return r;
}
} // namespace wek::spec::testing
