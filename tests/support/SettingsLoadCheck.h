#pragma once

#include "Menu.h"

#include <string>

namespace orvelle::test
{
/** Writes `data` as the settings file of `menu`, loads it and answers what is wrong, or
    nothing: every preference must be one of its choices, and after a save `other` (a second
    menu reading the same file) must load the same preferences. */
inline std::string checkSettingsLoad (KLV::Menu& menu, KLV::Menu& other, const void* data, size_t size)
{
    using KLV::Menu;
    const juce::File file (menu.getSettingsPath());
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
        return "cannot write " + file.getFullPathName().toStdString();

    menu.loadSettings();
    const auto within = [] (Menu::MenuChoice c, Menu::MenuChoice first, Menu::MenuChoice last) { return c >= first && c <= last; };
    if (! within (menu.getKnobMode(), Menu::knobModeLinear, Menu::knobModeCircular)
        || ! within (menu.getKnobSensitivity(), Menu::sensitivityNormal, Menu::sensitivityLow)
        || ! within (menu.getUiSize(), Menu::uiSizeXS, Menu::uiSizeXXL))
        return "a preference outside its choices";

    menu.saveSettings();
    other.loadSettings();
    if (other.getKnobMode() != menu.getKnobMode() || other.getKnobSensitivity() != menu.getKnobSensitivity()
        || other.getUiSize() != menu.getUiSize())
        return "the saved preferences load differently";
    return {};
}
} // namespace orvelle::test
