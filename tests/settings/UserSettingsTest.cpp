/*
 * Checks how the menu loads, applies and saves the user's preferences file: knob mode, knob
 * sensitivity and window size. Loading turns the file into knob styles, drag distances and the
 * process-wide desktop scale. Saving writes CRLF JSON and keeps keys it does not know. The fixture
 * resets the global scale afterwards because that state outlives each menu. A file that exists but
 * cannot be read is never overwritten, and choices made then hold for the rest of the session.
 */
#include "FileBytes.h"
#include "MenuOnStandIn.h"
#include "ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

using namespace KLV;
using KLV::Testing::bytesOf;

namespace
{
// Exactly the bytes a save gives at the defaults: three keys in this order, a two-space indent,
// CRLF between lines and none after the closing brace.
const char* defaultFile = "{\r\n  \"knob_mode\": \"linear\",\r\n  \"knob_sensitivity\": \"normal\",\r\n  \"gui_size\": \"m\"\r\n}";

// Creates the parent folder first, since the settings folder does not exist until something is
// saved.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
}

struct UserSettings : ::testing::Test, Testing::MenuOnStandIn
{
    // The desktop scale is shared by the whole process, so a test that changed it would otherwise
    // carry over into later tests.
    ~UserSettings() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    juce::File settingsFile() const { return juce::File (menu.getSettingsPath()); }
    float scale() const { return juce::Desktop::getInstance().getGlobalScaleFactor(); }

    /** Puts the knobs and the window somewhere no preference leaves them. */
    void disturb()
    {
        for (auto* knob : editor.knobs)
        {
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setMouseDragSensitivity (100);
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (0.5f);
    }

    void expectKnobs (juce::Slider::SliderStyle style, int dragDistance) const
    {
        for (auto* knob : editor.knobs)
        {
            EXPECT_EQ (knob->getSliderStyle(), style);
            EXPECT_EQ (knob->getMouseDragSensitivity(), dragDistance);
        }
    }
};
} // namespace

TEST_F (UserSettings, FileLivesInTheMakersFolderUnderTheApplicationDataFolder)
{
    EXPECT_EQ (menu.getSettingsPath(), services.getUserApplicationDataFolder().getFullPathName() + "/Kelvaro/settings.json");
}

TEST_F (UserSettings, WithoutAFileTheDefaultsApplyAndNothingIsWritten)
{
    disturb();
    menu.loadSettings();

    // The defaults: linear mode gives RotaryHorizontalVerticalDrag, normal sensitivity gives a
    // drag distance of 215, and size M gives a scale of 1.0. The missing folder shows that loading
    // alone writes nothing.
    expectKnobs (juce::Slider::RotaryHorizontalVerticalDrag, 215);
    EXPECT_FLOAT_EQ (scale(), 1.0f);
    EXPECT_FALSE (settingsFile().getParentDirectory().exists());
}

