#include "FileBytes.h"
#include "MenuOnStandIn.h"
#include "PresetExport.h"
#include "PresetText.h"
#include "ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

using namespace KLV;
using KLV::Testing::bytesOf;

namespace
{
// The expected text at default parameter values: a header, a blank line, then the knobs, the
// toggles and the switch in the editor's registration order, each line ending in CRLF. A choice
// line carries the choice index and its name. Power appears twice because both the lamp and the
// switch are bound to it.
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
        // Passes the three control lists separately, so the export follows their order: all knobs
        // first, then all toggles, then all switches.
        return PresetExport::buildText (processor, editor.getMenuKnobs(), editor.getMenuToggles(), editor.getMenuSwitches());
    }

    // Takes a normalised value from 0 to 1, not a value in the parameter's own range. For example,
    // 1.0 on vuLevel lands on its last choice, index 2, Input.
    void set (int index, float normalisedValue) { processor.setParameterValue (index, normalisedValue); }

    /** Answers the save dialog of a new export with the target. */
    void exportTo (const juce::File& target)
    {
        menu.savePreset();
        // The recorded dialog keeps only the callback. Calling it here is the user picking target,
        // and an empty juce::File is how a cancelled dialog answers.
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
    // Traced into the text below: mode 1.0 gives index 1, Limit; vuLevel 1.0 gives index 2, Input;
    // power 0 gives Off on both power lines; the knobs print 1 and 0.57.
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

TEST_F (PresetExporting, WhatIsSavedIsReadBackAsItWas)
{
    // The renderer's --state reads the same text through the same definition.
    for (const auto& [index, value] : { std::pair { OrvelleProcessor::mode, 1.0f }, { OrvelleProcessor::vuLevel, 0.0f },
                                        { OrvelleProcessor::power, 0.0f }, { OrvelleProcessor::gain, 0.815f },
                                        { OrvelleProcessor::peakReduction, 0.57f } })
        set (index, value);
    // The same bytes a user's saved file would hold; both the format check and apply must accept
    // them for the round trip to close.
    const auto text = exportText();
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE (PresetText::looksLikePresetText (bytes));

    OrvelleProcessor restored;
    const auto applied = PresetText::apply (text, restored);
    ASSERT_TRUE (applied.wasOk()) << applied.getErrorMessage();
    // Compares every regular parameter in normalised form, so a value that came back only as
    // rounded text would differ here.
    for (int i = 0; i < processor.getNumRegularParameters(); ++i)
        EXPECT_FLOAT_EQ (restored.getParameters()[i]->getValue(), processor.getParameters()[i]->getValue())
            << processor.getParameterId (i);
}

TEST_F (PresetExporting, AControlWithoutAChoiceParameterEndsWithAnEmptyName)
{
    // One toggle's ID matches no parameter, and the other's ID names the float Gain parameter but
    // is set by hand with no attachment. Both lines give the toggle state as 0 or 1 and an empty
    // choice name after the space. They appear after the existing toggles and before the switch,
    // because toggles.add appends them.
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
    // Twenty lines of older text are far longer than the export, so a write that did not truncate
    // would leave a tail behind the new text.
    target.replaceWithText (juce::String::repeatedString ("an older and much longer preset\n", 20));

    exportTo (target);

    EXPECT_EQ (bytesOf (target), defaultExport);
    // Exactly one entry: no temporary or backup file is left beside the target.
    EXPECT_EQ (documents().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PresetExporting, CancellingWritesNothing)
{
    documents().createDirectory();

    exportTo (juce::File());

    EXPECT_EQ (documents().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetExporting, AFailedWriteLeavesTheTargetAsItWasAndSaysWhy)
{
    const auto target = documents().getChildFile ("mine.h");
    documents().createDirectory();
    target.replaceWithText ("kept");

    {
        // The default export is longer than 32 bytes, so the write comes back short. The inner
        // block lifts the limit before the checks read the file.
        const Testing::ScopedFileSizeLimit fullDisk (32);
        exportTo (target);
    }

    EXPECT_EQ (bytesOf (target), "kept");
    // One entry: the partial write left no extra file in the documents folder.
    EXPECT_EQ (documents().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A folder in the target's place is left alone too, and a folder that is not there
    // cannot take the file.
    const auto folder = documents().getChildFile ("folder.h");
    folder.createDirectory();
    // A folder at the target path has to stay a folder, and the next target's parent folder does
    // not exist.
    exportTo (folder);
    EXPECT_TRUE (folder.isDirectory());
    const auto nowhere = documents().getChildFile ("gone/mine.h");
    exportTo (nowhere);
    EXPECT_FALSE (nowhere.exists());

    // Each failure is told to the user in a box of the editor, naming the file and the reason.
    const char* reasons[] = { "the disk took only part of the file", "a folder of that name is in the way",
                              "the folder cannot be written to (No such file or directory)" };
    const juce::File targets[] = { target, folder, nowhere };
    // One message per failed export, in the order of the three exportTo calls above, which is also
    // the order of reasons and targets.
    ASSERT_EQ (services.messages.size(), std::size (reasons));
    for (size_t i = 0; i < std::size (reasons); ++i)
    {
        const auto& message = services.messages[i];
        EXPECT_EQ (message.title, "Save Preset...");
        EXPECT_TRUE (message.text.startsWith ("The preset could not be saved to " + targets[i].getFullPathName() + ": "))
            << message.text;
        EXPECT_TRUE (message.text.contains (reasons[i])) << message.text;
        EXPECT_EQ (message.associatedComponent, &editor);
    }
}

TEST_F (PresetExporting, ASuccessfulExportSaysNothing)
{
    documents().createDirectory();
    exportTo (documents().getChildFile ("fine.h"));
    // A successful export records no message, so the message list alone tells success from
    // failure.
    EXPECT_TRUE (services.messages.empty());
}
