#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define KLV_CHANNEL_LANES_SSE2 1
#endif

// Where the compiler can build single functions for AVX, two channels' dot products take four
// products per instruction on processors that have it, chosen when the program starts.
#if KLV_CHANNEL_LANES_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define KLV_CHANNEL_LANES_AVX 1
#endif

namespace KLV
{
/** The same quantity for a group of channels that run side by side, one lane per channel.
    Every operation works lane by lane with the rounding of plain double arithmetic, so a
    channel gets bit for bit the same result in a group of one as in a group of two. */
template <int Width>
struct Lanes
{
    std::array<double, (size_t) Width> v;

    Lanes() = default;
    Lanes (double x) noexcept { v.fill (x); } // the same value in every lane

    /** `p` on a 16-byte boundary (only the vector version relies on it). */
    static Lanes loadAligned (const double* p) noexcept { return load (p); }

    static Lanes load (const double* p) noexcept
    {
        Lanes r;
        std::copy_n (p, Width, r.v.begin());
        return r;
    }

    void store (double* p) const noexcept { std::copy_n (v.begin(), Width, p); }
    double operator[] (int lane) const noexcept { return v[(size_t) lane]; }

    template <typename Op>
    static Lanes map (Lanes a, Lanes b, Op op) noexcept
    {
        for (size_t i = 0; i < (size_t) Width; ++i)
            a.v[i] = op (a.v[i], b.v[i]);
        return a;
    }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return map (a, b, [] (double x, double y) { return x + y; }); }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return map (a, b, [] (double x, double y) { return x - y; }); }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return map (a, b, [] (double x, double y) { return x * y; }); }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return map (a, b, [] (double x, double y) { return x / y; }); }

    /** std::clamp in every lane. */
    friend Lanes clamp (Lanes a, double low, double high) noexcept
    {
        for (auto& x : a.v)
            x = std::clamp (x, low, high);
        return a;
    }

    /** Lanes that are not finite numbers become 0. */
    friend Lanes finiteOrSilence (Lanes a) noexcept
    {
        for (auto& x : a.v)
            x = std::isfinite (x) ? x : 0.0;
        return a;
    }
};

#if KLV_CHANNEL_LANES_SSE2
/** Two channels in the two lanes of one SSE2 register, which every x86-64 processor has. */
template <>
struct Lanes<2>
{
    __m128d v;

    Lanes() = default;
    Lanes (double x) noexcept : v (_mm_set1_pd (x)) {}
    explicit Lanes (__m128d x) noexcept : v (x) {}

    static Lanes load (const double* p) noexcept { return Lanes (_mm_loadu_pd (p)); }
    static Lanes loadAligned (const double* p) noexcept { return Lanes (_mm_load_pd (p)); }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    double operator[] (int lane) const noexcept { return _mm_cvtsd_f64 (lane == 0 ? v : _mm_unpackhi_pd (v, v)); }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return Lanes (_mm_add_pd (a.v, b.v)); }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return Lanes (_mm_sub_pd (a.v, b.v)); }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return Lanes (_mm_mul_pd (a.v, b.v)); }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return Lanes (_mm_div_pd (a.v, b.v)); }

    /** As std::clamp: max (low, x) keeps x unless x < low, min (high, .) keeps it unless
        high < it, and a lane that is not a number stays one. */
    friend Lanes clamp (Lanes a, double low, double high) noexcept
    {
        return Lanes (_mm_min_pd (_mm_set1_pd (high), _mm_max_pd (_mm_set1_pd (low), a.v)));
    }

    /** x - x is 0 exactly for finite x and not a number otherwise. */
    friend Lanes finiteOrSilence (Lanes a) noexcept
    {
        const __m128d finite = _mm_cmpeq_pd (_mm_sub_pd (a.v, a.v), _mm_setzero_pd());
        return Lanes (_mm_and_pd (a.v, finite));
    }
};
#endif

#if KLV_CHANNEL_LANES_AVX
/** Whether this processor runs AVX instructions; asked once, when the program starts. */
inline const bool processorHasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();

/** dotFrames for two channels with AVX: one register holds the even tap's product of both
    channels in its low half and the odd tap's in its high half, so its two halves are exactly
    the even and odd sums of the two-register version below, added in the same order. */
__attribute__ ((target ("avx"), noinline)) inline Lanes<2> dotFramePairsAvx (const double* taps, const double* frames, int count) noexcept
{
    __m256d sums = _mm256_setzero_pd();
    int k = 0;
    for (; k + 1 < count; k += 2)
        sums = _mm256_add_pd (sums, _mm256_mul_pd (_mm256_loadu_pd (taps + 2 * k), _mm256_loadu_pd (frames + 2 * k)));
    const __m128d even = _mm256_castpd256_pd128 (sums);
    const __m128d odd = _mm256_extractf128_pd (sums, 1);
    const __m128d last = k < count ? _mm_mul_pd (_mm_loadu_pd (taps + 2 * k), _mm_loadu_pd (frames + 2 * k)) : _mm_setzero_pd();
    return Lanes<2> (_mm_add_pd (odd, _mm_add_pd (last, even)));
}
#endif

/** A filter's taps against `count` consecutive frames of Width channels each (one value per
    channel and frame); `taps` holds every tap Width times over, so it lines up with the
    frames, and for Width 2 starts on a 16-byte boundary. The even and the odd taps are summed apart and then joined, as the pairwise
    vector sum of a single channel does, so each channel's result is rounded the same way
    whether it runs alone or beside another. */
template <int Width>
inline Lanes<Width> dotFrames (const double* taps, const double* frames, int count) noexcept
{
    if constexpr (Width == 1)
    {
        Lanes<2> sum (0.0);
        int k = 0;
        for (; k + 1 < count; k += 2)
            sum = sum + Lanes<2>::load (taps + k) * Lanes<2>::load (frames + k);
        const double last = k < count ? taps[k] * frames[k] : 0.0;
        return sum[1] + (last + sum[0]);
    }
    else
    {
       #if KLV_CHANNEL_LANES_AVX
        if constexpr (Width == 2)
            if (processorHasAvx)
                return dotFramePairsAvx (taps, frames, count);
       #endif
        using V = Lanes<Width>;
        V even (0.0), odd (0.0);
        int k = 0;
        for (; k + 1 < count; k += 2)
        {
            even = even + V::loadAligned (taps + k * Width) * V::load (frames + k * Width);
            odd = odd + V::loadAligned (taps + (k + 1) * Width) * V::load (frames + (k + 1) * Width);
        }
        const V last = k < count ? V::loadAligned (taps + k * Width) * V::load (frames + k * Width) : V (0.0);
        return odd + (last + even);
    }
}
} // namespace KLV
