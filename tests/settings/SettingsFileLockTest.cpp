#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KLV;

namespace
{
/** Where the framework keeps the file behind a lock between processes of that name. */
std::string lockFilePath (const juce::String& lockName)
{
    const juce::File folder (juce::File ("/var/tmp").isDirectory() ? "/var/tmp" : "/tmp");
    return folder.getChildFile (lockName).getFullPathName().toStdString();
}

/** In a child process: takes the file's lock, tells the parent, keeps the lock for a moment,
    then writes the file as a panel in another host does (what it read, plus its own key).
    Only system calls, as a child of a process with threads must. */
[[noreturn]] void changeFileInAnotherProcess (const std::string& lockPath, const std::string& target, int tellParent)
{
    const int lockFile = ::open (lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (lockFile < 0 || ::fcntl (lockFile, F_SETLKW, &whole) != 0)
        ::_exit (1);
    if (::write (tellParent, "L", 1) != 1)
        ::_exit (1);

    ::usleep (150 * 1000);
    const std::string text = R"({"other_product": "kept", "from_the_other_host": "yes"})";
    const auto temporary = target + ".other";
    const int out = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = out >= 0 && ::write (out, text.data(), text.size()) == (ssize_t) text.size();
    ::close (out);
    ::_exit (written && ::rename (temporary.c_str(), target.c_str()) == 0 ? 0 : 1);
}
} // namespace

TEST (SettingsFileLock, AChangeWaitsForAnotherProcessInTheMiddleOfItsOwnAndKeepsBoth)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("orvelle-lock-test-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("settings.json");
    ASSERT_TRUE (file.replaceWithText (R"({"other_product": "kept"})"));

    int pipeEnds[2];
    ASSERT_EQ (::pipe (pipeEnds), 0);
    const auto lockPath = lockFilePath (SettingsFile::lockName (file));
    const auto target = file.getFullPathName().toStdString();
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
        changeFileInAnotherProcess (lockPath, target, pipeEnds[1]);

    char said = 0;
    ASSERT_EQ (::read (pipeEnds[0], &said, 1), 1) << "the other process holds the lock";
    juce::DynamicObject change;
    change.setProperty ("gui_size", "xl");
    const auto result = SettingsFile::update (file, change, change);

    int status = -1;
    ::waitpid (child, &status, 0);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto saved = juce::JSON::parse (file);
    EXPECT_EQ (saved["gui_size"].toString(), "xl");
    EXPECT_EQ (saved["from_the_other_host"].toString(), "yes");
    EXPECT_EQ (saved["other_product"].toString(), "kept");
    folder.deleteRecursively();
}
