#include "PresetManager.h"

#include "BaseProcessor.h"
#include "BarLook.h"

namespace KLV
{
PresetManager::PresetManager (BaseProcessor& owner)
    : processor (owner),
      look (createBarLook())
{
    comboBox.setLookAndFeel (look.get());
    comboBox.setTitle ("Program");
    comboBox.setTextWhenNothingSelected ("No preset Selected");

    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto& preset = processor.getPreset (i);
        comboBox.addItem (preset.name, preset.index + 1);
    }

    comboBox.onChange = [this] { loadChosenProgram(); };
    addAndMakeVisible (comboBox);
    refresh();
    // The host changes programs without telling the editor; the list looks a few times a second.
    startTimer (refreshMilliseconds);
}

PresetManager::~PresetManager()
{
    stopTimer();
    comboBox.setLookAndFeel (nullptr);
}

void PresetManager::resized()
{
    comboBox.setBounds (getLocalBounds());
}

void PresetManager::refresh()
{
    const int current = processor.getCurrentProgram();
    if (current != comboBox.getSelectedItemIndex() && current >= 0 && current < comboBox.getNumItems())
        comboBox.setSelectedItemIndex (current, juce::dontSendNotification);
}

void PresetManager::loadChosenProgram()
{
    const int chosen = comboBox.getSelectedItemIndex();
    if (chosen < 0)
        return;

    // Every parameter the program sets is held in one gesture, so the host records the whole
    // program change as a single edit.
    juce::Array<juce::RangedAudioParameter*> changed;
    for (int k = 0; k < processor.getNumRegularParameters(); ++k)
        if (auto* parameter = processor.parameterState.getParameter (processor.getParameterId (k)))
            changed.add (parameter);

    for (auto* parameter : changed)
        parameter->beginChangeGesture();
    processor.loadProgramChosenByUser (chosen);
    for (auto* parameter : changed)
        parameter->endChangeGesture();

    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}
} // namespace KLV
