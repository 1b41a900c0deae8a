#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <vector>

namespace KLV::Render
{
/** Adds the labels (`name`) of `cues` to the finished RIFF WAVE file open as `fd`, which
    holds those cue points, as "labl" chunks in an "adtl" list: libsndfile reads a WAVE
    file's labels but writes none. True when there are none to add. */
bool writeCueLabels (int fd, const std::vector<SF_CUE_POINT>& cues);
} // namespace KLV::Render
