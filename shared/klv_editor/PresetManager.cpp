#include "PresetManager.h"

#include "BaseProcessor.h"
#include "BarLook.h"

#include <cmath>

namespace KLV
{
namespace
{
    // Parameters closer than this to a program's value hold that value: a saved state
    // brings values back through text, which rounds them.
    constexpr float sameValue = 1.0e-4f;

    bool settingsEqualProgram (BaseProcessor& processor, int index)
    {
        const auto& preset = processor.getPreset (index);
        for (int k = 0; k < preset.numValues; ++k)
        {
            auto* parameter = processor.parameterState.getParameter (processor.getParameterId (k));
            if (parameter == nullptr || std::abs (parameter->getValue() - preset.values[(size_t) k]) > sameValue)
                return false;
        }
        return true;
    }
} // namespace

PresetManager::PresetManager (BaseProcessor& owner)
    : processor (owner),
      look (createBarLook())
{
    setLookAndFeel (look.get());
    setTitle ("Program");
    setTextWhenNothingSelected (ownSettingsText);

    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto& preset = processor.getPreset (i);
        addItem (preset.name, preset.index + 1);
    }

    // The arrow keys step through the list and load as they go.
    onChange = [this] {
        if (getSelectedItemIndex() >= 0)
            loadProgram (getSelectedItemIndex());
    };
    refresh();
}

PresetManager::~PresetManager()
{
    setLookAndFeel (nullptr);
}

int PresetManager::programToShow()
{
    const int reported = processor.getCurrentProgram();
    if (! processor.areSettingsRestored())
        return reported;

    // A saved state holds no program: the program number says nothing about the settings it
    // brought back, so the list names the program the settings are, if any.
    if (reported >= 0 && reported < processor.getNumPrograms() && settingsEqualProgram (processor, reported))
        return reported;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (settingsEqualProgram (processor, i))
            return i;
    return -1;
}

void PresetManager::refresh()
{
    const int show = programToShow();
    if (show == shownProgram)
        return;

    shownProgram = show;
    if (show >= 0 && show < getNumItems())
        setSelectedItemIndex (show, juce::dontSendNotification);
    else
        setSelectedId (0, juce::dontSendNotification);
}

void PresetManager::loadProgram (int index)
{
    if (index < 0 || index >= getNumItems())
        return;
    setSelectedItemIndex (index, juce::dontSendNotification);
    // The processor owns the program load: its gestures and the host's notice.
    processor.loadProgramChosenByUser (index);
}

void PresetManager::showPopup()
{
    juce::PopupMenu popup;
    for (int i = 0; i < getNumItems(); ++i)
        popup.addItem (getItemId (i), getItemText (i), true, getItemId (i) == getSelectedId());
    popup.setLookAndFeel (&getLookAndFeel());

    // Rows tall enough that the popup's lettering is not shrunk below the bar's.
    const int rowHeight = (int) std::ceil (getLookAndFeel().getPopupMenuFont().getHeight() * 1.3f) + 2;
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withItemThatMustBeVisible (getSelectedId())
                             .withInitiallySelectedItem (getSelectedId())
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (rowHeight);

    // The framework's list drops a pick equal to its selection; a pick here always loads.
    popup.showMenuAsync (options, [list = juce::Component::SafePointer<PresetManager> (this)] (int chosenId) {
        if (auto* alive = list.getComponent())
        {
            alive->hidePopup();
            if (chosenId != 0)
                alive->loadProgram (chosenId - 1);
        }
    });
}
} // namespace KLV
