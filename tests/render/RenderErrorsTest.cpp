// Every way a render can be refused: a clear message, a non-zero status, and no file changed.
#include "BatchRunner.h"
#include "Interruption.h"
#include "RenderJob.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <csignal>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
// Sample rate of the audio that SetUp writes. Other rates appear only where a test needs them.
constexpr double rate = 48000.0;

/** A WAV file's bytes around `chunks` (each an id, the size it claims, and what follows). */
juce::MemoryBlock riffWith (std::initializer_list<std::tuple<const char*, juce::uint32, int>> chunks)
{
    // The RIFF size is left as zero. For example, the smpl.wav call below gives 12 + (8 + 16) + (8
    // + 60) = 104 bytes, and its fmt body is all zeros.
    juce::MemoryOutputStream out;
    out.write ("RIFF\0\0\0\0WAVE", 12);
    for (const auto& [id, claimed, bytes] : chunks)
    {
        out.write (id, 4);
        // Writes the claimed size, which need not match the bytes that follow. The cast keeps the
        // bit pattern of claims above INT_MAX.
        out.writeInt ((int) claimed);
        out.writeRepeatedByte (0, (size_t) bytes);
    }
    return out.getMemoryBlock();
}
} // namespace

class RenderErrors : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    // out.wav starts with known text, so any write to it shows up in the snapshot comparison.
    juce::File in = scratch ("in.wav"), out = scratch ("out.wav");
    juce::String inPath = in.getFullPathName(), outPath = out.getFullPathName();

    void SetUp() override
    {
        writeAudio (in, toneBursts (2, 4800, rate), rate, 16);
        out.replaceWithText ("an earlier render");
        scratch ("notes.txt").replaceWithText ("not audio");
        // Readable text that is not a saved state, for the --state refusal.
        scratch ("session.state").replaceWithText ("<OK/>");
        scratch ("existing").createDirectory();
        // Six silent channels, more than the mono or stereo the renderer accepts.
        juce::AudioBuffer<float> surround (6, 100);
        surround.clear();
        writeAudio (scratch ("surround.wav"), surround, rate, 16);
        juce::AudioBuffer<float> mono (1, 100);
        mono.clear();
        // 7999 Hz and 768001 Hz each sit one step outside the accepted 8000 to 768000 Hz range.
        writeAudio (scratch ("slow.wav"), mono, 7999.0, 16);
        writeAudio (scratch ("fast.aif"), mono, 768001.0, 16);

        // Chunks that claim far more than the file holds: a reader that trusts them sets aside and
        // walks what a "smpl" chunk claims, for minutes.
        const auto smpl = riffWith ({ { "fmt ", 16, 16 }, { "smpl", 1000000000u, 60 } });
        scratch ("smpl.wav").replaceWithData (smpl.getData(), smpl.getSize());
        // Holds RIFF, WAVE, then a LIST chunk of 16 bytes whose INAM subchunk claims 1,000,000,000
        // bytes. The file ends after 36 bytes and has no data chunk.
        juce::MemoryOutputStream list;
        list.write ("RIFF\0\0\0\0WAVELIST", 16);
        list.writeInt (16);
        list.write ("INFOINAM", 8);
        list.writeInt (1000000000);
        list.writeInt (0);
        scratch ("list.wav").replaceWithData (list.getData(), list.getDataSize());

        // An AIFF header whose sample depth reads 0.
        writeAudio (scratch ("depthless.aif"), mono, rate, 16);
        juce::MemoryBlock aiff;
        scratch ("depthless.aif").loadFileAsData (aiff);
        const auto* bytes = static_cast<const char*> (aiff.getData());
        // The offset of the COMM id in the written AIFF bytes.
        const auto comm = (size_t) (std::search (bytes, bytes + aiff.getSize(), "COMM", "COMM" + 4) - bytes);
        // Past the id (4) and size (4) come channels (2) and frames (4). So bytes 14 and 15 hold
        // the big-endian 16-bit sample depth, now 0.
        aiff[comm + 14] = 0; // the depth follows the chunk's size, channels and frames
        aiff[comm + 15] = 0;
        scratch ("depthless.aif").replaceWithData (aiff.getData(), aiff.getSize());
    }

    /** Runs the command and checks that it failed as expected and changed nothing. */
    void expectRefused (const juce::StringArray& arguments, int status, const std::string& message)
    {
        // Tags any failure with the command line that caused it.
        SCOPED_TRACE (arguments.joinIntoString (" "));
        // Taken before the run so an added, removed or modified file in the scratch folder fails
        // the check.
        const auto before = scratch.snapshot();
        const auto result = runCommand (arguments);
        EXPECT_EQ (result.status, status);
        EXPECT_NE (result.err.find (message), std::string::npos) << result.err;
        // A refusal writes only to standard error.
        EXPECT_TRUE (result.out.empty()) << result.out;
        EXPECT_TRUE (scratch.snapshot() == before) << "a file was changed, added or left behind";
    }
};

