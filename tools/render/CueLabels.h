#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <map>
#include <vector>

namespace KLV::Render
{
/** The labels a RIFF WAVE file gives its cue points ("labl" in its "adtl" list), by cue
    point id; libsndfile reads the points but not their labels. */
std::map<juce::uint32, std::string> readCueLabels (int fd);

/** Adds the labels (`name`) of `cues` to the finished RIFF WAVE file open as `fd`, which
    holds those cue points; true when there are none to add. */
bool writeCueLabels (int fd, const std::vector<SF_CUE_POINT>& cues);
} // namespace KLV::Render