TEST_F (UserSettings, LoadingTurnsFileContentIntoPreferences)
{
    using Style = juce::Slider::SliderStyle;
    // The mapping shown by the cases: circular gives Rotary; sensitivity medium gives 290 and low
    // gives 370; sizes xs, s, m, l, xl and xxl give scales 0.8, 0.9, 1.0, 1.1, 1.5 and 2.0.
    const auto linear = juce::Slider::RotaryHorizontalVerticalDrag;
    const auto circular = juce::Slider::Rotary;

    struct Case
    {
        const char* what;
        std::string content;
        Menu::MenuChoice mode, sensitivity, size;
        Style style;
        int dragDistance;
        float scale;
    };
    // Builds a case where the whole file is ignored and every preference stays at its default.
    const auto defaults = [&] (const char* what, std::string content) {
        return Case { what, std::move (content), Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeM, linear, 215, 1.0f };
    };

    // Valid keys are applied one by one, and an unknown word falls back only for its own key.
    // Upper case, wrong types, a syntax error anywhere, a non-object, an oversize file, or
    // over-long nesting or numbers make the whole file count for nothing. The limits shown: 31
    // nested brackets pass and 32 fail; 9 digits pass in a number and in an exponent, while 11 and
    // 10 fail. Digits and brackets inside strings do not count.
    const Case cases[] {
        { "all three", R"({"knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "xl"})",
          Menu::knobModeCircular, Menu::sensitivityLow, Menu::uiSizeXL, circular, 370, 1.5f },
        { "only the size", R"({"gui_size": "xl"})", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeXL, linear, 215, 1.5f },
        { "medium", R"({"knob_sensitivity": "medium"})", Menu::knobModeLinear, Menu::sensitivityMedium, Menu::uiSizeM, linear, 290, 1.0f },
        { "smallest", R"({"gui_size": "xs"})", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeXS, linear, 215, 0.8f },
        { "largest, keys in another order", R"({"gui_size": "xxl", "knob_mode": "circular"})",
          Menu::knobModeCircular, Menu::sensitivityNormal, Menu::uiSizeXXL, circular, 215, 2.0f },
        { "one unknown word", R"({"knob_mode": "sideways", "gui_size": "l"})",
          Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeL, linear, 215, 1.1f },
        { "byte-order mark", "\xef\xbb\xbf{\"gui_size\": \"s\"}", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeS, linear, 215, 0.9f },
        { "text after the object", R"({"gui_size": "l"} and more)", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeL, linear, 215, 1.1f },
        defaults ("upper case", R"({"gui_size": "XL"})"),
        defaults ("a number", R"({"gui_size": 2})"),
        defaults ("a word inside a list", R"({"gui_size": ["xl"]})"),
        defaults ("a syntax error after good keys", R"({"knob_mode": "circular", "gui_size": "xl", "knob_sensitivity": low})"),
        defaults ("unterminated", R"({"knob_mode": "circular")"),
        defaults ("an array", R"(["circular", "low", "xl"])"),
        defaults ("a bare string", R"("xl")"),
        defaults ("empty", ""),
        defaults ("not JSON", "knob_mode=circular"),
        defaults ("not text", std::string ("\x00\xff\xfe{", 4)),
        defaults ("huge", R"({"gui_size": "xl"})" + std::string (100000, ' ')),
        // The framework's JSON reader recurses once per level: a file of brackets crashed it.
        defaults ("nested deeper than any file of ours", std::string (60000, '[')),
        defaults ("nested one level too deep", R"({"gui_size": "l", "x": )" + std::string (32, '[') + std::string (32, ']') + "}"),
        { "nested as deep as allowed", R"({"gui_size": "l", "x": )" + std::string (31, '[') + std::string (31, ']') + "}",
          Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeL, linear, 215, 1.1f },
        // ... and its number reader overflowed on long runs of digits
        defaults ("a number longer than any file of ours", R"({"gui_size": "l", "x": 12345678901})"),
        defaults ("an exponent longer than any file of ours", R"({"gui_size": "l", "x": 1e1234567890})"),
        { "numbers as long as allowed", R"({"gui_size": "l", "x": [123456789, 1.123456789e123456789]})",
          Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeL, linear, 215, 1.1f },
        { "digits inside text", R"({"gui_size": "l", "x": "12345678901234567890"})",
          Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeL, linear, 215, 1.1f },
        { "brackets inside text", R"({"gui_size": "l", "x": "\")" + std::string (40, '[') + R"(\\"})",
          Menu::knobModeLinear, Menu::sensitivityNormal, Menu::uiSizeL, linear, 215, 1.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case rewrites the file and disturbs the controls, so no case inherits values from
        // the one before.
        writeBytes (settingsFile(), c.content);
        disturb();

        menu.loadSettings();

        EXPECT_EQ (menu.getKnobMode(), c.mode);
        EXPECT_EQ (menu.getKnobSensitivity(), c.sensitivity);
        EXPECT_EQ (menu.getUiSize(), c.size);
        expectKnobs (c.style, c.dragDistance);
        EXPECT_FLOAT_EQ (scale(), c.scale);
    }
}

TEST_F (UserSettings, AFolderWhereTheFileBelongsGivesTheDefaults)
{
    // A folder at the file's path reads as no file: the defaults apply and the folder is not
    // removed.
    settingsFile().createDirectory();
    disturb();

    menu.loadSettings();

    expectKnobs (juce::Slider::RotaryHorizontalVerticalDrag, 215);
    EXPECT_FLOAT_EQ (scale(), 1.0f);
    EXPECT_TRUE (settingsFile().isDirectory());
}

TEST_F (UserSettings, SavingWritesTheThreeKeysInTheirOrderWithCrLf)
{
    menu.loadSettings();
    menu.saveSettings();
    EXPECT_EQ (bytesOf (settingsFile()), defaultFile);

    // handleChoice saves straight away, so this check needs no saveSettings call.
    menu.handleChoice (Menu::knobModeCircular);
    EXPECT_EQ (bytesOf (settingsFile()),
               "{\r\n  \"knob_mode\": \"circular\",\r\n  \"knob_sensitivity\": \"normal\",\r\n  \"gui_size\": \"m\"\r\n}");
}

TEST_F (UserSettings, SavingWritesTheWordsInUseAndKeepsKeysItDoesNotKnow)
{
    // The file is shared by the maker's products: a key of another product's stays.
    writeBytes (settingsFile(), R"({"extra": 1, "gui_size": "xl", "knob_mode": "sideways", "knob_sensitivity": "low"})");
    // The file's own key order survives the save. The word sideways was read as linear, so linear
    // is what gets written, and extra keeps its value.
    menu.loadSettings();

    menu.saveSettings();

    EXPECT_EQ (bytesOf (settingsFile()),
               "{\r\n  \"extra\": 1,\r\n  \"gui_size\": \"xl\",\r\n  \"knob_mode\": \"linear\",\r\n  \"knob_sensitivity\": \"low\"\r\n}");
}

