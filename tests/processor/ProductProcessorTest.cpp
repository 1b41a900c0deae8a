/*
 * Checks OrvelleProcessor as a host sees it: its name, buses, latency, parameters and their texts,
 * the program list, how program changes interact with state restores and first blocks, the host
 * meter, bypass, and sample rates it cannot use. Each test builds its own processors, and two
 * helpers read a parameter's text by ID and push a silent stereo block through processBlock.
 * Several tests mark the next instance as VST3 before constructing it and reset the type right
 * after, so later instances keep the default wrapper type. Engine internals are read through
 * OrvelleDspProbe only after a block has run, since the tests expect settings to reach the engine
 * at a block boundary.
 */
#include "OrvelleDspProbe.h"
#include "OrvelleProcessor.h"
#include "SpyProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

using namespace KLV;
using KLV::Testing::OrvelleDspProbe;

namespace
{
// Scans the parameters in host order for a ranged one whose paramID matches and returns its
// current text; an unknown ID returns the "<missing>" marker, so a wrong ID fails the comparison
// instead of dereferencing a null pointer.
juce::String textOf (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
            return ranged->getCurrentValueAsText();
    return "<missing>";
}

// Runs one cleared two-channel block of the given length, 64 by default, through processBlock with
// no MIDI; the tests use it to let the processor take up held or pending changes at a block
// boundary.
void processSilence (juce::AudioProcessor& processor, int samples = 64)
{
    juce::AudioBuffer<float> buffer (2, samples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (ProductProcessor, PresentsItselfToTheHost)
{
    OrvelleProcessor processor;
    EXPECT_EQ (processor.getName(), "Orvelle");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    // Latency is 0 before any preparation and 32 samples after it, both at 96 kHz with 256-sample
    // blocks and at 44.1 kHz with 4096, so it depends on neither the rate nor the block size tried
    // here.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (processor.getLatencySamples(), 32);
    processor.prepareToPlay (44100.0, 4096);
    EXPECT_EQ (processor.getLatencySamples(), 32);
}

TEST (ProductProcessor, ParametersInHostOrderWithTheirTexts)
{
    OrvelleProcessor processor;
    const auto& parameters = processor.getParameters();
    const char* ids[] = { "Gain Reduction", "Power", "Gain", "PeakRedc", "Mode", "VULevel" };
    // A nullptr entry skips the text check; only the meter has one. The others are the texts of a
    // fresh instance.
    const char* texts[] = { nullptr, "On", "2.35", "0.00", "Compress", "GainRed" };
    ASSERT_EQ (parameters.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, ids[i]);
        EXPECT_EQ (p->getName (100), ids[i]);
        EXPECT_EQ (p->getVersionHint(), 1);
        if (texts[i] != nullptr)
        {
            EXPECT_EQ (p->getCurrentValueAsText(), texts[i]);
        }
    }
    EXPECT_EQ (parameters[0]->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    // The processor's own numbering differs from host order: its index 4 names VULevel, which is
    // host index 5, because the meter at host index 0 is not counted.
    EXPECT_EQ (processor.getParameterId (4), "VULevel");
}

TEST (ProductProcessor, BusLayouts)
{
    OrvelleProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Only matching mono/mono and stereo/stereo pairs are accepted; mismatched channel counts, a
    // disabled side and 5.1 on both sides are refused.
    const Case cases[] = { { Set::mono(), Set::mono(), true },       { Set::stereo(), Set::stereo(), true },
                           { Set::mono(), Set::stereo(), false },    { Set::stereo(), Set::mono(), false },
                           { Set::disabled(), Set::stereo(), false }, { Set::stereo(), Set::disabled(), false },
                           { Set::create5point1(), Set::create5point1(), false } };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout with an output bus but no input bus at all is refused as well.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInput));
}

TEST (ProductProcessor, ProgramsByNameAndIndex)
{
    OrvelleProcessor processor;
    const char* names[] = { "Default", "Bassdrum", "Snare", "Toms", "Voice", "GentleCompression", "Squished" };
    ASSERT_EQ (processor.getNumPrograms(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (processor.getProgramName (i), names[i]);
    // Out-of-range indices clamp to the nearest program: -3 reads as program 0, and 7 or 100 read
    // as program 6.
    EXPECT_EQ (processor.getProgramName (-3), "Default");
    EXPECT_EQ (processor.getProgramName (7), "Squished");
    EXPECT_EQ (processor.getProgramName (100), "Squished");
    // Program names are fixed, so a rename leaves program 0 as "Default".
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProductProcessor, AProgramPickedOnAFreshInstanceLoads)
{
    // A host that applies a preset the user picked before it plays (lv2file -P, say).
    OrvelleProcessor processor;
    // On an instance with the default wrapper type that has never been prepared, the program loads
    // at once: program 3 sets Gain and PeakRedc both to 6.00.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (textOf (processor, "Gain"), "6.00");
    EXPECT_EQ (textOf (processor, "PeakRedc"), "6.00");
}

TEST (ProductProcessor, AVst3InstanceHoldsAProgramSetBeforeItsFirstBlock)
{
    // Reopening a project, a VST3 host sets the program it last loaded and then restores the
    // state: the restore wins. Creating an instance with a preset the user chose, it sets the
    // program with no state after it: the first block loads it, processed or bypassed, and
    // starts there. Once audio has run, a program change loads at once.
    juce::MemoryBlock saved;
    {
        // The saved blob holds program 2, whose Gain reads 5.70; a restore of it reports program
        // 0.
        OrvelleProcessor source;
        source.setCurrentProgram (2);
        source.getStateInformation (saved);
    }
    // Each case picks what follows the held program: a state restore, a processed block, a
    // bypassed block, or a program the user picks.
    enum class Then { restore, processBlock, bypassedBlock, userPicks };
    struct Case { Then then; int program; const char* gain; const char* what; };
    const Case cases[] = {
        { Then::restore, 0, "5.70", "a restore after the host's program drops it" },
        { Then::processBlock, 4, "6.70", "the first block loads the held program" },
        { Then::bypassedBlock, 4, "6.70", "so does a first block the host bypasses" },
        { Then::userPicks, 3, "6.00", "a program the user picks replaces it" },
    };
    for (const auto& c : cases)
    {
        // Only this instance is created as a VST3 one; resetting the type straight after keeps
        // later instances from inheriting it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        OrvelleProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.prepareToPlay (48000.0, 64);

        // Prepared but with no block run yet, so program 4 is held: Gain still reads the default
        // 2.35.
        processor.setCurrentProgram (4);
        EXPECT_EQ (textOf (processor, "Gain"), "2.35") << "held, not yet loaded: " << c.what;
        if (c.then == Then::restore)
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
        if (c.then == Then::userPicks)
            processor.loadProgramChosenByUser (3);
        if (c.then == Then::bypassedBlock)
        {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlockBypassed (buffer, midi);
        }
        // Every case ends with a processed block. After a restore, the state's program 0 and Gain
        // 5.70 win over the held 4; after a processed or bypassed block, the held program 4 is in
        // (Gain 6.70); after a user pick, program 3 replaced it (Gain 6.00). In the bypassed case
        // the bypassed block runs before processSilence, so it is the first block.
        processSilence (processor);
        EXPECT_EQ (processor.getCurrentProgram(), c.program) << c.what;
        EXPECT_EQ (textOf (processor, "Gain"), juce::String (c.gain)) << c.what;

        // With a block behind it, a host change loads at once: program 5 sets Gain to 2.70 in
        // every case.
        processor.setCurrentProgram (5);
        EXPECT_EQ (processor.getCurrentProgram(), 5) << "after the first block a change loads: " << c.what;
        EXPECT_EQ (textOf (processor, "Gain"), "2.70") << c.what;
    }
}

TEST (ProductProcessor, AFirstBlockDuringARestoreDoesNotLoadTheProgramHeldBeforeIt)
{
    // The host set a program, then restores a project while the audio thread runs its first
    // block: the block comes while the state is going in, and the restore still wins.
    juce::MemoryBlock saved;
    // PeakRedc text of program 2, kept so the restored value can be checked after the mid-restore
    // block.
    juce::String savedPeakReduction;
    {
        OrvelleProcessor source;
        source.setCurrentProgram (2);
        source.getStateInformation (saved);
        savedPeakReduction = textOf (source, "PeakRedc");
    }
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    OrvelleProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.prepareToPlay (48000.0, 64);
    // As in the previous test, a prepared VST3 instance now holds program 4, not yet loaded.
    processor.setCurrentProgram (4);

    /** Runs the first block as soon as the restore changes a parameter. */
    struct BlockDuringRestore final : juce::AudioProcessorParameter::Listener
    {
        explicit BlockDuringRestore (juce::AudioProcessor& p) : processor (p) {}
        void parameterValueChanged (int, float) override
        {
            // std::exchange sets ran and returns its previous value, so only the first parameter
            // change runs a block; any later change during the same restore returns at once.
            if (std::exchange (ran, true))
                return;
            // The block arrives after the restore has changed at least one parameter, possibly
            // before it has set the others.
            processSilence (processor);
        }
        void parameterGestureChanged (int, bool) override {}
        juce::AudioProcessor& processor;
        bool ran = false;
    } blockDuringRestore (processor);
    // Listening on every parameter means whichever one the restore changes first triggers the
    // block.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (&blockDuringRestore);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    // The listener is a local object, so it is detached before any further change could reach it.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (&blockDuringRestore);

    // The block must really have run inside the restore, or the checks below would only repeat the
    // plain restore case.
    ASSERT_TRUE (blockDuringRestore.ran);
    // Neither the held program 4 nor its Gain 6.70 made it in; the restored Gain 5.70 and PeakRedc
    // stand.
    EXPECT_NE (processor.getCurrentProgram(), 4);
    EXPECT_EQ (textOf (processor, "Gain"), "5.70");
    EXPECT_EQ (textOf (processor, "PeakRedc"), savedPeakReduction);
    processSilence (processor);
    EXPECT_EQ (textOf (processor, "Gain"), "5.70") << "nothing held is loaded later either";
}

TEST (ProductProcessor, AProgramTheUserPicksIsOneEditWithAProgramNoticeToTheHost)
{
    OrvelleProcessor processor;
    // Tallies program-change notices and gesture begins and ends per host parameter index.
    struct Counts final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Only notices flagged programChanged are counted; other change notices add nothing.
            programNotices += details.programChanged ? 1 : 0;
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }
        std::map<int, int> begun, ended;
        int programNotices = 0;
    } counts;
    processor.addListener (&counts);
    processor.loadProgramChosenByUser (6);
    processor.removeListener (&counts);

    EXPECT_EQ (processor.getCurrentProgram(), 6);
    EXPECT_EQ (counts.programNotices, 1);
    // Each regular parameter's processor ID is mapped to its host index through parameterState,
    // because the two numberings differ; a user-picked program must wrap every one of them in
    // exactly one gesture begin and one end.
    for (int k = 0; k < processor.getNumRegularParameters(); ++k)
    {
        const int index = processor.parameterState.getParameter (processor.getParameterId (k))->getParameterIndex();
        EXPECT_EQ (counts.begun[index], 1) << processor.getParameterId (k);
        EXPECT_EQ (counts.ended[index], 1) << processor.getParameterId (k);
    }
}

TEST (ProductProcessor, ProgramChangesReachTheEngineAtTheNextBlock)
{
    OrvelleProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    // One block runs first, so the processor is past its first block when the programs change
    // below.
    processSilence (processor);

    // Out-of-range program indices clamp: 12 lands on 6 and -1 on 0.
    processor.setCurrentProgram (12);
    EXPECT_EQ (processor.getCurrentProgram(), 6);
    processor.setCurrentProgram (-1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Program 4 sets the parameters at once; its values are checked in the engine only after the
    // next block.
    processor.setCurrentProgram (4);
    EXPECT_EQ (textOf (processor, "Mode"), "Limit");
    EXPECT_EQ (textOf (processor, "VULevel"), "GainRed");
    EXPECT_EQ (textOf (processor, "Gain"), "6.70");
    EXPECT_EQ (textOf (processor, "PeakRedc"), "6.50");

    processSilence (processor);
    auto& engine = dynamic_cast<OrvelleDsp&> (*processor.getDsp());
    // Target slot 3 is compared with a fixed 1300, while slots 1 and 2 are compared with what
    // setGain and setPeakReduction derive from the stored raw values, so rounding in the
    // parameters cannot break the test.
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[3], 1300.0);
    // The engine holds exactly what the parameters hold (the program's 0.67 and 0.65 after the
    // parameters' own rounding, which may differ in the last bit between compilers).
    const auto raw = [&processor] (const char* id) { return processor.parameterState.getRawParameterValue (id)->load(); };
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[1], OrvelleDsp::setGain (raw ("Gain")));
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[2], OrvelleDsp::setPeakReduction (raw ("PeakRedc")));
    EXPECT_EQ (OrvelleDspProbe::getMeterSource (engine), 1);
}

