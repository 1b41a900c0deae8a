// The renderer against the file system: limits and full disks, links, pipes, permissions,
// and files that are cut short or out of order.
#include "InputBudget.h"
#include "PendingFile.h"
#include "RenderTestSupport.h"
#include "SoundFileFixtures.h"

#include <gtest/gtest.h>

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
constexpr int rate = 48000;

/** The command run in a child process after `setup` (a file-size limit, another user), so
    that what it changes stays there. */
template <typename Setup>
CommandResult runInChild (const juce::StringArray& arguments, Setup&& setup)
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        throw std::runtime_error ("no pipe");
    const pid_t child = fork();
    if (child == 0)
    {
        close (pipeEnds[0]);
        setup();
        const auto result = runCommand (arguments);
        const auto text = result.out + result.err;
        [[maybe_unused]] const auto written = write (pipeEnds[1], text.data(), text.size());
        _exit (result.status);
    }
    close (pipeEnds[1]);
    CommandResult result;
    char buffer[4096];
    for (ssize_t n; (n = read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
        result.err.append (buffer, (size_t) n);
    close (pipeEnds[0]);
    int status = 0;
    waitpid (child, &status, 0);
    result.status = WIFEXITED (status) ? WEXITSTATUS (status) : 1000 + WTERMSIG (status);
    return result;
}

void limitFileSize (rlim_t bytes)
{
    const rlimit limit { bytes, bytes };
    setrlimit (RLIMIT_FSIZE, &limit);
}
} // namespace

class RenderFileSafety : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    juce::File in = scratch ("in.wav"), out = scratch ("out.wav");

    void SetUp() override
    {
        writeSoundFile (in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate / 2, rate));
    }
};

TEST_F (RenderFileSafety, AFileSizeLimitFailsTheRenderAndKeepsTheOldFiles)
{
    // The audio is 96 kB, its report 1 kB; then the report is the larger (a low-quality Opus
    // file of eight seconds packs into 6 kB, its report takes 25 kB).
    out.replaceWithText ("an earlier render");
    const auto csv = scratch ("gr.csv");
    csv.replaceWithText ("an earlier report");
    const auto before = scratch.snapshot();

    const auto audio = runInChild ({ in.getFullPathName(), out.getFullPathName() }, [] { limitFileSize (60000); });
    EXPECT_EQ (audio.status, 1) << audio.err;
    EXPECT_NE (audio.err.find ("out.wav': File too large"), std::string::npos) << audio.err;
    EXPECT_TRUE (scratch.snapshot() == before) << "a file was changed or left behind";

    const auto silence = scratch ("silence.wav"), opus = scratch ("out.opus");
    writeSoundFile (silence, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, std::vector<double> ((size_t) rate * 16, 0.0));
    const auto withSilence = scratch.snapshot();
    const auto report = runInChild ({ silence.getFullPathName(), opus.getFullPathName(), "--quality", "0",
                                      "--gr-csv", csv.getFullPathName() },
                                    [] { limitFileSize (12000); });
    EXPECT_EQ (report.status, 1) << report.err;
    EXPECT_NE (report.err.find ("gr.csv': File too large"), std::string::npos) << report.err;
    EXPECT_TRUE (scratch.snapshot() == withSilence) << "a file was changed or left behind";
}

