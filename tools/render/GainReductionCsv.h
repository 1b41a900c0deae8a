#pragma once

#include "RenderTrace.h"

namespace KLV::Render
{
/** One line per block: the time on the output's time line in seconds, the host's
    gain-reduction reading (0 to 1), the gain reduction in dB and the VU needle (0 to 1). */
juce::String gainReductionCsv (const RenderTrace& trace);
} // namespace KLV::Render
