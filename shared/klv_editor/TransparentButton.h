#pragma once

#include "LeftButtonOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** An invisible push button over part of the panel image: the image beneath shows through,
    and the whole rectangle takes clicks. */
class TransparentButton : public LeftButtonOnly<juce::Button>
{
public:
    explicit TransparentButton (const juce::String& name);
    ~TransparentButton() override;

protected:
    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentButton)
};
} // namespace KLV
