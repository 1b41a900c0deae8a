/*
 * Designs the interpolator and decimator for an oversampling factor as windowed sincs under a
 * Dolph-Chebyshev window built from its cosine series. design writes the forward taps, then
 * reversed copies, then reversed copies with every tap doubled, so it must finish before either
 * reversed set is read. Both filters have order 32 L with their centre at tap 16 L.
 */
#include "OversamplingFilters.h"

#include <cmath>

namespace KLV
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double sideLobeRatio = 3981.0717055349733; // 72 dB
    constexpr double windowScale = 0.00050237728630191591; // 2 / sideLobeRatio

    double chebyshevPolynomial (int order, double x)
    {
        return std::abs (x) <= 1.0 ? std::cos (std::acos (x) * order)
                                   : std::cosh (std::acosh (x) * order);
    }

    double sinc (double a)
    {
        return std::abs (a) <= 2.220446049250313e-16 ? 1.0 : std::sin (a) / a;
    }

    double cutoffFor (int factor)
    {
        // At L = 1 the cutoff is pi, so sinc is zero at every other integer offset; both filters
        // collapse to a single tap of 1 at index 16, a plain delay.
        return factor == 1 ? pi : 2.9845130209103035 / factor; // 0.95 pi / L
    }
} // namespace

double OversamplingFilters::window (int n, int m)
{
    // Indices outside 0..m get 0; the polyphase split relies on this.
    if (n < 0 || n > m)
        return 0.0;

    const int length = m + 1;
    const double x0 = std::cosh (std::acosh (sideLobeRatio) * (1.0 / m));
    double numerator = 0.0, denominator = 0.0;

    for (int i = 1; i <= m / 2; ++i)
    {
        const double t = chebyshevPolynomial (m, std::cos (i * pi / length) * x0);
        numerator += t * std::cos (i * (n - m / 2) * 2.0 * pi / length);
        denominator += t;
    }

    // At the centre n = m/2 every cosine is 1, so numerator equals denominator and the window
    // peaks at exactly 1.
    return (1.0 + windowScale * numerator) / (1.0 + windowScale * denominator);
}

void OversamplingFilters::design (int oversampling)
{
    factor = oversampling;
    const int order = 32 * factor;
    const int centre = order / 2;
    const double cutoff = cutoffFor (factor);
    downsamplerLength = order + 1;

    for (auto& row : upsamplerTaps)
        row.fill (0.0);
    downsamplerTaps.fill (0.0);

    for (int j = 0; j < factor; ++j)
    {
        for (int k = 0; k < upsamplerLength; ++k)
        {
            // Phase j takes every L-th tap starting at j. At L = 4, n reaches 128 + j, past the
            // order, so the last tap of phases 1 to 3 is 0.
            const int n = k * factor + j;
            // The factor L makes up for the amplitude lost to the inserted zeros.
            upsamplerTaps[(size_t) j][(size_t) k] = (factor * cutoff / pi) * sinc (cutoff * (n - centre)) * window (n, order);
        }
    }

    for (int k = 0; k <= order; ++k)
        downsamplerTaps[(size_t) k] = sinc (cutoff * (k - centre)) * (cutoff / pi) * window (k, order);

    for (size_t j = 0; j < upsamplerTaps.size(); ++j)
        for (size_t k = 0; k < (size_t) upsamplerLength; ++k)
            upsamplerReversed[j][k] = upsamplerTaps[j][(size_t) upsamplerLength - 1 - k];

    downsamplerReversed.fill (0.0);
    for (int k = 0; k <= order; ++k)
        downsamplerReversed[(size_t) k] = downsamplerTaps[(size_t) (order - k)];

    for (size_t j = 0; j < upsamplerReversed.size(); ++j)
        for (size_t k = 0; k < 2 * (size_t) upsamplerLength; ++k)
            upsamplerReversedPairs[j][k] = upsamplerReversed[j][k / 2];
    for (size_t k = 0; k < downsamplerReversedPairs.size(); ++k)
        downsamplerReversedPairs[k] = downsamplerReversed[k / 2];
}
} // namespace KLV
