#include "PresetManager.h"

#include "BaseProcessor.h"

namespace KLV
{
PresetManager::PresetManager (BaseProcessor& owner) : processor (owner)
{
    comboBox.setTextWhenNothingSelected ("No preset Selected");

    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto& preset = processor.getPreset (i);
        comboBox.addItem (preset.name, preset.index + 1);
    }

    comboBox.onChange = [this] { processor.setCurrentProgram (comboBox.getSelectedItemIndex()); };
    addAndMakeVisible (comboBox);
}

PresetManager::~PresetManager() = default;

void PresetManager::resized()
{
    comboBox.setBounds (getLocalBounds());
}
} // namespace KLV
