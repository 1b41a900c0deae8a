// What a batch user relies on: outputs put in place together or not at all, an output folder
// made when missing, --keep-going, presets and states to and from a host.
#include "CommitGroup.h"
#include "Interruption.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
constexpr double rate = 48000.0;

juce::MemoryBlock bytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}
} // namespace

// Three pending files replace one existing file, create one new file and replace another existing
// file. The third file's temporary is deleted, so the group fails partway through, and the first
// two must be undone.
TEST (CommitTogether, AFailureHalfWayPutsBackWhatWasReplaced)
{
    ScratchFolder scratch;
    // Only existing.wav and last.wav exist beforehand. fresh.wav is made only by the commit, so
    // after a rollback it must be absent, not empty.
    const auto existing = scratch ("existing.wav"), fresh = scratch ("fresh.wav"), last = scratch ("last.wav");
    existing.replaceWithText ("the user's earlier render");
    last.replaceWithText ("another earlier render");

    {
        Render::PendingFile a (existing), b (fresh), c (last);
        a.write ("new a", 5);
        b.write ("new b", 5);
        c.write ("new c", 5);
        // With its temporary gone, c has nothing to move into place, so commitTogether must fail
        // and name last.wav in its message.
        c.getTemporary().deleteFile(); // this one cannot be moved into place

        // Receives the names of files the rollback could not put back. It stays empty when every
        // replaced file got its old content again.
        juce::StringArray notRestored;
        const auto result = Render::commitTogether ({ &a, &b, &c }, notRestored);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (last.getFullPathName())) << result.getErrorMessage();
        EXPECT_TRUE (notRestored.isEmpty());
    }

    // Listed after the block ends, so the pending files are destroyed first. Two entries means
    // neither a temporary nor a kept-aside copy of an old file survived.
    const auto files = scratch.snapshot();
    EXPECT_EQ (files.size(), 2u) << "nothing new, nothing kept aside left behind";
    EXPECT_EQ (existing.loadFileAsString(), "the user's earlier render");
    EXPECT_EQ (last.loadFileAsString(), "another earlier render");
    EXPECT_FALSE (fresh.exists());
}

// The same failure, but the replaced output is reached through named.wav -> middle.wav ->
// real.wav.
TEST (CommitTogether, AFailurePutsBackAFileReachedThroughAChainOfLinks)
{
    // The output's name is a link to a link to the user's file: the new content goes into the
    // file, and so must the old content when the group fails.
    ScratchFolder scratch;
    const auto real = scratch ("real.wav"), middle = scratch ("middle.wav"), named = scratch ("named.wav"),
               last = scratch ("last.wav");
    real.replaceWithText ("the user's earlier render");
    ASSERT_TRUE (real.createSymbolicLink (middle, true));
    ASSERT_TRUE (middle.createSymbolicLink (named, true));
    {
        // a is created under the link's name, so what it replaces and restores is the content of
        // real.wav at the end of the chain.
        Render::PendingFile a (named), b (last);
        a.write ("new a", 5);
        b.write ("new b", 5);
        b.getTemporary().deleteFile(); // this one cannot be moved into place

        juce::StringArray notRestored;
        EXPECT_TRUE (Render::commitTogether ({ &a, &b }, notRestored).failed());
        EXPECT_TRUE (notRestored.isEmpty());
    }
    EXPECT_EQ (real.loadFileAsString(), "the user's earlier render");
    // Both links must still be links: restoring must not put a plain file over either name.
    EXPECT_TRUE (named.isSymbolicLink());
    EXPECT_TRUE (middle.isSymbolicLink());
    // Three entries: real.wav and the two links. last.wav never existed and its commit failed.
    EXPECT_EQ (scratch.snapshot().size(), 3u) << "nothing kept aside left behind";
}

// Commits two files successfully, one replacing old content and one new.
TEST (CommitTogether, SuccessLeavesOnlyTheNewFiles)
{
    ScratchFolder scratch;
    const auto existing = scratch ("existing.wav"), fresh = scratch ("fresh.wav");
    existing.replaceWithText ("old");
    {
        Render::PendingFile a (existing), b (fresh);
        a.write ("new a", 5);
        b.write ("new b", 5);
        juce::StringArray notRestored;
        EXPECT_TRUE (Render::commitTogether ({ &a, &b }, notRestored).wasOk());
    }
    // Exactly the two targets remain, so no temporaries are left over.
    EXPECT_EQ (scratch.snapshot().size(), 2u);
    EXPECT_EQ (existing.loadFileAsString(), "new a");
    EXPECT_EQ (fresh.loadFileAsString(), "new b");
}

