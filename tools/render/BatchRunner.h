#pragma once

#include "RenderJob.h"

#include <functional>

namespace KLV::Render
{
/** Renders the requests on up to `jobs` threads, each file through its own processor, and
    returns the outcomes in the order of the requests. While the threads work, the calling
    thread reports the input samples done so far through `onProgress`. Each request's input
    is closed once it is rendered. */
std::vector<RenderOutcome> renderAll (std::vector<RenderRequest>& requests, int jobs,
                                      const std::function<void (juce::int64)>& onProgress);
} // namespace KLV::Render