TEST (ProductProcessor, HostMeterFollowsTheEngineOneBlockLate)
{
    OrvelleProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto* meter = processor.parameterState.getParameter ("Gain Reduction");
    // setParameterValue takes normalized values: Gain at 0.7 and PeakRedc at its top, 1.0, so the
    // engine reduces gain on the tone below.
    processor.setParameterValue (OrvelleProcessor::gain, 0.7f);
    processor.setParameterValue (OrvelleProcessor::peakReduction, 1.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // 200 blocks of 512 samples, about 2.1 s at 48 kHz, of one continuous sine at amplitude 0.5,
    // its phase running on across blocks, give the engine's meter time to rise above 0.1.
    for (int b = 0; b < 200; ++b)
    {
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, 0.5f * std::sin ((float) (b * 512 + i) * 0.13f)), buffer.setSample (1, i, buffer.getSample (0, i));
        processor.processBlock (buffer, midi);
    }
    // The engine's reading after the last tone block is what the host meter must show after one
    // more block, which a one-sample silent block provides.
    const auto engineReading = (float) processor.getDsp()->getHostMeterValue (0);
    EXPECT_GT (engineReading, 0.1f);
    processSilence (processor, 1);
    EXPECT_FLOAT_EQ (meter->getValue(), engineReading);
}

