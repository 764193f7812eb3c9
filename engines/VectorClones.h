#pragma once

/** Marks a hot loop function to be compiled twice, for the x86-64 baseline and for x86-64-v3
    (AVX2, FMA) and x86-64-v4 (AVX-512); the loader picks the variant the processor supports. Elsewhere it marks nothing. */
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
 #define WEK_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
 #define WEK_VECTOR_CLONES
#endif