TEST_F (RenderErrors, UnreadableOrUnsupportedInput)
{
    const auto& o = outPath;
    // In these tests, status 1 marks a file that cannot be read or written, and status 2 a command
    // line that makes no sense.
    expectRefused ({ scratch ("missing.wav").getFullPathName(), o }, 1, "missing.wav': No such file or directory");
    expectRefused ({ scratch ("notes.txt").getFullPathName(), o }, 1, "notes.txt': not an audio file this program can read");
    expectRefused ({ scratch ("existing").getFullPathName(), o }, 1, "it is a folder");
    expectRefused ({ scratch ("surround.wav").getFullPathName(), o }, 1, "has 6 channels; only mono and stereo");
    expectRefused ({ scratch ("slow.wav").getFullPathName(), o }, 1, "slow.wav' has a sample rate of 7999 Hz; files from 8000 to 768000 Hz");
    expectRefused ({ scratch ("fast.aif").getFullPathName(), o }, 1, "has a sample rate of 768001 Hz");
    expectRefused ({ scratch ("depthless.aif").getFullPathName(), o }, 1, "depthless.aif': not an audio file this program can read (File contains data in an unimplemented format)");
    expectRefused ({ scratch ("smpl.wav").getFullPathName(), o }, 1, "smpl.wav': not an audio file this program can read (Error in WAV/W64/RF64 file. Malformed 'fmt ' chunk)");
    expectRefused ({ scratch ("list.wav").getFullPathName(), o }, 1, "list.wav': not an audio file this program can read (Error in WAV file. No 'data' chunk marker)");

    // The ends of the range render.
    for (double edge : { 8000.0, 768000.0 })
    {
        // edge.wav is rewritten on each pass, once at 8000 Hz and once at 768000 Hz, and both must
        // render with status 0.
        juce::AudioBuffer<float> mono (1, 100);
        mono.clear();
        writeAudio (scratch ("edge.wav"), mono, edge, 16);
        EXPECT_EQ (runCommand ({ scratch ("edge.wav").getFullPathName(), scratch ("edge-out.wav").getFullPathName() }).status, 0) << edge;
    }
}

TEST_F (RenderErrors, OutputThatCannotBeWritten)
{
    expectRefused ({ inPath, scratch ("nowhere/out.wav").getFullPathName() }, 1, "nowhere' does not exist");
    expectRefused ({ inPath, scratch ("existing").getFullPathName() }, 1, "existing': it is a folder");
    expectRefused ({ inPath, scratch ("out").getFullPathName() }, 1, "its extension names no format");
    expectRefused ({ inPath, scratch ("out.xyz").getFullPathName() }, 1, "(use one of .wav .wave .aif");
    // An output format that cannot hold the requested encoding gets status 1.
    expectRefused ({ inPath, scratch ("out.flac").getFullPathName(), "--float" }, 1, "FLAC files cannot hold --encoding float");
    expectRefused ({ inPath, outPath, "--plot", scratch ("nowhere/plot.png").getFullPathName() }, 1, "does not exist");
    // Only a .png plot name is accepted. A wrong extension is a usage error with status 2, unlike
    // the missing folder above, which gets status 1.
    expectRefused ({ inPath, outPath, "--plot", scratch ("plot.jpg").getFullPathName() }, 2, "name ending in .png");
}

