#include "CommitGroup.h"

#include "Interruption.h"
#include "Quoted.h"

#include <filesystem>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    /** One target as it was before its new content went in. */
    struct KeptAside
    {
        juce::File target; // the file itself, also when its name is a link (or a chain of links) to it
        juce::File oldContent; // unset when there was no file
    };

    juce::File asideName (const juce::File& target)
    {
        return target.getSiblingFile ("." + target.getFileName() + ".orvelle-old-"
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    }

    /** A second name for the target's content: a hard link where the file system has them, a
        copy otherwise. */
    juce::Result keepAside (const PendingFile& file, KeptAside& kept)
    {
        kept.target = file.getResolvedTarget();
        if (! kept.target.existsAsFile())
            return juce::Result::ok();

        const auto aside = asideName (kept.target);
        if (::link (kept.target.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0
            && ! kept.target.copyFileTo (aside))
            return juce::Result::fail ("its old content could not be kept aside for a restore");
        kept.oldContent = aside;
        return juce::Result::ok();
    }

    bool putBack (const KeptAside& kept)
    {
        if (kept.oldContent == juce::File())
            return kept.target.deleteFile();
        std::error_code error;
        std::filesystem::rename (kept.oldContent.getFullPathName().toStdString(), kept.target.getFullPathName().toStdString(), error);
        return ! error;
    }
} // namespace

juce::Result commitTogether (const std::vector<PendingFile*>& files, juce::StringArray& notRestored)
{
    // Short, and never left half way: a second Ctrl-C waits till every file is in place or back.
    const SignalsHeld held;
    std::vector<KeptAside> replaced;
    juce::Result failure = juce::Result::ok();

    for (auto* file : files)
    {
        KeptAside kept;
        failure = keepAside (*file, kept);
        if (failure.wasOk())
            failure = file->commit();
        if (failure.failed())
        {
            kept.oldContent.deleteFile();
            failure = juce::Result::fail ("cannot write " + quoted (file->getTarget()) + ": " + failure.getErrorMessage());
            break;
        }
        replaced.push_back (kept);
    }

    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
    {
        if (failure.wasOk())
            it->oldContent.deleteFile();
        else if (! putBack (*it))
            notRestored.add (it->target.getFullPathName());
    }
    return failure;
}
} // namespace KLV::Render