TEST (ProductProcessor, BypassBeforePreparationSilencesOnlyExtraOutputs)
{
    Testing::SpyProcessor processor;
    // acceptAnyLayout lets the spy take the mono-input, stereo-output layout set below.
    processor.acceptAnyLayout = true;
    ASSERT_TRUE (processor.setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::stereo()));
    ASSERT_TRUE (processor.setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::mono()));

    juce::AudioBuffer<float> buffer (2, 16);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            buffer.setSample (c, i, 0.25f);
    juce::MidiBuffer midi;

    // One input, two outputs: the input channel is left as it is, the second output is silenced.
    processor.processBlockBypassed (buffer, midi);
    // Before prepareToPlay the spy's bypass hook is not called; channel 0, the one input channel,
    // keeps its 0.25 and channel 1 is cleared.
    EXPECT_EQ (processor.spy->bypassCalls, 0);
    EXPECT_EQ (buffer.getSample (0, 7), 0.25f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 16), 0.0f);

    // Once prepared, a bypassed block reaches the spy's hook exactly once.
    processor.prepareToPlay (48000.0, 16);
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (processor.spy->bypassCalls, 1);
}

TEST (ProductProcessor, NearlyEqualRatesKeepTheEngineOnTheUsersSettings)
{
    // Each step is within rounding of the last, but they add up to a real change. Whatever
    // the processor decides, the engine must end up holding the user's settings.
    OrvelleProcessor processor;
    auto& engine = dynamic_cast<OrvelleDsp&> (*processor.getDsp());
    processor.prepareToPlay (48000.0, 64);
    processor.setParameterValue (OrvelleProcessor::gain, 0.8f);
    processSilence (processor);
    // userGain is the engine target that setGain derives from the normalized 0.8 the user set.
    const double userGain = OrvelleDsp::setGain (0.8f);
    ASSERT_EQ (OrvelleDspProbe::getTargetValues (engine)[1], userGain);

    double rate = 48000.0;
    for (int step = 1; step <= 6; ++step)
    {
        // nextafter moves the rate one representable double toward 96000 each step, so after six
        // steps it is six such steps above 48000; after every preparation and block the gain
        // target must still equal userGain.
        rate = std::nextafter (rate, 96000.0);
        processor.prepareToPlay (rate, 64);
        processSilence (processor);
        EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[1], userGain) << "after step " << step;
    }
}

