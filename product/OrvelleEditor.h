#pragma once

#include "BaseEditor.h"

namespace KLV
{
/** The product panel: the editor shell with the power lamp and lever, the GAIN and PEAK
    REDUCTION knobs, the COMP / LIMIT lever, the VU needle and the meter source lever placed
    over the panel image. Every control is owned by the shell's registry. */
class OrvelleEditor final : public BaseEditor
{
public:
    explicit OrvelleEditor (BaseProcessor&);
    ~OrvelleEditor() override;

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelleEditor)
};
} // namespace KLV