TEST_F (RenderFileSafety, ALinkIsWrittenThroughAndPermissionsStay)
{
    const auto real = scratch ("takes/real.wav"), link = scratch ("link.wav");
    real.getParentDirectory().createDirectory();
    real.replaceWithText ("an earlier render");
    ASSERT_EQ (chmod (real.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    const auto result = runCommand ({ in.getFullPathName(), link.getFullPathName() });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (readSoundFile (real).info.frames, rate / 2);
    struct stat info {};
    ASSERT_EQ (stat (real.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "a temporary file was left";
}

TEST_F (RenderFileSafety, LinksAreFollowedAsTheSystemFollowsThem)
{
    // work/linkdir leads to data/x, where out.wav leads on to data/masters/out.wav; the
    // "../masters" is taken from the folder the link really sits in, not the one named.
    for (const auto* folder : { "work/masters", "data/x", "data/masters" })
        scratch (folder).createDirectory();
    ASSERT_EQ (symlink ("../data/x", scratch ("work/linkdir").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("../masters/out.wav", scratch ("data/x/out.wav").getFullPathName().toRawUTF8()), 0);
    const auto unrelated = scratch ("work/masters/out.wav"), real = scratch ("data/masters/out.wav");
    const auto throughLinks = scratch ("work/linkdir/out.wav").getFullPathName();
    ASSERT_TRUE (in.copyFileTo (unrelated));

    // The unrelated file as the input: it is read, and the output lands where the links lead.
    auto result = runCommand ({ unrelated.getFullPathName(), throughLinks, "--dither", "none" });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (unrelated.hasIdenticalContentTo (in)) << "a file nobody named was replaced";
    EXPECT_EQ (readSoundFile (real).info.frames, rate / 2);

    // The file the links really lead to is an input, and so refused as the output.
    const auto before = scratch.snapshot();
    result = runCommand ({ real.getFullPathName(), throughLinks });
    EXPECT_EQ (result.status, 2);
    EXPECT_NE (result.err.find ("is both an input and an output"), std::string::npos) << result.err;
    result = runCommand ({ in.getFullPathName(), throughLinks, "--save-state", real.getFullPathName() });
    EXPECT_EQ (result.status, 2);
    EXPECT_NE (result.err.find ("two outputs would both be written to"), std::string::npos) << result.err;
    EXPECT_TRUE (scratch.snapshot() == before);
}

TEST_F (RenderFileSafety, AParentAfterALinkedFolderIsTheParentOfWhereItLeads)
{
    // work/linkdir leads to data/x, so work/linkdir/.. is data, as the system goes: every
    // name on the command line lands there, never on the same names in work.
    for (const auto* folder : { "work/batch", "data/x", "data/batch" })
        scratch (folder).createDirectory();
    ASSERT_EQ (symlink ("../data/x", scratch ("work/linkdir").getFullPathName().toRawUTF8()), 0);
    const auto up = scratch ("work").getFullPathName() + "/linkdir/../";
    ASSERT_EQ (runCommand ({ in.getFullPathName(), scratch ("first.wav").getFullPathName(), "--gain", "3",
                             "--save-state", scratch ("data/preset.txt").getFullPathName() }).status, 0);
    ASSERT_TRUE (in.copyFileTo (scratch ("data/tone.wav")));
    scratch ("work/tone.wav").replaceWithText ("not audio");
    scratch ("work/preset.txt").replaceWithText ("not a preset");

    const auto toneThere = up + "tone.wav";
    const struct
    {
        const char* written;
        juce::StringArray arguments;
    } cases[] = {
        { "z.wav", { toneThere, up + "z.wav", "--state", up + "preset.txt" } },
        { "gr.csv", { in.getFullPathName(), scratch ("a.wav").getFullPathName(), "--gr-csv", up + "gr.csv" } },
        { "plot.png", { in.getFullPathName(), scratch ("b.wav").getFullPathName(), "--plot", up + "plot.png" } },
        { "saved.txt", { in.getFullPathName(), scratch ("c.wav").getFullPathName(), "--save-state", up + "saved.txt" } },
        { "batch/in.wav", { in.getFullPathName(), "--out-dir", up + "batch" } },
    };
    for (const auto& c : cases)
    {
        const auto mistaken = scratch ("work/" + juce::String (c.written)), meant = scratch ("data/" + juce::String (c.written));
        mistaken.replaceWithText ("x");
        meant.replaceWithText ("x");
        const auto result = runCommand (c.arguments);
        EXPECT_EQ (result.status, 0) << c.written << ": " << result.err;
        EXPECT_EQ (mistaken.loadFileAsString(), "x") << c.written << ": a file nobody named was replaced";
        EXPECT_NE (meant.loadFileAsString(), "x") << c.written << ": the file named was not written";
    }
}

TEST_F (RenderFileSafety, ALoopOfLinksIsRefusedAndStays)
{
    const auto a = scratch ("a.wav"), b = scratch ("b.wav");
    ASSERT_EQ (symlink ("b.wav", a.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("a.wav", b.getFullPathName().toRawUTF8()), 0);
    for (const auto& arguments : { juce::StringArray { in.getFullPathName(), a.getFullPathName() },
                                   juce::StringArray { in.getFullPathName(), out.getFullPathName(), "--gr-csv", b.getFullPathName() } })
    {
        const auto result = runCommand (arguments);
        EXPECT_EQ (result.status, 1) << result.err;
        EXPECT_NE (result.err.find ("Too many levels of symbolic links"), std::string::npos) << result.err;
        EXPECT_TRUE (a.isSymbolicLink() && b.isSymbolicLink()) << "a link was replaced";
        EXPECT_FALSE (out.exists());
    }
}

TEST_F (RenderFileSafety, ALinkPutUnderTheTemporaryNameIsNeverWrittenOrChanged)
{
    // Anyone who may write the output folder can put a link under the temporary file's name,
    // before it is made or after it was written; the file it leads to stays as it was.
    const auto victim = scratch ("victim.txt");
    victim.replaceWithText ("keep");
    ASSERT_EQ (chmod (victim.getFullPathName().toRawUTF8(), 0600), 0);
    out.replaceWithText ("an earlier render");
    ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), 0644), 0);
    const auto modeOf = [] (const juce::File& f)
    {
        struct stat info {};
        return stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 01000000u;
    };

    {
        Render::PendingFile pending (out);
        ASSERT_EQ (symlink (victim.getFullPathName().toRawUTF8(), pending.getTemporary().getFullPathName().toRawUTF8()), 0);
        EXPECT_TRUE (pending.write ("new", 3).failed());
    }
    {
        Render::PendingFile pending (out);
        ASSERT_TRUE (pending.write ("new", 3).wasOk());
        EXPECT_EQ (modeOf (pending.getTemporary()), 0600u) << "readable by others while it is written";
        ASSERT_TRUE (pending.getTemporary().moveFileTo (scratch ("moved.txt")));
        ASSERT_EQ (symlink (victim.getFullPathName().toRawUTF8(), pending.getTemporary().getFullPathName().toRawUTF8()), 0);
        const auto committed = pending.commit();
        EXPECT_TRUE (committed.failed());
        EXPECT_NE (committed.getErrorMessage().indexOf ("was replaced"), -1) << committed.getErrorMessage();
    }
    EXPECT_EQ (victim.loadFileAsString(), "keep");
    EXPECT_EQ (modeOf (victim), 0600u);
    EXPECT_EQ (out.loadFileAsString(), "an earlier render");
    EXPECT_FALSE (out.isSymbolicLink());

    // Written as it should be, a new file gets the permissions any new file gets.
    const auto previous = umask (027);
    Render::PendingFile fresh (scratch ("fresh.txt"));
    EXPECT_TRUE (fresh.write ("new", 3).wasOk() && fresh.commit().wasOk());
    umask (previous);
    EXPECT_EQ (modeOf (scratch ("fresh.txt")), 0640u);
}

TEST_F (RenderFileSafety, ADiskFilledByTheTagsFailsTheRenderWithItsReason)
{
    // The tags go in last, after the audio was checked: a large cover picture fills the disk
    // then, and the render must fail as it would on the audio.
    const auto small = scratch ("small");
    ASSERT_TRUE (small.createDirectory());
    if (mount ("tmpfs", small.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=1200k") != 0)
        GTEST_SKIP() << "a small disk cannot be mounted here: " << std::strerror (errno);
    struct Unmount
    {
        juce::File folder;
        ~Unmount() { umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH); }
    } unmount { small };

    const auto flac = scratch ("cover.flac");
    writeSoundFile (flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate / 2, rate));
    {
        TagLib::FLAC::File file (flac.getFullPathName().toRawUTF8(), false);
        auto* cover = new TagLib::FLAC::Picture();
        cover->setType (TagLib::FLAC::Picture::FrontCover);
        cover->setMimeType ("image/png");
        cover->setData (TagLib::ByteVector (1500 * 1024, 'p'));
        file.addPicture (cover);
        ASSERT_TRUE (file.save());
    }
    for (const auto* name : { "o.wav", "o.flac" })
    {
        const auto result = runCommand ({ flac.getFullPathName(), small.getChildFile (name).getFullPathName() });
        EXPECT_EQ (result.status, 1) << name << ": " << result.err;
        EXPECT_NE (result.err.find ("No space left on device"), std::string::npos) << name << ": " << result.err;
        EXPECT_EQ (small.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << name << ": a file was left";
    }

    // The audio itself filling it names the same reason, whatever the encoder.
    const auto noise = scratch ("noise.wav");
    std::vector<double> samples ((size_t) rate * 2 * 30);
    juce::Random random (3);
    for (auto& s : samples)
        s = 0.5 * (2.0 * random.nextDouble() - 1.0);
    writeSoundFile (noise, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, samples);
    for (const auto* name : { "n.flac", "n.ogg" })
    {
        const auto result = runCommand ({ noise.getFullPathName(), small.getChildFile (name).getFullPathName(), "--quality", "10" });
        EXPECT_EQ (result.status, 1) << name << ": " << result.err;
        EXPECT_NE (result.err.find ("No space left on device"), std::string::npos) << name << ": " << result.err;
        EXPECT_EQ (small.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << name << ": a file was left";
    }
}

TEST_F (RenderFileSafety, AnMp3ThatDoesNotRecordItsLengthIsRefusedNotCutShort)
{
    // Two seconds of loud noise, then twenty of a quiet tone, at a varying bit rate: the first
    // frames are far larger than the rest. With its Xing/Info frame the length is recorded;
    // without it (as some encoders write), libsndfile reckons it from the first frame's size.
    constexpr int mp3Rate = 44100, loud = 2 * mp3Rate, frames = 22 * mp3Rate;
    std::vector<double> samples ((size_t) frames * 2);
    juce::Random noise (7);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            samples[(size_t) (2 * i + c)] = i < loud ? 0.8 * (2.0 * noise.nextDouble() - 1.0)
                                                     : 0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * i / mp3Rate);
    const auto recorded = scratch ("recorded.mp3"), unrecorded = scratch ("unrecorded.mp3");
    writeSoundFile (recorded, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, mp3Rate, samples, [] (SNDFILE* f) {
        int mode = SF_BITRATE_MODE_VARIABLE;
        sf_command (f, SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
    });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (recorded.loadFileAsData (bytes));
    const std::string text (static_cast<const char*> (bytes.getData()), std::min<size_t> (bytes.getSize(), 4096));
    auto tag = text.find ("Xing");
    if (tag == std::string::npos)
        tag = text.find ("Info");
    ASSERT_NE (tag, std::string::npos) << "no Xing/Info frame to take away";
    std::memset (static_cast<char*> (bytes.getData()) + tag, 0, 4);
    ASSERT_TRUE (unrecorded.replaceWithData (bytes.getData(), bytes.getSize()));

    auto result = runCommand ({ recorded.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_NEAR ((double) readSoundFile (out).info.frames, frames, 2000.0);

    const auto before = scratch.snapshot();
    result = runCommand ({ unrecorded.getFullPathName(), scratch ("cut.wav").getFullPathName() });
    EXPECT_EQ (result.status, 1) << result.err;
    EXPECT_NE (result.err.find ("unrecorded.mp3': its length is not recorded in it"), std::string::npos) << result.err;
    EXPECT_NE (result.err.find ("convert it to WAV or FLAC first"), std::string::npos) << result.err;
    EXPECT_TRUE (scratch.snapshot() == before);
}

TEST_F (RenderFileSafety, AWriteProtectedOutputIsReplacedOnlyWhenForced)
{
    out.replaceWithText ("an earlier render");
    ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), 0444), 0);
    const auto before = scratch.snapshot();

    auto result = runCommand ({ in.getFullPathName(), out.getFullPathName() });
    EXPECT_EQ (result.status, 1);
    EXPECT_NE (result.err.find ("out.wav': it is write-protected (no one may write it); --force replaces it"), std::string::npos)
        << result.err;
    EXPECT_TRUE (scratch.snapshot() == before);

    // Another user may not write it either, and is told by the system's reason.
    chmod (scratch.folder.getFullPathName().toRawUTF8(), 0777);
    ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), 0644), 0);
    result = runInChild ({ in.getFullPathName(), out.getFullPathName() }, [] {
        if (geteuid() == 0)
            [[maybe_unused]] const int dropped = setgid (65534) + setuid (65534);
    });
    EXPECT_EQ (result.status, 1);
    EXPECT_NE (result.err.find ("out.wav': it is write-protected (Permission denied)"), std::string::npos) << result.err;

    ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), 0444), 0);
    result = runCommand ({ in.getFullPathName(), out.getFullPathName(), "--force" });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_EQ (readSoundFile (out).info.frames, rate / 2);
    struct stat info {};
    ASSERT_EQ (stat (out.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0444u) << "a replaced file keeps its permissions";
}

