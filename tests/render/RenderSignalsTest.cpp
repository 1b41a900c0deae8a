// The built orvelle-render under real signals, as a shell delivers them: it cleans up, then
// dies by the signal so that a loop running it stops; an ignored signal stays ignored.
#include "RenderTestSupport.h"
#include "SoundFileFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
constexpr int rate = 48000;

/** The program (or a shell) started with `arguments` in a process group of its own, as a
    shell's foreground job, its output in `log`; with `ignoreHangup` it starts with SIGHUP
    ignored, as under nohup. */
pid_t spawn (const std::vector<std::string>& arguments, const juce::File& log, bool ignoreHangup = false)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    const auto logPath = log.getFullPathName().toStdString();

    const pid_t child = fork();
    if (child == 0)
    {
        setpgid (0, 0);
        struct sigaction action {};
        action.sa_handler = ignoreHangup ? SIG_IGN : SIG_DFL;
        sigaction (SIGHUP, &action, nullptr);
        action.sa_handler = SIG_DFL;
        sigaction (SIGINT, &action, nullptr);
        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);
        const int fd = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (fd, STDOUT_FILENO);
        dup2 (fd, STDERR_FILENO);
        execv (argv[0], argv.data());
        _exit (127);
    }
    return child;
}

/** How the process ended: its exit status, or 1000 plus the signal that ended it. */
int waitFor (pid_t pid)
{
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 1000 + WTERMSIG (status);
}

/** Hidden files in `folder` whose names start with `prefix`: a render's temporary files. */
int temporariesIn (const juce::File& folder, const juce::String& prefix = ".")
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        count += entry.getFile().getFileName().startsWith (prefix) ? 1 : 0;
    return count;
}

bool waitForTemporary (const juce::File& folder, const juce::String& prefix)
{
    for (int waited = 0; waited < 30000; waited += 5)
    {
        if (temporariesIn (folder, prefix) > 0)
            return true;
        juce::Thread::sleep (5);
    }
    return false;
}
} // namespace

class RenderSignals : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    const std::string program = ORVELLE_RENDER_PROGRAM;
    juce::File log = scratch ("log.txt");

    /** A file that takes a few seconds to render at a small block size. */
    juce::File longInput (const juce::String& name, int seconds = 20)
    {
        const auto file = scratch (name);
        writeSoundFile (file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate * seconds, rate));
        return file;
    }

    std::string path (const juce::String& name) { return scratch (name).getFullPathName().toStdString(); }
};

TEST_F (RenderSignals, CtrlCCleansUpAndEndsByTheSignal)
{
    longInput ("in.wav");
    for (const int times : { 1, 2 }) // a second Ctrl-C does not wait for the renders
    {
        SCOPED_TRACE (times);
        const auto pid = spawn ({ program, path ("in.wav"), path ("out.wav"), "--block", "16" }, log);
        ASSERT_TRUE (waitForTemporary (scratch.folder, ".out"));
        for (int i = 0; i < times; ++i)
            kill (pid, SIGINT);
        EXPECT_EQ (waitFor (pid), 1000 + SIGINT) << log.loadFileAsString();
        EXPECT_EQ (temporariesIn (scratch.folder), 0) << "a temporary file was left";
        EXPECT_FALSE (scratch ("out.wav").exists());
        EXPECT_TRUE (times == 2 || log.loadFileAsString().contains ("interrupted; no file was written")) << log.loadFileAsString();
    }
}

TEST_F (RenderSignals, CtrlCStopsAShellLoop)
{
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        longInput (name, 10);
    const auto loop = "for f in a b c; do \"" + program + "\" \"$f.wav\" \"out-$f.wav\" --block 16; done";
    const auto shell = spawn ({ "/bin/bash", "-c", "cd \"" + scratch.folder.getFullPathName().toStdString() + "\" && " + loop },
                              log);
    ASSERT_TRUE (waitForTemporary (scratch.folder, ".out-a"));
    kill (-shell, SIGINT); // the whole foreground job, as the terminal sends it
    EXPECT_EQ (waitFor (shell), 1000 + SIGINT) << log.loadFileAsString();
    for (const auto* name : { "out-a.wav", "out-b.wav", "out-c.wav" })
        EXPECT_FALSE (scratch (name).exists()) << name << " was rendered after Ctrl-C";
    EXPECT_EQ (temporariesIn (scratch.folder), 0);
}

TEST_F (RenderSignals, AHangupIgnoredAtTheStartStaysIgnored)
{
    longInput ("in.wav", 4);
    const auto pid = spawn ({ program, path ("in.wav"), path ("out.wav"), "--block", "64", "--quiet" }, log, true);
    ASSERT_TRUE (waitForTemporary (scratch.folder, ".out"));
    kill (pid, SIGHUP);
    EXPECT_EQ (waitFor (pid), 0) << log.loadFileAsString();
    EXPECT_EQ (readSoundFile (scratch ("out.wav")).info.frames, rate * 4);
}

TEST_F (RenderSignals, AnInterruptedBatchSaysWhatItDiscarded)
{
    // One job: the short file is finished when the long one's temporary file appears.
    writeSoundFile (scratch ("short.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate / 10, rate));
    longInput ("long.wav");
    const auto pid = spawn ({ program, "--out-dir", path ("out"), "--jobs", "1", "--block", "16", path ("short.wav"),
                              path ("long.wav") },
                            log);
    ASSERT_TRUE (waitForTemporary (scratch ("out"), ".long"));
    kill (pid, SIGTERM);
    EXPECT_EQ (waitFor (pid), 1000 + SIGTERM);
    EXPECT_TRUE (log.loadFileAsString().contains ("interrupted; no file was written (1 of the 2 renders had finished and was discarded)"))
        << log.loadFileAsString();
    EXPECT_FALSE (scratch ("out").exists()) << "the folder made for the run was left";
}
