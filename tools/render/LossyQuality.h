#pragma once

#include "SoundFileFormat.h"

#include <sndfile.h>

namespace KLV::Render
{
/** What --quality means, the same for every lossy format: a bit rate. 0 to 10 give about 64,
    80, 96, 112, 128, 160, 192, 224, 256, 288 and 320 kbit/s for stereo (half for mono),
    between the steps in proportion. */
double targetBitRateKbps (double quality, int numChannels);

/** Sets a new lossy file's encoder to the bit rate `quality` names: MP3 at that average rate,
    Opus at that rate, Ogg Vorbis at the point of its own quality scale whose nominal rate it
    is (Vorbis takes no rate). Does nothing for other formats. */
void applyQuality (SNDFILE* file, SoundFileFormat format, double quality, int numChannels);
} // namespace KLV::Render