TEST_F (RenderErrors, SameFileAsInputAndOutput)
{
    expectRefused ({ inPath, inPath }, 2, "is both an input and an output");
    // existing/../in.wav resolves to in.wav, so it is refused even though the text differs.
    expectRefused ({ inPath, scratch ("existing/../in.wav").getFullPathName() }, 2, "is both an input and an output");
    expectRefused ({ inPath, outPath, "--gr-csv", inPath }, 2, "is both an input and an output");
    // The report and the audio would land on the same file.
    expectRefused ({ inPath, outPath, "--gr-csv", outPath }, 2, "two outputs would both be written");

    const auto link = scratch ("link.wav");
    ASSERT_TRUE (in.createSymbolicLink (link, true));
    // A link to the input counts as the input itself.
    expectRefused ({ inPath, link.getFullPathName() }, 2, "is both an input and an output");
}

TEST_F (RenderErrors, ProgramsAndStates)
{
    expectRefused ({ inPath, outPath, "--program", "Kickdrum" }, 2,
                   "unknown program 'Kickdrum'; the programs are Default, Bassdrum, Snare, Toms, Voice, GentleCompression, Squished");
    // There are seven programs, numbered 0 to 6, so 7 is out of range.
    expectRefused ({ inPath, outPath, "--program", "7" }, 2, "--program numbers run from 0 to 6");
    expectRefused ({ inPath, outPath, "--state", scratch ("session.state").getFullPathName() }, 1, "is not a saved Orvelle state");
    expectRefused ({ inPath, outPath, "--state", scratch ("none.state").getFullPathName() }, 1, "no such file");
    // --state and --program together are refused as a usage error (status 2) before file x is
    // looked up, which would give "no such file" with status 1.
    expectRefused ({ inPath, outPath, "--state", "x", "--program", "Voice" }, 2, "give one of them");
}

TEST_F (RenderErrors, ValuesOutOfRangeSayTheRange)
{
    expectRefused ({ inPath, outPath, "--gain", "10.5" }, 2, "--gain must be a number from 0 to 10 (got '10.5')");
    expectRefused ({ inPath, outPath, "--peak", "-1" }, 2, "--peak must be a number from 0 to 10");
    expectRefused ({ inPath, outPath, "--peak", "five" }, 2, "--peak must be a number from 0 to 10 (got 'five')");
    expectRefused ({ inPath, outPath, "--mode", "expand" }, 2, "--mode must be comp or limit");
    expectRefused ({ inPath, outPath, "--power", "1" }, 2, "--power must be on or off");
    expectRefused ({ inPath, outPath, "--block", "0" }, 2, "--block must be a whole number from 1 to 65536");
    // A fractional value is refused even though it lies inside the range.
    expectRefused ({ inPath, outPath, "--block", "64.5" }, 2, "--block must be a whole number");
    // --jobs is given in batch mode, where a count of 0 is checked.
    expectRefused ({ "--out-dir", scratch.folder.getFullPathName(), inPath, "--jobs", "0" }, 2, "--jobs must be a whole number from 1");
    expectRefused ({ inPath, outPath, "--encoding", "12" }, 2, "--encoding must be one of 8, 16, 24, 32, float, double, ulaw, alaw (got '12')");
    expectRefused ({ inPath, outPath, "--quality", "11" }, 2, "--quality must be a number from 0 to 10");
    expectRefused ({ inPath, outPath, "--dither", "rectangular" }, 2, "--dither must be tpdf or none");
}

TEST_F (RenderErrors, CommandLinesThatMakeNoSense)
{
    expectRefused ({}, 2, "give an input and an output file");
    expectRefused ({ inPath }, 2, "give an input and an output file");
    expectRefused ({ inPath, outPath, "third.wav" }, 2, "too many files");
    expectRefused ({ inPath, "" }, 2, "an empty argument names no file");
    // An argument of only a space is treated as empty.
    expectRefused ({ "--out-dir", scratch.folder.getFullPathName(), inPath, " " }, 2, "an empty argument names no file");
    expectRefused ({ inPath, outPath, "--loud" }, 2, "unknown option '--loud'");
    expectRefused ({ inPath, outPath, "--gain" }, 2, "--gain needs a value");
    // A flag without a value still refuses an "=value" form.
    expectRefused ({ inPath, outPath, "--quiet=yes" }, 2, "--quiet takes no value");
    expectRefused ({ "--out-dir", scratch.folder.getFullPathName() }, 2, "needs at least one input");
    // --plot is refused in batch mode.
    expectRefused ({ "--out-dir", scratch.folder.getFullPathName(), inPath, "--plot", "p.png" }, 2, "without --out-dir");
}

