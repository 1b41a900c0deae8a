#pragma once

#include <cmath>
#include <limits>

namespace KLV::Render
{
/** Decibels relative to full scale; minus infinity for silence. */
inline double toDecibels (double level)
{
    return level > 0.0 ? 20.0 * std::log10 (level) : -std::numeric_limits<double>::infinity();
}

/** The level `decibels` relative to full scale stands for. */
inline double fromDecibels (double decibels)
{
    return std::pow (10.0, decibels / 20.0);
}
} // namespace KLV::Render