// Runs in a forked child so the signals end only that process. The parent reads the outcome from
// the child's wait status.
TEST (CommitTogether, ASecondSignalWaitsTillEveryFileIsInPlace)
{
    // A first signal asked to stop, the second comes while the files are moved into place:
    // the program ends by it, but with all of them there and nothing kept aside left over.
    ScratchFolder scratch;
    // 300 files make the commit long enough for the second signal to arrive while files are still
    // being moved.
    constexpr int count = 300;
    for (int i = 0; i < count; ++i)
        scratch ("f" + juce::String (i)).replaceWithText ("old");

    const pid_t child = fork();
    if (child == 0)
    {
        // Installs the handlers, then records a first SIGTERM as if one had already arrived, so
        // the next SIGTERM counts as the second.
        Render::interruptOnSignals();
        Render::requestInterruption (SIGTERM);
        std::vector<std::unique_ptr<Render::PendingFile>> files;
        std::vector<Render::PendingFile*> group;
        for (int i = 0; i < count; ++i)
        {
            files.push_back (std::make_unique<Render::PendingFile> (scratch ("f" + juce::String (i))));
            // Exit code 3 marks a setup failure, distinct from both 4/5 and death by signal.
            if (files.back()->write ("new", 3).failed())
                _exit (3);
            group.push_back (files.back().get());
        }
        // Busy-waits until f0 holds the new content, meaning the commit has started moving files.
        // It then sends the second SIGTERM to this very process.
        std::thread second ([&scratch] {
            while (scratch ("f0").loadFileAsString() != "new")
                ;
            ::kill (::getpid(), SIGTERM);
        });
        juce::StringArray notRestored;
        const bool committed = Render::commitTogether (group, notRestored).wasOk();
        second.join();
        // Exit codes 4 and 5 say the child outlived the second signal, which the parent counts as
        // a failure.
        _exit (committed ? 4 : 5); // only reached when the signal was lost
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    // The child must have died of SIGTERM. The checks below show it died only after every file was
    // moved.
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGTERM) << "status " << status;
    const auto files = scratch.snapshot();
    // Exactly 300 entries means no temporary or kept-aside file survived the signal.
    EXPECT_EQ (files.size(), (size_t) count) << "something kept aside was left behind";
    int replaced = 0;
    for (int i = 0; i < count; ++i)
        replaced += scratch ("f" + juce::String (i)).loadFileAsString() == "new" ? 1 : 0;
    EXPECT_EQ (replaced, count) << "the batch was left half replaced";
}

// Provides two real inputs, at 24-bit and 16-bit, plus a text file named like a WAV so a batch has
// one input that cannot be read.
class RenderBatch : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    juce::File one = scratch ("one.wav"), two = scratch ("two.wav"), notAudio = scratch ("notes.wav");

    void SetUp() override
    {
        writeAudio (one, toneBursts (2, 9600, rate, 0.5), rate, 24);
        writeAudio (two, toneBursts (1, 7000, rate, 0.3), rate, 16);
        notAudio.replaceWithText ("not audio");
    }
};

