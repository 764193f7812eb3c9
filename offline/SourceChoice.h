#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace wek::offline
{
/** One analysable take: a region of the host's ARA document or a take the host describes itself.
    A plain value; requests and take catalogues compare lists of them choice by choice. */
struct SourceChoice
{
    /** Identifies the item: the region position ("ITEM:" + microseconds) or the host's item. */
    juce::String itemKey;
    /** Identifies the take within the item. */
    juce::String takeId;
    /** 1-based number of this take among the choices with the same item key. */
    std::int32_t occurrence = 1;
    /** Persistent identifier of the audio source that holds the take's audio (may be empty). */
    juce::String persistentId;
    /** Start on the host timeline, in s. */
    double start = 0.0;
    /** Length, in s. */
    double length = 0.0;
    /** Offset into the source, in s. */
    double sourceOffset = 0.0;
    /** Playback rate (1 = unchanged). */
    double rate = 1.0;
    /** Linear gain. */
    double gain = 1.0;
    /** The choice is a host take rather than an ARA region. */
    bool hostTake = false;
    /** The take is the one its item plays; only usable choices are played back. */
    bool usable = true;
    /** Content fingerprint of the take's audio; valid when matchByFingerprint is set. */
    std::uint64_t fingerprint = 0;
    /** The fingerprint is valid and may be used to find the ARA audio source. */
    bool matchByFingerprint = false;
    /** Absolute path of the take's source file (may be empty). */
    juce::String filePath;

    /** [any thread] Texts, occurrence and flags exactly equal; the five numbers nearly equal
        (see nearlyEqual). */
    bool operator== (const SourceChoice& other) const noexcept;
    bool operator!= (const SourceChoice& other) const noexcept { return ! operator== (other); }

    /** [any thread] Equal when either is non-finite and a == b; otherwise the difference is at
        most the smallest normal double or at most one double epsilon relative to the larger
        magnitude. */
    static bool nearlyEqual (double a, double b) noexcept;
};
} // namespace wek::offline
