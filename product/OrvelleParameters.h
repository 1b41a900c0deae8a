#pragma once

namespace KLV
{
/** The product's regular parameters by index: the processor's tables, the engine's
    parameterChanged, the editor's controls and the presets all name them this way. */
enum OrvelleParameterIndex
{
    powerParameter = 0,
    gainParameter = 1,
    peakReductionParameter = 2,
    modeParameter = 3,
    vuLevelParameter = 4
};
} // namespace KLV