TEST (ProductProcessor, UnusableSampleRatesPassAudioThrough)
{
    // Two channels of a sine at amplitude 0.5, channel 1 one radian ahead, built once and copied
    // into a fresh buffer for each pass.
    const auto ramp = [] {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) i + (float) c));
        return buffer;
    }();
    juce::MidiBuffer midi;

    // Zero, negative, NaN and infinite rates are each tried on a new processor.
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        OrvelleProcessor processor;

        // Never prepared: the block leaves as it came, with no latency reported.
        processor.prepareToPlay (rate, 256);
        EXPECT_EQ (processor.getLatencySamples(), 0) << rate;
        auto buffer = ramp;
        processor.processBlock (buffer, midi);
        // Sample 100 of channel 1 must come out exactly as it went in.
        EXPECT_EQ (buffer.getSample (1, 100), ramp.getSample (1, 100)) << rate;

        // After a usable preparation, an unusable one keeps the reported latency and hands
        // the dry signal through the aligned delay, as a bypass does.
        processor.prepareToPlay (48000.0, 256);
        processor.prepareToPlay (rate, 256);
        buffer = ramp;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (processor.getLatencySamples(), 32);
        // With the kept latency of 32, output samples 0 to 31 are the delay's zeros and input
        // sample 100 comes out at 132.
        EXPECT_EQ (buffer.getSample (0, 31), 0.0f) << rate;
        EXPECT_EQ (buffer.getSample (0, 132), ramp.getSample (0, 100)) << rate;

        // The next usable preparation processes again.
        processor.prepareToPlay (44100.0, 256);
        buffer = ramp;
        processor.processBlock (buffer, midi);
        // Finite output at the usable 44.1 kHz shows that no NaN or infinity from the unusable
        // rate carried into the engine.
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << rate;
        EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.1f) << rate;
        // Output sample 200 differs from input sample 168, which a pure 32-sample delay would
        // give, so the engine is processing again.
        EXPECT_NE (buffer.getSample (0, 200), ramp.getSample (0, 168)) << "processed, not just delayed";
    }
}

