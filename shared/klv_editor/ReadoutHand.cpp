#include "ReadoutHand.h"

namespace KLV
{
ReadoutHand::ReadoutHand (ValueReadout& r, std::function<bool (const juce::Component*)> controlTest,
                          std::function<void (const juce::Component&)> showReadout)
    : readout (r),
      isControl (std::move (controlTest)),
      show (std::move (showReadout)),
      restDelay ([this] {
          restDelay.stopTimer();
          if (auto* restedOn = rested.getComponent())
              show (*restedOn);
      })
{
}

ReadoutHand::~ReadoutHand() = default;

void ReadoutHand::mouseEnter (const juce::MouseEvent& e)
{
    if (isControl (e.eventComponent))
    {
        rested = e.eventComponent;
        restDelay.startTimer (restMilliseconds);
    }
}

void ReadoutHand::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == rested.getComponent())
    {
        rested = nullptr;
        restDelay.stopTimer();
        readout.hideSoon();
    }
}

void ReadoutHand::mouseDown (const juce::MouseEvent& e)
{
    restDelay.stopTimer();
    showFor (e);
}

// After a drag or a turn the value stays in sight for as long as the hand rests on the
// control; leaving it (mouseExit, which follows a release outside it) puts it away.
void ReadoutHand::mouseDrag (const juce::MouseEvent& e) { showFor (e); }
void ReadoutHand::mouseUp (const juce::MouseEvent& e) { showFor (e); }

void ReadoutHand::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    restDelay.stopTimer();
    showFor (e);
}

void ReadoutHand::showFor (const juce::MouseEvent& e)
{
    if (isControl (e.eventComponent) && ! e.mods.isRightButtonDown())
        show (*e.eventComponent);
}
} // namespace KLV