TEST_F (UserSettings, TwoOpenPanelsKeepEachOthersChoices)
{
    writeBytes (settingsFile(), R"({"knob_mode": "linear", "other_product": "kept"})");
    menu.loadSettings();
    Testing::StandInEditor secondEditor { processor };
    Menu second { secondEditor, services };
    second.loadSettings();

    // The choices alternate between the two panels. The expectations require each save to keep
    // what the other panel saved in between, rather than rewrite the file from its own loaded
    // copy.
    menu.handleChoice (Menu::uiSizeXL);
    second.handleChoice (Menu::knobModeCircular);
    menu.handleChoice (Menu::sensitivityMedium);

    const auto saved = juce::JSON::parse (settingsFile());
    EXPECT_EQ (saved["gui_size"].toString(), "xl");
    EXPECT_EQ (saved["knob_mode"].toString(), "circular");
    EXPECT_EQ (saved["knob_sensitivity"].toString(), "medium");
    EXPECT_EQ (saved["other_product"].toString(), "kept");

    // The scale is the whole process's, so the second panel ticks the size chosen in the first.
    EXPECT_EQ (Menu::getUiSizeInEffect(), Menu::uiSizeXL);
    EXPECT_EQ (second.getKnobMode(), Menu::knobModeCircular);
}

TEST_F (UserSettings, SavingMakesTheFolderItNeeds)
{
    const auto folder = settingsFile().getParentDirectory();
    menu.loadSettings();

    menu.saveSettings();
    EXPECT_EQ (bytesOf (settingsFile()), defaultFile);

    // A plain file standing where the folder belongs gives way to the folder.
    folder.deleteRecursively();
    // A plain file at the folder's path, which the next save has to replace with the folder.
    writeBytes (folder, "not a folder");
    menu.saveSettings();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (bytesOf (settingsFile()), defaultFile);
}

TEST_F (UserSettings, AFailedWriteLeavesThePreviousFileAsItWas)
{
    const std::string previous = R"({"knob_mode": "circular", "knob_sensitivity": "medium", "gui_size": "xl"})";
    writeBytes (settingsFile(), previous);
    menu.loadSettings();

    {
        // 16 bytes is less than the new file, so the save fails part way. The block lifts the
        // limit before the checks.
        const Testing::ScopedFileSizeLimit fullDisk (16);
        menu.handleChoice (Menu::sensitivityLow);
    }

    // The previous bytes stay and no temporary file is left. In memory the choice still applies:
    // circular from the file plus low gives Rotary with a drag distance of 370.
    EXPECT_EQ (bytesOf (settingsFile()), juce::String (previous));
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // The open editor keeps what was chosen.
    EXPECT_EQ (menu.getKnobSensitivity(), Menu::sensitivityLow);
    expectKnobs (juce::Slider::Rotary, 370);
}

TEST (UserSettingsNotKept, AFileThatExistsButCannotBeReadIsNeverReplacedAndTheChoiceHoldsForTheSession)
{
    struct Case
    {
        const char* what;
        std::string content;
    };
    const Case cases[] {
        { "larger than any settings file", R"({"other_product": "kept"})" + std::string (70000, ' ') },
        { "a number of ten digits", R"({"other_product": "kept", "serial": 1234567890})" },
        { "a syntax error", R"({"other_product": "kept", "gui_size": m})" },
        { "a list", R"(["other_product", "kept"])" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new panel for each case, so the message list starts empty each time.
        Testing::MenuOnStandIn panel;
        const juce::File file (panel.menu.getSettingsPath());
        writeBytes (file, c.content);
        panel.menu.loadSettings();

        // Two choices but one message: the user is told once, and the file is left as it was.
        panel.menu.handleChoice (Menu::knobModeCircular);
        panel.menu.handleChoice (Menu::sensitivityLow);

        EXPECT_EQ (bytesOf (file), juce::String (c.content));
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        ASSERT_EQ (panel.services.messages.size(), 1u) << "said once";
        EXPECT_TRUE (panel.services.messages[0].text.contains (file.getFullPathName()));
        EXPECT_EQ (panel.menu.getKnobMode(), Menu::knobModeCircular);

        // A panel opened later in the same session starts from the choices.
        Menu later { panel.editor, panel.services };
        later.loadSettings();
        EXPECT_EQ (later.getKnobMode(), Menu::knobModeCircular);
        EXPECT_EQ (later.getKnobSensitivity(), Menu::sensitivityLow);
        later.handleChoice (Menu::uiSizeS);
        EXPECT_EQ (panel.services.messages.size(), 1u);
        EXPECT_EQ (bytesOf (file), juce::String (c.content));
    }
    // This test has no fixture, so it resets the process-wide scale itself.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

TEST_F (UserSettings, AnEmptyFileHoldsNothingToKeepAndIsWritten)
{
    // Whitespace only counts as empty: there is nothing to lose, so the save writes the file and
    // no message is shown.
    writeBytes (settingsFile(), " \r\n");
    menu.loadSettings();

    menu.handleChoice (Menu::knobModeCircular);

    EXPECT_EQ (juce::JSON::parse (settingsFile())["knob_mode"].toString(), "circular");
    EXPECT_TRUE (services.messages.empty());
}
