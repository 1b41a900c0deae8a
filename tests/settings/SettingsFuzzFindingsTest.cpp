#include "KeptFuzzInputs.h"
#include "SettingsLoadCheck.h"
#include "StandInEditor.h"

#include <gtest/gtest.h>

// Replays the settings fuzzer's starting inputs and every input it found a fault with, checking
// each as the fuzzer does (in the test run's own settings folder).
TEST (SettingsFuzzFindings, EveryKeptInputLoadsConsistently)
{
    KLV::OrvelleProcessor processor;
    KLV::Testing::StandInEditor editor (processor), otherEditor (processor);
    KLV::Menu menu (editor), otherMenu (otherEditor);

    const int replayed = orvelle::test::forEachKeptFuzzInput ("settings", [&] (const juce::File& file, const juce::MemoryBlock& input) {
        EXPECT_EQ (orvelle::test::checkSettingsLoad (menu, otherMenu, input.getData(), input.getSize()), "") << file.getFileName();
    });
    EXPECT_GT (replayed, 0);
    juce::File (menu.getSettingsPath()).deleteFile();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}
