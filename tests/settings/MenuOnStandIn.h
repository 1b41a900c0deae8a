#pragma once

#include "Menu.h"
#include "OrvelleProcessor.h"
#include "RecordingMenuServices.h"
#include "StandInEditor.h"

namespace KLV::Testing
{
/** A settings menu on a stand-in editor of a real processor, with services that record every
    dialog and keep their folders in the test run's own place. */
struct MenuOnStandIn
{
    RecordingMenuServices services;
    OrvelleProcessor processor;
    StandInEditor editor { processor };
    Menu menu { editor, services };
};
} // namespace KLV::Testing