TEST_F (RenderBatch, OutputFolderIsMadeWhenMissingAndOnlyKeptWhenUsed)
{
    // Two missing levels, new/leveled, must both be created for a successful batch.
    const auto folder = scratch ("new").getChildFile ("leveled");
    auto result = runCommand ({ "--out-dir", folder.getFullPathName(), one.getFullPathName(), two.getFullPathName() });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (folder.getChildFile ("one.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("two.wav").existsAsFile());

    // Here four levels (unused/new/a/b) would be needed. notAudio fails the run, so even the
    // topmost made folder, unused, must be gone afterwards.
    const auto unused = scratch ("unused");
    result = runCommand ({ "--out-dir", unused.getChildFile ("new/a/b").getFullPathName(), one.getFullPathName(),
                           notAudio.getFullPathName() });
    EXPECT_EQ (result.status, 1);
    EXPECT_FALSE (unused.exists()) << "a failed run leaves none of the folders it made behind";
}

TEST_F (RenderBatch, KeepGoingRendersWhatItCanAndSaysWhatFailed)
{
    const auto folder = scratch ("out");
    const juce::StringArray inputs { one.getFullPathName(), notAudio.getFullPathName(), two.getFullPathName() };

    auto arguments = juce::StringArray { "--out-dir", folder.getFullPathName() };
    arguments.addArray (inputs);
    auto result = runCommand (arguments);
    EXPECT_EQ (result.status, 1);
    // Without the option, one bad input stops the batch before one.wav is written.
    EXPECT_FALSE (folder.getChildFile ("one.wav").exists()) << "without --keep-going nothing is written";

    // The flag is appended after the inputs, so option position among file names does not matter.
    arguments.add ("--keep-going");
    result = runCommand (arguments);
    EXPECT_EQ (result.status, 1);
    EXPECT_TRUE (folder.getChildFile ("one.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("two.wav").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("notes.wav").exists());
    const auto err = juce::String (result.err);
    EXPECT_TRUE (err.contains (notAudio.getFullPathName())) << err;
    EXPECT_TRUE (err.contains ("1 file failed")) << err;
    // The summary on standard output names a file that rendered.
    EXPECT_TRUE (juce::String (result.out).contains (two.getFullPathName())) << "the summary covers what rendered";

    // Everything renders: status 0, as without the option.
    EXPECT_EQ (runCommand ({ "--out-dir", folder.getFullPathName(), "--keep-going", one.getFullPathName() }).status, 0);

    // An output it may not replace is one failure among the others, like an input it cannot read.
    const auto protectedOutput = folder.getChildFile ("two.wav");
    // Holds the bytes of two.wav before and after, to show the refused replacement left it
    // unchanged.
    juce::MemoryBlock before, after;
    ASSERT_TRUE (protectedOutput.loadFileAsData (before));
    ASSERT_TRUE (protectedOutput.setReadOnly (true));
    // one.wav is removed so its reappearance proves the batch went on rendering while two.wav
    // failed.
    folder.getChildFile ("one.wav").deleteFile();
    result = runCommand ({ "--out-dir", folder.getFullPathName(), "--keep-going", one.getFullPathName(), two.getFullPathName() });
    EXPECT_EQ (result.status, 1);
    EXPECT_TRUE (folder.getChildFile ("one.wav").existsAsFile()) << result.err;
    EXPECT_TRUE (protectedOutput.loadFileAsData (after) && after == before);
    EXPECT_TRUE (juce::String (result.err).contains ("1 file failed")) << result.err;
}

TEST_F (RenderBatch, StateFromAPresetTextAndForAHost)
{
    // The text the panel's "Save Preset..." writes.
    const auto preset = scratch ("voiceish.txt");
    // Lines end in CRLF, and the Power line appears twice. Knob values are the command-line values
    // divided by 10: Gain 0.8 matches --gain 8, and PeakRedc 0.57 matches --peak 5.7.
    preset.replaceWithText ("Preset for Orvelle\r\n\r\nGain: 0.8\r\nPeakRedc: 0.57\r\nPower: 1 On\r\nPower: 1 On\r\n"
                            "Mode: 1 Limit\r\nVULevel: 1 GainRed\r\n");
    const auto fromPreset = scratch ("preset.wav"), fromKnobs = scratch ("knobs.wav"), fromSaved = scratch ("saved.wav");
    const auto saved = scratch ("used.state");

    auto result = runCommand ({ one.getFullPathName(), fromPreset.getFullPathName(), "--state", preset.getFullPathName(),
                                "--save-state", saved.getFullPathName() });
    ASSERT_EQ (result.status, 0) << result.err;
    // Renders with options that should match the preset.
    ASSERT_EQ (runCommand ({ one.getFullPathName(), fromKnobs.getFullPathName(), "--gain", "8", "--peak", "5.7", "--mode", "limit" }).status, 0);
    // The preset render and the option render must be identical byte for byte.
    EXPECT_TRUE (bytes (fromPreset) == bytes (fromKnobs));

    // The written state is what a host restores, and renders the same again.
    OrvelleProcessor host;
    // Feeds the saved state file to the processor as a host restoring a session would.
    const auto state = bytes (saved);
    host.setStateInformation (state.getData(), (int) state.getSize());
    // The restored Gain is stored as the knob value 0.8 from the preset, not as 8.
    EXPECT_FLOAT_EQ (host.parameterState.getParameter ("Gain")->getValue(), 0.8f);
    // Limit is mode position 1, which is the normalised value 1.0.
    EXPECT_FLOAT_EQ (host.parameterState.getParameter ("Mode")->getValue(), 1.0f);
    ASSERT_EQ (runCommand ({ one.getFullPathName(), fromSaved.getFullPathName(), "--state", saved.getFullPathName() }).status, 0);
    // Rendering from the saved state must reproduce the option render exactly.
    EXPECT_TRUE (bytes (fromSaved) == bytes (fromKnobs));
}

TEST_F (RenderBatch, PresetTextThatMakesNoSenseIsRefusedByLine)
{
    const auto preset = scratch ("bad.txt");
    const std::pair<const char*, const char*> cases[] = {
        { "Preset for Orvelle\r\n\r\nGain: 7\r\n", "line 3 ('Gain: 7') should give a knob value from 0 to 1" },
        { "Preset for Orvelle\r\n\r\nMode: 1 Compress\r\n", "position 1, which is Limit, not Compress" },
        { "Preset for Orvelle\r\n\r\nLoudness: 1\r\n", "names no control of Orvelle" },
        { "Preset for Something Else\r\n", "its first line is not 'Preset for Orvelle'" },
    };
    for (const auto& [text, message] : cases)
    {
        preset.replaceWithText (text);
        // The same output name is used for every case, and each refusal must leave it uncreated.
        const auto result = runCommand ({ one.getFullPathName(), scratch ("x.wav").getFullPathName(), "--state", preset.getFullPathName() });
        EXPECT_EQ (result.status, 1) << text;
        EXPECT_TRUE (juce::String (result.err).contains (message)) << result.err;
        EXPECT_FALSE (scratch ("x.wav").exists());
    }
}
