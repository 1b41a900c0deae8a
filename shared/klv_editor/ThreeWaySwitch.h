#pragma once

#include "ControlKeys.h"
#include "Filmstrip.h"
#include "LeftButtonOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** A lever with several positions, drawn from one frame per position. It is a vertical
    framework slider: bound to a choice parameter, its value is the choice index, and pressing
    or dragging picks the position under the pointer (top = highest index). With `inverted`
    the highest index shows the first frame. */
class ThreeWaySwitch : public LeftButtonOnly<juce::Slider>, public AnswersKeys
{
public:
    /** The image is looked up by resource name in the product's resources. */
    ThreeWaySwitch (const juce::String& imageName, juce::Rectangle<int> bounds, int numPositions = 3,
                    bool inverted = false);
    ~ThreeWaySwitch() override;

    void paint (juce::Graphics&) override;

    /** The arrows move it one position (Up and Right towards the highest index), Page Up and
        End to the highest, Page Down and Home to the lowest; Return steps it round. */
    bool answerKey (const juce::KeyPress&) override;
    /** The framework's own arrow keys are not the lever's: its keys come through `answerKey`. */
    bool keyPressed (const juce::KeyPress&) override { return false; }

    /** The frame that the current value shows. */
    int getFrameIndex() const noexcept;

    const bool inverted;
    const int numPositions;

private:
    Filmstrip filmstrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreeWaySwitch)
};
} // namespace KLV
