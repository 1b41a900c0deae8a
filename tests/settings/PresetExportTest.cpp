#include "FileBytes.h"
#include "MenuOnStandIn.h"
#include "PresetExport.h"
#include "ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

using namespace KLV;
using KLV::Testing::bytesOf;

namespace
{
const char* defaultExport = "Preset for Orvelle\r\n"
                            "\r\n"
                            "Gain: 0.235\r\n"
                            "PeakRedc: 0\r\n"
                            "Power: 1 On\r\n"
                            "Power: 1 On\r\n"
                            "Mode: 0 Compress\r\n"
                            "VULevel: 1 GainRed\r\n";

struct PresetExporting : ::testing::Test, Testing::MenuOnStandIn
{
    juce::String exportText()
    {
        return PresetExport::buildText (processor, editor.getMenuKnobs(), editor.getMenuToggles(), editor.getMenuSwitches());
    }

    void set (int index, float normalisedValue) { processor.setParameterValue (index, normalisedValue); }

    /** Answers the save dialog of a new export with the target. */
    void exportTo (const juce::File& target)
    {
        menu.savePreset();
        services.saveDialogs.back().answer (target);
    }

    juce::File documents() { return services.getUserDocumentsFolder(); }
};
} // namespace

TEST_F (PresetExporting, DefaultsGiveTheHeaderAndOneLinePerControl)
{
    EXPECT_EQ (exportText(), defaultExport);
}

TEST_F (PresetExporting, LinesFollowTheControls)
{
    set (OrvelleProcessor::mode, 1.0f);
    set (OrvelleProcessor::vuLevel, 1.0f);
    set (OrvelleProcessor::power, 0.0f);
    set (OrvelleProcessor::gain, 1.0f);
    set (OrvelleProcessor::peakReduction, 0.57f);

    EXPECT_EQ (exportText(), "Preset for Orvelle\r\n\r\n"
                             "Gain: 1\r\n"
                             "PeakRedc: 0.57\r\n"
                             "Power: 0 Off\r\n"
                             "Power: 0 Off\r\n"
                             "Mode: 1 Limit\r\n"
                             "VULevel: 2 Input\r\n");
}

TEST_F (PresetExporting, AControlWithoutAChoiceParameterEndsWithAnEmptyName)
{
    auto* unbound = editor.toggles.add (new juce::ToggleButton());
    unbound->setComponentID ("Missing");
    auto* onAFloat = editor.toggles.add (new juce::ToggleButton());
    onAFloat->setComponentID ("Gain");
    onAFloat->setToggleState (true, juce::dontSendNotification);

    EXPECT_TRUE (exportText().endsWith ("Mode: 0 Compress\r\nMissing: 0 \r\nGain: 1 \r\nVULevel: 1 GainRed\r\n"));
}

TEST_F (PresetExporting, ChosenFileIsReplacedWhole)
{
    const auto target = documents().getChildFile ("mine.h");
    documents().createDirectory();
    target.replaceWithText (juce::String::repeatedString ("an older and much longer preset\n", 20));

    exportTo (target);

    EXPECT_EQ (bytesOf (target), defaultExport);
    EXPECT_EQ (documents().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PresetExporting, CancellingWritesNothing)
{
    documents().createDirectory();

    exportTo (juce::File());

    EXPECT_EQ (documents().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetExporting, AFailedWriteLeavesTheTargetAsItWas)
{
    const auto target = documents().getChildFile ("mine.h");
    documents().createDirectory();
    target.replaceWithText ("kept");

    {
        const Testing::ScopedFileSizeLimit fullDisk (32);
        exportTo (target);
    }

    EXPECT_EQ (bytesOf (target), "kept");
    EXPECT_EQ (documents().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A folder in the target's place is left alone too.
    const auto folder = documents().getChildFile ("folder.h");
    folder.createDirectory();
    exportTo (folder);
    EXPECT_TRUE (folder.isDirectory());
}
