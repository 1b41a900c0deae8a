#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

namespace KLV::Render
{
/** Why an MPEG file (MP3) cannot be rendered whole: without a header that records its length,
    libsndfile reckons the length from the first frame's bit rate and will not read past that,
    so a file whose bit rate varies would be cut short without a word. The frames themselves
    are counted here (on a reader of its own, leaving `fd`'s offset alone); empty when the
    counts agree or the file is not MPEG. */
juce::String mpegLengthProblem (int fd, const SF_INFO& info);
} // namespace KLV::Render
