/*
 * Checks that the preset selector lists the processor's factory programs in order, shows the
 * current one, and that picking one recalls it on the processor.
 */
#include "OrvelleProcessor.h"
#include "PresetManager.h"

#include <gtest/gtest.h>

using namespace KLV;

TEST (PresetSelector, ListsTheFactoryProgramsShowingTheCurrentOne)
{
    OrvelleProcessor processor;
    PresetManager manager (processor);
    auto& list = manager.getList();

    const juce::StringArray names { "Default", "Bassdrum", "Snare", "Toms", "Voice", "GentleCompression", "Squished" };
    ASSERT_EQ (list.getNumItems(), names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (list.getItemText (i), names[i]);
        // Item IDs are the index plus one, since a JUCE combo box keeps ID 0 for no selection.
        EXPECT_EQ (list.getItemId (i), i + 1);
    }
    EXPECT_EQ (list.getSelectedItemIndex(), 0);
    EXPECT_EQ (list.getText(), "Default");
    EXPECT_EQ (list.getTextWhenNothingSelected(), "No preset Selected");
    EXPECT_FALSE (manager.isShowing());
}

TEST (PresetSelector, PickingAProgramRecallsIt)
{
    OrvelleProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    PresetManager manager (processor);
    // The synchronous notification runs the selection handler before the checks. Index 4 is Voice,
    // whose program sets Gain to 0.67 normalised and Mode to Limit.
    manager.getList().setSelectedItemIndex (4, juce::sendNotificationSync);

    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ (processor.parameterState.getParameter ("Gain")->getValue(), 0.67f);
    EXPECT_EQ (processor.parameterState.getParameter ("Mode")->getCurrentValueAsText(), "Limit");
}