TEST_F (RenderFileSafety, PipesAreRefusedWithoutWaiting)
{
    const auto pipeIn = scratch ("pipe-in.wav"), pipeOut = scratch ("pipe-out.wav");
    ASSERT_EQ (mkfifo (pipeIn.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (mkfifo (pipeOut.getFullPathName().toRawUTF8(), 0644), 0);

    // Nobody writes to the first pipe or reads from the second: a render that opened either
    // would wait for ever.
    const auto reading = runCommand ({ pipeIn.getFullPathName(), out.getFullPathName() });
    EXPECT_EQ (reading.status, 1);
    EXPECT_NE (reading.err.find ("pipe-in.wav': it is a pipe, socket or device, not a file"), std::string::npos) << reading.err;
    const auto writing = runCommand ({ in.getFullPathName(), pipeOut.getFullPathName() });
    EXPECT_EQ (writing.status, 1);
    EXPECT_NE (writing.err.find ("pipe-out.wav': it is a pipe, socket or device, which a finished file cannot replace"),
               std::string::npos) << writing.err;
    EXPECT_FALSE (out.exists());
}

TEST_F (RenderFileSafety, AnUnreadableInputSaysPermissionDenied)
{
    // root reads everything, so the command runs as the unprivileged user "nobody".
    const auto folder = scratch ("open");
    folder.createDirectory();
    const auto locked = folder.getChildFile ("locked.wav");
    ASSERT_TRUE (in.copyFileTo (locked));
    chmod (scratch.folder.getFullPathName().toRawUTF8(), 0755);
    chmod (folder.getFullPathName().toRawUTF8(), 0777);
    chmod (locked.getFullPathName().toRawUTF8(), 0);

    const auto result = runInChild ({ locked.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() }, [] {
        if (geteuid() == 0)
            [[maybe_unused]] const int dropped = setgid (65534) + setuid (65534);
    });
    EXPECT_EQ (result.status, 1);
    EXPECT_NE (result.err.find ("locked.wav': Permission denied"), std::string::npos) << result.err;
}

TEST_F (RenderFileSafety, DamagedOrUnusualHeadersAreReadOrNamed)
{
    juce::MemoryBlock bytes;
    in.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto find = [&] (const char* id) { return (size_t) (std::search (data, data + bytes.getSize(), id, id + 4) - data); };
    const size_t fmt = find ("fmt "), samples = find ("data");
    ASSERT_LT (fmt, samples);

    // The samples before their description.
    juce::MemoryOutputStream swapped;
    swapped.write (data, fmt);
    swapped.write (data + samples, bytes.getSize() - samples);
    swapped.write (data + fmt, samples - fmt);
    scratch ("swapped.wav").replaceWithData (swapped.getData(), swapped.getDataSize());

    // A header with 65535 channels.
    juce::MemoryBlock many (bytes);
    many[fmt + 10] = (char) 0xff;
    many[fmt + 11] = (char) 0xff;
    scratch ("many.wav").replaceWithData (many.getData(), many.getSize());

    // Headers of every layout whose channel count is read from the file itself, each claiming
    // more channels than libsndfile opens (it refuses them without saying how many): where the
    // count sits after the chunk's name, how wide it is and in which byte order.
    struct Layout
    {
        const char* name;
        int format;
        const char* chunk;
        size_t offset;
        int bytes;
        bool bigEndian;
    };
    for (const auto& l : { Layout { "many.aif", SF_FORMAT_AIFF, "COMM", 8, 2, true },
                           Layout { "many.rifx", SF_FORMAT_WAV | SF_ENDIAN_BIG, "fmt ", 10, 2, true },
                           Layout { "many.rf64", SF_FORMAT_RF64, "fmt ", 10, 2, false },
                           Layout { "many.w64", SF_FORMAT_W64, "fmt ", 26, 2, false },
                           Layout { "many.caf", SF_FORMAT_CAF, "desc", 12 + 24, 4, true } })
    {
        const auto file = scratch (l.name);
        writeSoundFile (file, l.format | SF_FORMAT_PCM_16, 2, rate, stereoTone (100, rate));
        juce::MemoryBlock header;
        file.loadFileAsData (header);
        auto* start = static_cast<char*> (header.getData());
        auto* field = std::search (start, start + header.getSize(), l.chunk, l.chunk + 4) + l.offset;
        ASSERT_LT (field + l.bytes, start + header.getSize()) << l.name;
        for (int b = 0; b < l.bytes; ++b)
            field[l.bigEndian ? l.bytes - 1 - b : b] = (char) (2000 >> (8 * b) & 0xff);
        file.replaceWithData (header.getData(), header.getSize());
    }

    for (const auto& [name, words] : { std::pair { "swapped.wav", "its samples (the 'data' chunk) come before" },
                                       std::pair { "many.wav", "it has 65535 channels; only mono and stereo" },
                                       std::pair { "many.aif", "it has 2000 channels; only mono and stereo" },
                                       std::pair { "many.rifx", "it has 2000 channels; only mono and stereo" },
                                       std::pair { "many.rf64", "it has 2000 channels; only mono and stereo" },
                                       std::pair { "many.w64", "it has 2000 channels; only mono and stereo" },
                                       std::pair { "many.caf", "it has 2000 channels; only mono and stereo" } })
    {
        SCOPED_TRACE (name);
        const auto result = runCommand ({ scratch (name).getFullPathName(), out.getFullPathName() });
        EXPECT_EQ (result.status, 1);
        EXPECT_NE (result.err.find (words), std::string::npos) << result.err;
        EXPECT_FALSE (out.exists());
    }
}

TEST_F (RenderFileSafety, AFileCutShortRendersWhatItHoldsAndNoMore)
{
    // A file as common tools write it, with a text chunk before the samples, cut part way
    // through: the frames it holds are counted here from the bytes, not by any reader.
    const auto tagged = scratch ("tagged.wav");
    writeSoundFile (tagged, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate, rate),
                    [] (SNDFILE* file) { sf_set_string (file, SF_STR_SOFTWARE, "a recorder with a long name"); });
    juce::MemoryBlock bytes;
    tagged.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto samplesStart = (size_t) (std::search (data, data + bytes.getSize(), "data", "data" + 4) - data) + 8;
    ASSERT_GT (samplesStart, 44u);
    const size_t cut = samplesStart + 4 * 39985 + 3;
    scratch ("cut.wav").replaceWithData (data, cut);

    const auto result = runCommand ({ scratch ("cut.wav").getFullPathName(), out.getFullPathName(), "--power", "off",
                                      "--dither", "none" });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_NE ((result.out + result.err).find ("cut short"), std::string::npos) << result.out << result.err;

    const auto rendered = readSoundFile (out);
    ASSERT_EQ (rendered.info.frames, 39985);
    for (size_t i = 0; i < rendered.wholeNumbers.size(); ++i)
    {
        const auto expected = (juce::int16) ((juce::uint8) data[samplesStart + 2 * i] | (juce::uint8) data[samplesStart + 2 * i + 1] << 8);
        ASSERT_EQ (rendered.wholeNumbers[i] >> 16, expected) << i;
    }
}

TEST_F (RenderFileSafety, AFileCutShortIsNamedInEveryLayoutWhoseLengthIsReadFromItsHeader)
{
    // Each cut part way through a frame, 1000 frames after the first sample: where the samples
    // start after the name of their chunk. (libsndfile refuses a CAF file cut short.)
    using Layout = std::tuple<int, const char*, int>;
    for (const auto& [format, chunk, toSamples] : { Layout { SF_FORMAT_AIFF, "SSND", 16 },
                                                    Layout { SF_FORMAT_WAV | SF_ENDIAN_BIG, "data", 8 },
                                                    Layout { SF_FORMAT_RF64, "data", 8 },
                                                    Layout { SF_FORMAT_W64, "data", 24 } })
    {
        SCOPED_TRACE (chunk + juce::String::toHexString (format).toStdString());
        const auto whole = scratch ("whole"), cut = scratch ("cut");
        writeSoundFile (whole, format | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate, rate));
        juce::MemoryBlock bytes;
        whole.loadFileAsData (bytes);
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto samplesStart = (size_t) (std::search (data, data + bytes.getSize(), chunk, chunk + 4) - data) + (size_t) toSamples;
        cut.replaceWithData (data, samplesStart + 4 * 1000 + 3);

        const auto result = runCommand ({ cut.getFullPathName(), out.getFullPathName(), "--json" });
        ASSERT_EQ (result.status, 0) << result.err;
        EXPECT_NE (result.err.find ("cut short?); the 1000 it holds are rendered"), std::string::npos) << result.err;
        EXPECT_EQ (readSoundFile (out).info.frames, 1000);

        // The whole file is not.
        const auto full = runCommand ({ whole.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (full.status, 0) << full.err;
        EXPECT_EQ (full.err.find ("cut short"), std::string::npos) << full.err;
    }
}

/** Inputs a.wav, b.wav, ... each of its own tone, which the render must give back as they
    were when checked, whatever happens to their names in between. */
class RenderCheckedInputs : public RenderFileSafety
{
protected:
    juce::File folder = scratch ("rendered");
    std::vector<juce::File> inputs;
    std::vector<std::vector<int>> checkedSamples;

    void makeInputs (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            inputs.push_back (scratch (juce::String::charToString ((juce::juce_wchar) ('a' + i)) + ".wav"));
            auto tone = stereoTone (2000, rate + 1000 * i); // another pitch each
            writeSoundFile (inputs.back(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, tone);
            checkedSamples.push_back (readSoundFile (inputs.back()).wholeNumbers);
        }
    }

    /** Puts a different file (mono, another length) under the input's name, as an editor
        saving it does. */
    void replace (const juce::File& input) const
    {
        const auto other = scratch ("other.wav");
        writeSoundFile (other, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, rate, std::vector<double> (3000, 0.25));
        ASSERT_EQ (std::rename (other.getFullPathName().toRawUTF8(), input.getFullPathName().toRawUTF8()), 0);
    }

    juce::StringArray arguments() const
    {
        juce::StringArray a { "--out-dir", folder.getFullPathName(), "--keep-going", "--jobs", "1", "--power", "off",
                              "--dither", "none", "--quiet" };
        for (const auto& f : inputs)
            a.add (f.getFullPathName());
        return a;
    }

    /** Whether input `i` was rendered, and from what was checked. */
    bool renderedAsChecked (size_t i) const
    {
        const auto rendered = folder.getChildFile (inputs[i].getFileName());
        return rendered.existsAsFile() && readSoundFile (rendered).wholeNumbers == checkedSamples[i];
    }

    struct BetweenCheckAndRender
    {
        explicit BetweenCheckAndRender (std::function<void()> action) { Render::setBetweenCheckAndRender (std::move (action)); }
        ~BetweenCheckAndRender() { Render::setBetweenCheckAndRender ({}); }
    };
};

TEST_F (RenderCheckedInputs, WhatIsRenderedIsTheFileThatWasChecked)
{
    // One input is replaced under its name after the check, the other changed in place: the
    // first still renders as checked (it is read from the opening the check made), the
    // second is refused, not rendered unchecked.
    makeInputs (2);
    BetweenCheckAndRender meanwhile ([&] {
        replace (inputs[0]);
        juce::FileOutputStream (inputs[1]).writeRepeatedByte (0, 100);
    });
    const auto result = runCommand (arguments());
    EXPECT_EQ (result.status, 1);
    EXPECT_TRUE (renderedAsChecked (0));
    EXPECT_FALSE (folder.getChildFile ("b.wav").exists());
    EXPECT_NE (result.err.find ("b.wav': it changed after it was checked"), std::string::npos) << result.err;
}

TEST_F (RenderCheckedInputs, InputsBeyondTheDescriptorsToSpareAreOpenedAgainOnlyIfUnchanged)
{
    // With descriptors for one input to stay open, the others are closed after their check and
    // opened again for their renders: a batch still renders whole, and one replaced meanwhile
    // is refused rather than rendered in its place.
    makeInputs (3);
    const auto limitDescriptors = [] (bool hardToo) {
        return [hardToo] {
            rlim_t open = 0;
            auto* listed = opendir ("/proc/self/fd");
            while (const auto* entry = readdir (listed))
                open += entry->d_name[0] != '.' ? 1 : 0;
            closedir (listed);
            --open; // the listing's own
            rlimit limit {};
            getrlimit (RLIMIT_NOFILE, &limit);
            limit.rlim_cur = open + (rlim_t) (Render::descriptorsSpare + Render::descriptorsPerRender + (hardToo ? 1 : 0));
            if (hardToo)
                limit.rlim_max = limit.rlim_cur;
            setrlimit (RLIMIT_NOFILE, &limit);
        };
    };

    auto result = runInChild (arguments(), limitDescriptors (true));
    EXPECT_EQ (result.status, 0) << result.err;
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_TRUE (renderedAsChecked (i)) << i;

    folder.deleteRecursively();
    const auto replaceAll = [&] {
        for (const auto& input : inputs)
            replace (input);
    };
    result = runInChild (arguments(), [&] {
        limitDescriptors (true)();
        Render::setBetweenCheckAndRender (replaceAll);
    });
    EXPECT_EQ (result.status, 1);
    EXPECT_TRUE (renderedAsChecked (0));
    for (const auto* name : { "b.wav", "c.wav" })
    {
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
        EXPECT_NE (result.err.find (std::string (name) + "': another file took its name after it was checked"), std::string::npos)
            << result.err;
    }

    // A soft limit below what the batch needs is raised as far as the hard one allows, and then
    // every input stays open.
    folder.deleteRecursively();
    for (size_t i = 0; i < inputs.size(); ++i)
        writeWholeNumbers (inputs[i], SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, checkedSamples[i]);
    result = runInChild (arguments(), [&] {
        limitDescriptors (false)();
        Render::setBetweenCheckAndRender (replaceAll);
    });
    EXPECT_EQ (result.status, 0) << result.err;
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_TRUE (renderedAsChecked (i)) << i;
}

TEST_F (RenderFileSafety, ACompressedFileCutShortIsRefusedWithTheDecodersReason)
{
    // A FLAC header states the length, but the samples stop where the file was cut and the
    // decoder loses its way there: the render fails with that reason rather than making up
    // the rest, and nothing is written.
    const auto whole = scratch ("whole.flac"), cut = scratch ("cut.flac");
    writeSoundFile (whole, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate * 2, rate));
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    cut.replaceWithData (bytes.getData(), bytes.getSize() / 2);

    const auto result = runCommand ({ cut.getFullPathName(), out.getFullPathName() });
    EXPECT_EQ (result.status, 1);
    EXPECT_NE (result.err.find ("cut.flac': reading failed at sample "), std::string::npos) << result.err;
    EXPECT_NE (result.err.find ("lost sync"), std::string::npos) << result.err;
    EXPECT_FALSE (out.exists());
}
