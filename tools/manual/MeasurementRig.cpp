/*
 * Drives one mono processor block by block, as a host would. The constructor prepares it once, and
 * start applies panel settings and clears its state. Then run feeds a signal function through it,
 * passing each processed block to a callback, and gainReductionDb reads its meter. Each
 * measurement calls start first, because start is also where the sample clock returns to zero.
 */
#include "MeasurementRig.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace KLV::Manual
{
MeasurementRig::MeasurementRig (double sampleRate, int blockSize)
    : rate (sampleRate), block (blockSize), buffer (1, blockSize)
{
    processor.setPlayConfigDetails (1, 1, rate, block);
    processor.prepareToPlay (rate, block);
}

void MeasurementRig::start (const PanelSettings& settings)
{
    processor.setParameterValue (OrvelleProcessor::power, 1.0f);
    // Panel knobs run 0 to 10 and parameters 0 to 1, so the default gain of 2.35 becomes 0.235.
    processor.setParameterValue (OrvelleProcessor::gain, (float) (settings.gain / 10.0));
    processor.setParameterValue (OrvelleProcessor::peakReduction, (float) (settings.peakReduction / 10.0));
    processor.setParameterValue (OrvelleProcessor::mode, settings.limit ? 1.0f : 0.0f);

    // One silent block hands the values to the engine; preparing again with the same set-up
    // then clears every filter and the cell while keeping them, so no glide is left pending.
    buffer.clear();
    processor.processBlock (buffer, midi);
    processor.prepareToPlay (rate, block);
    clock = 0.0;
}

double MeasurementRig::run (int numSamples, const std::function<double (double)>& signal,
                            const std::function<void (const double*, const double*, int, double)>& afterBlock)
{
    std::vector<double> input ((size_t) block);
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (block, numSamples - done);
        buffer.setSize (1, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            input[(size_t) i] = signal (clock + i / rate);
            buffer.setSample (0, i, input[(size_t) i]);
        }
        processor.processBlock (buffer, midi);
        if (afterBlock)
            afterBlock (input.data(), buffer.getReadPointer (0), n, clock);
        clock += n / rate;
        done += n;
    }
    return clock;
}

double MeasurementRig::gainReductionDb() const
{
    const double reading = processor.getDsp()->getHostMeterValue (0);
    // The reading is taken as the fraction of gain removed, so 0.5 gives 20·log10(0.5) ≈ -6.02 dB,
    // and the floor of 1e-6 stops it at -120 dB.
    return 20.0 * std::log10 (std::max (1.0 - reading, 1.0e-6));
}
} // namespace KLV::Manual
