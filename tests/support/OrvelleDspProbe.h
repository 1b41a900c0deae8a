/*
 * Gives tests read access to OrvelleDsp internals through static accessors that take the engine by
 * const reference. Each accessor returns one of three things: a plain field by value, a const
 * reference to a member, or a small array or struct copied from several fields. Reference results
 * stay valid only while the engine lives and reflect later processing. Copied results are
 * snapshots taken at the time of the call.
 */
#pragma once

#include "OrvelleDsp.h"

namespace KLV::Testing
{
/** What the tests read of the engine's insides, kept out of the interface the processor uses. */
struct OrvelleDspProbe
{
    static int getOversampling (const OrvelleDsp& e) noexcept { return e.oversampling; }
    static const OversamplingFilters& getOversamplingFilters (const OrvelleDsp& e) noexcept { return e.filters; }
    // Returned by const reference, so a test can compare the two four-slot arrays after each block
    // without copying them.
    static const std::array<double, 4>& getTargetValues (const OrvelleDsp& e) noexcept { return e.targetValues; }
    static const std::array<double, 4>& getSmoothedValues (const OrvelleDsp& e) noexcept { return e.smoothedValues; }
    static int getMeterSource (const OrvelleDsp& e) noexcept { return e.meterSource; }
    // The cell conductance, the sidechain shaper and its limits sit on the nested sidechain member
    // and are reached through it.
    static double getCellConductance (const OrvelleDsp& e) noexcept { return e.sidechain.cellConductance; }
    static double getAttenuatorGain (const OrvelleDsp& e) noexcept { return e.attenuatorGain; }
    static double getSidechainTap (const OrvelleDsp& e) noexcept { return e.sidechainTap; }
    static const auto& getAudioShaper (const OrvelleDsp& e) noexcept { return e.audioShaper; }
    static const auto& getSidechainShaper (const OrvelleDsp& e) noexcept { return e.sidechain.sidechainShaper; }
    static const Sidechain& getSidechain (const OrvelleDsp& e) noexcept { return e.sidechain; }
    // Low limit first, then high, copied into a fresh two-element array.
    static std::array<double, 2> getAudioShaperLimits (const OrvelleDsp& e) noexcept { return { e.audioShaperLow, e.audioShaperHigh }; }
    static std::array<double, 2> getSidechainShaperLimits (const OrvelleDsp& e) noexcept
    {
        return { e.sidechain.sidechainShaperLow, e.sidechain.sidechainShaperHigh };
    }
    static const DSP::FilterSection& getDcBlocker (const OrvelleDsp& e) noexcept { return e.dcBlocker; }
    // Dereferences dryDelay, so call it only once that member holds a buffer.
    static const DSP::CircularBuffer& getDryDelay (const OrvelleDsp& e) noexcept { return *e.dryDelay; }
    static bool isStateFinite (const OrvelleDsp& e) noexcept { return e.isStateFinite(); }

    /** The fixed numbers of the input and output stages, as prepareToPlay left them. */
    struct StageConstants
    {
        // Filled positionally by the brace list in getStageConstants, so reordering these fields
        // means reordering that list to match.
        double smoothingCoeff, invSampleRate, inputGain, outputGain, inputIntegratorScale, outputIntegratorScale, integratorLeak;
    };
    static StageConstants getStageConstants (const OrvelleDsp& e) noexcept
    {
        return { e.smoothingCoeff, e.invSampleRate, e.inputGain, e.outputGain, e.inputIntegratorScale, e.outputIntegratorScale,
                 e.integratorLeak };
    }
    static const DSP::FilterSection& getAudioInputCoupling (const OrvelleDsp& e) noexcept { return e.audioInputCoupling; }
    static const DSP::FilterSection& getAudioOutputCoupling (const OrvelleDsp& e) noexcept { return e.audioOutputCoupling; }
    static double getAudioOutputCouplingState (const OrvelleDsp& e, int channel) noexcept
    {
        // The channel is cast to size_t with no check and must be a valid index into the
        // per-channel state.
        return e.audioOutputCouplingState[(size_t) channel];
    }
    static const NeedleFilter& getMeterFilter (const OrvelleDsp& e) noexcept { return e.meterFilter; }
};
} // namespace KLV::Testing