// An LV2 host prepares the instance when it creates it and restores the project after that;
// the first block after the restore must sound as an instance that was prepared at the
// restored settings. A restore while audio runs (an undo, say) glides in instead of jumping.
TEST (ProductProcessor, ARestoreBeforeTheFirstBlockStartsThereAndOneDuringPlaybackGlides)
{
    juce::MemoryBlock squished;
    {
        OrvelleProcessor source;
        // Program 6 is "Squished"; its saved state is restored in every case below.
        source.setCurrentProgram (6);
        source.getStateInformation (squished);
    }
    // A 1 kHz sine at 48 kHz, amplitude 0.5, channel 1 one radian ahead, filling one 512-sample
    // block.
    juce::AudioBuffer<double> tone (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (c, i, 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0 + c));
    juce::MidiBuffer midi;

    OrvelleProcessor settled;
    // Restoring before the first preparation means settled's single block is the reference for an
    // instance that starts at the Squished settings.
    settled.setStateInformation (squished.getData(), (int) squished.getSize());
    settled.prepareToPlay (48000.0, 512);
    auto expected = tone;
    settled.processBlock (expected, midi);
    // The reference must carry signal, so the comparisons below are not between two silences.
    ASSERT_GT (expected.getMagnitude (0, 512), 0.1);

    // Largest absolute sample difference from the reference over both channels and the whole
    // block.
    const auto largestDifference = [&] (const juce::AudioBuffer<double>& actual)
    {
        double largest = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (actual.getSample (c, i) - expected.getSample (c, i)));
        return largest;
    };

    // Without a block first, the restore comes before the first block and the output must equal
    // the reference exactly; after one silent block the restore glides, so some sample must differ
    // by more than 0.01.
    for (const bool playedFirst : { false, true })
    {
        OrvelleProcessor restored;
        restored.prepareToPlay (48000.0, 512);
        if (playedFirst)
            processSilence (restored, 512);
        restored.setStateInformation (squished.getData(), (int) squished.getSize());
        auto actual = tone;
        restored.processBlock (actual, midi);
        if (playedFirst)
            EXPECT_GT (largestDifference (actual), 0.01) << "a restore during playback glides in";
        else
            EXPECT_EQ (largestDifference (actual), 0.0) << "a restore before the first block starts there";
    }
}