TEST_F (RenderErrors, BatchRefusesBeforeRenderingAnything)
{
    const auto outFolder = scratch ("rendered");
    outFolder.createDirectory();
    const auto other = scratch ("existing/in.wav");
    writeAudio (other, toneBursts (1, 2000, rate), rate, 16);
    const auto folder = outFolder.getFullPathName();

    // in.wav and existing/in.wav share the file name in.wav, so both would be rendered to
    // rendered/in.wav.
    expectRefused ({ "--out-dir", folder, inPath, other.getFullPathName() }, 2, "two outputs would both be written");
    expectRefused ({ "--out-dir", folder, inPath, scratch ("notes.txt").getFullPathName() }, 1, "not an audio file");
    // The output folder holds in.wav itself, so its output would overwrite its input.
    expectRefused ({ "--out-dir", scratch.folder.getFullPathName(), inPath }, 2, "is both an input and an output");
    // Output folder refused (status 1) when the named path is a regular file.
    expectRefused ({ "--out-dir", scratch ("notes.txt").getFullPathName(), inPath }, 1, "the output folder");
}

TEST_F (RenderErrors, AFailureAfterRenderingLeavesNoPartialFile)
{
    // The report's temporary name beside a 250-character name is too long for the file
    // system, so writing it fails after the audio has been rendered to its temporary file.
    const auto longName = scratch (juce::String::repeatedString ("r", 246) + ".csv");
    // expectRefused's snapshot also shows the rendered audio's temporary file was removed.
    expectRefused ({ inPath, outPath, "--gr-csv", longName.getFullPathName() }, 1, "cannot write");
    EXPECT_EQ (out.loadFileAsString(), "an earlier render");
}

TEST_F (RenderErrors, AnInterruptionStopsAtTheNextBlockAndWritesNothing)
{
    // As Ctrl-C does: every render stops, every temporary file goes, no target changes, and
    // the status is the shell's for a program ended by that signal.
    Render::requestInterruption (SIGINT);
    // 128 + SIGINT is 130 on Linux, the shell's status for a program ended by Ctrl-C.
    expectRefused ({ inPath, outPath }, 128 + SIGINT, "interrupted; no file was written");
    expectRefused ({ "--out-dir", scratch ("existing").getFullPathName(), inPath }, 128 + SIGINT, "interrupted");

    // A render under way reads no further block.
    Render::RenderRequest request;
    // Only input and output are set, which is enough for checkInput and renderFile here.
    request.input = in;
    request.output = scratch ("existing/alone.wav");
    juce::String error;
    // renderFile is given a request that has already passed checkInput.
    EXPECT_TRUE (Render::checkInput (request, error)) << error;
    // Progress counter: it must stay 0, since no block is read.
    std::atomic<juce::int64> samplesDone { 0 };
    const auto outcome = Render::renderFile (request, samplesDone);

    // A batch starts no further render (these were never checked: a render would say so).
    std::vector<Render::RenderRequest> batch (3);
    // Only inputs are set, and none is checked. The expected "interrupted" shows no render began.
    for (auto& r : batch)
        r.input = in;
    // Two jobs, with a progress callback that ignores its count.
    const auto outcomes = Render::renderAll (batch, 2, [] (juce::int64) {});
    // Cleared before the checks, so the command at the end runs without a pending interruption.
    Render::clearInterruption();
    for (const auto& o : outcomes)
        EXPECT_EQ (o.error, "interrupted");

    EXPECT_TRUE (outcome.error.contains ("interrupted")) << outcome.error;
    EXPECT_EQ (samplesDone.load(), 0);
    // Once cleared, a plain render succeeds again with status 0.
    EXPECT_TRUE (runCommand ({ inPath, outPath }).status == 0) << "a cleared interruption still stops renders";
}
