#pragma once

/** Marks a hot loop function to be compiled for the x86-64 baseline, for x86-64-v3 (AVX2, FMA) and
    for x86-64-v4 (AVX-512); the loader picks the variant the processor supports. Elsewhere it marks
    nothing. Sanitizer builds get the baseline only: the loader runs the variant chooser before the
    sanitizer runtime is up, and an instrumented chooser crashes the program at start. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define WEK_VECTOR_CLONES
#elif defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
 #define WEK_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
 #define WEK_VECTOR_CLONES
#endif