TEST (ProductProcessor, AHostsProgramChangeRightAfterARestoredProjectIsIgnoredOnce)
{
    juce::MemoryBlock saved;
    juce::String savedGain;
    {
        OrvelleProcessor source;
        // The saved state holds program 4's settings, and savedGain keeps its Gain text.
        source.setCurrentProgram (4);
        source.getStateInformation (saved);
        savedGain = textOf (source, "Gain");
    }
    // Each case picks what happens between the restore and the change to program 2: nothing, a
    // preparation, a processed block, a bypassed block with or without a preparation, or a program
    // the user picks.
    enum class Then { nothing, prepare, processBlock, bypassedBlock, bypassedUnprepared, userPicks };
    struct Case { Then then; int expected; const char* what; };
    const Case cases[] = {
        { Then::nothing, 0, "the host's first change after the restore is ignored" },
        { Then::prepare, 0, "a preparation leaves the guard armed" },
        { Then::processBlock, 2, "a processed block clears it" },
        { Then::bypassedBlock, 2, "a block the host bypasses clears it too" },
        { Then::bypassedUnprepared, 2, "so does a bypassed block before any preparation" },
        { Then::userPicks, 2, "a program the user picks is never swallowed" },
    };
    for (const auto& c : cases)
    {
        OrvelleProcessor processor;
        // The restore arms a guard that swallows the next host program change.
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        if (c.then == Then::prepare)
            processor.prepareToPlay (48000.0, 64);
        if (c.then == Then::processBlock)
        {
            processor.prepareToPlay (48000.0, 64);
            processSilence (processor);
        }
        // bypassedBlock prepares first and bypassedUnprepared does not; both then run one bypassed
        // block.
        if (c.then == Then::bypassedBlock)
            processor.prepareToPlay (48000.0, 64);
        if (c.then == Then::bypassedBlock || c.then == Then::bypassedUnprepared)
        {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlockBypassed (buffer, midi);
        }
        // loadProgramChosenByUser is the user's path; every other case goes through the host's
        // setCurrentProgram.
        if (c.then == Then::userPicks)
            processor.loadProgramChosenByUser (2);
        else
            processor.setCurrentProgram (2);
        // An expected 0 means the change to program 2 was swallowed: the restore's program 0 and
        // its settings stay.
        EXPECT_EQ (processor.getCurrentProgram(), c.expected) << c.what;
        if (c.expected == 0)
        {
            EXPECT_EQ (textOf (processor, "Gain"), savedGain) << "the restored settings stay: " << c.what;
        }

        // The guard lets only one change go, so the next host change, to program 5, loads in every
        // case.
        processor.setCurrentProgram (5);
        EXPECT_EQ (processor.getCurrentProgram(), 5) << "the second change goes through: " << c.what;
    }

    OrvelleProcessor processor;
    const char garbage[] = "not a state";
    // A blob setStateInformation refuses arms no guard, so the host's change to program 2 goes
    // through.
    processor.setStateInformation (garbage, (int) sizeof (garbage));
    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.getCurrentProgram(), 2) << "a state that was refused restored nothing to protect";
}
