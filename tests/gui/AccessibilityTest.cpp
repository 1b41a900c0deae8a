#include "EditorFixture.h"

#include "OrvelleParameters.h"

namespace KLV::Testing
{
namespace
{
    using AccessibilityTest = EditorFixture;

    // Throws rather than returning null, so a control without a handler fails the test at that
    // case instead of crashing it.
    juce::AccessibilityHandler& handlerOf (juce::Component& component)
    {
        auto* handler = component.getAccessibilityHandler();
        if (handler == nullptr)
            throw std::runtime_error ("no accessibility handler");
        return *handler;
    }

    juce::String valueOf (juce::Component& component)
    {
        auto* value = handlerOf (component).getValueInterface();
        return value == nullptr ? juce::String ("<none>") : value->getCurrentValueAsString();
    }
} // namespace

TEST_F (AccessibilityTest, ControlsReadAsSlidersTogglesAndButtonsWithTheirParametersText)
{
    showInWindow();
    automate (gainParameter, 0.57f);
    automate (modeParameter, 1.0f);

    struct Case
    {
        const char* what;
        juce::Component& control;
        juce::AccessibilityRole role;
        juce::String title, value;
    };
    // Power was never changed, so both power controls read "On"; mode was automated to 1 above and
    // reads "Limit".
    const Case cases[] = {
        { "gain knob", controlFor (gainParameter), juce::AccessibilityRole::slider, "Gain", parameter (gainParameter).getCurrentValueAsText() },
        { "peak reduction knob", controlFor (peakReductionParameter), juce::AccessibilityRole::slider, "Peak Reduction", parameter (peakReductionParameter).getCurrentValueAsText() },
        { "power lamp", controlFor (powerParameter, 0), juce::AccessibilityRole::toggleButton, "Power", "On" },
        { "power lever", controlFor (powerParameter, 1), juce::AccessibilityRole::toggleButton, "Power", "On" },
        { "mode lever", controlFor (modeParameter), juce::AccessibilityRole::toggleButton, "Mode", "Limit" },
        { "meter source lever", controlFor (vuLevelParameter), juce::AccessibilityRole::slider, "Meter Source", "GainRed" },
        { "logo hot spot", childTitled ("About"), juce::AccessibilityRole::button, "About", "<none>" },
        { "banner", childTitled ("Kelvaro"), juce::AccessibilityRole::button, "Kelvaro", "<none>" },
        { "settings button", childTitled ("Settings"), juce::AccessibilityRole::button, "Settings", "<none>" },
    };
    for (const auto& c : cases)
    {
        auto& handler = handlerOf (c.control);
        EXPECT_EQ (handler.getRole(), c.role) << c.what;
        EXPECT_EQ (handler.getTitle(), c.title) << c.what;
        EXPECT_EQ (valueOf (c.control), c.value) << c.what;
    }
    // Ties the reader's text to a concrete number: 0.57 normalised on the gain shows as 5.70.
    EXPECT_EQ (valueOf (controlFor (gainParameter)), "5.70");
}

TEST_F (AccessibilityTest, TogglesReportTheirCheckedStateAndCanBeToggledThroughTheReader)
{
    showInWindow();
    auto& lever = controlFor (powerParameter, 1);
    auto& handler = handlerOf (lever);
    EXPECT_TRUE (handler.getCurrentState().isCheckable());
    EXPECT_TRUE (handler.getCurrentState().isChecked());

    // Toggling the lever through the reader must reach the parameter, and the lamp, which shares
    // that parameter, must uncheck too.
    ASSERT_TRUE (handler.getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_EQ (parameter (powerParameter).getCurrentValueAsText(), "Off");
    EXPECT_FALSE (handler.getCurrentState().isChecked());
    EXPECT_FALSE (handlerOf (controlFor (powerParameter, 0)).getCurrentState().isChecked());
    EXPECT_EQ (valueOf (lever), "Off");
}

TEST_F (AccessibilityTest, TheAboutCardIsReachableOnlyWhileItIsOpen)
{
    showInWindow();
    auto& about = editor->getAbout();
    EXPECT_EQ (about.getAccessibilityHandler(), nullptr);
    EXPECT_EQ (about.getVersionLabel().getAccessibilityHandler(), nullptr);

    editor->showAbout();
    EXPECT_NE (about.getVersionLabel().getAccessibilityHandler(), nullptr);

    about.close();
    EXPECT_EQ (about.getVersionLabel().getAccessibilityHandler(), nullptr);
}

TEST_F (AccessibilityTest, AReaderCanSetAKnobThroughItsValue)
{
    showInWindow();
    auto* value = handlerOf (controlFor (peakReductionParameter)).getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    // The value set through the reader lands on the normalised parameter value unchanged.
    value->setValue (0.5);
    EXPECT_NEAR (parameter (peakReductionParameter).getValue(), 0.5f, 1e-6f);
}
} // namespace KLV::Testing
