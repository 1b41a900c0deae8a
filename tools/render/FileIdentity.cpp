#include "FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>

namespace KLV::Render
{
namespace
{
    namespace fs = std::filesystem;

    // The links the system follows in one path before it calls it a loop (ELOOP).
    constexpr int maximumLinks = 40;

    void pushFront (std::deque<fs::path>& parts, const fs::path& path)
    {
        std::vector<fs::path> ordered;
        for (const auto& part : path.relative_path())
            if (! part.empty())
                ordered.push_back (part);
        parts.insert (parts.begin(), ordered.begin(), ordered.end());
    }

    /** The path reached, part by part, as the system reaches it; `loop` tells that it met
        more links than the system follows, where the rest is left as written. */
    fs::path resolve (const fs::path& path, bool& loop)
    {
        std::deque<fs::path> rest;
        pushFront (rest, path);

        fs::path reached ("/");
        int linksFollowed = 0;
        loop = false;
        while (! rest.empty())
        {
            const auto part = rest.front();
            rest.pop_front();
            if (part == ".")
                continue;
            if (part == "..")
            {
                reached = reached.parent_path(); // the real parent: everything reached is already resolved
                continue;
            }

            const auto next = reached / part;
            std::error_code error;
            if (fs::is_symlink (fs::symlink_status (next, error)))
            {
                if (linksFollowed == maximumLinks)
                {
                    loop = true;
                    reached = next;
                    for (const auto& left : rest)
                        reached /= left;
                    return reached;
                }
                const auto target = fs::read_symlink (next, error);
                if (! error)
                {
                    ++linksFollowed;
                    if (target.is_absolute())
                        reached = "/";
                    pushFront (rest, target);
                    continue;
                }
            }
            reached = next;
        }
        return reached;
    }
} // namespace

juce::File followLinks (const juce::File& file)
{
    bool loop = false;
    return juce::File (juce::String (resolve (fs::path (file.getFullPathName().toStdString()), loop).string()));
}

juce::String linkProblem (const juce::File& file)
{
    bool loop = false;
    resolve (fs::path (file.getFullPathName().toStdString()), loop);
    return loop ? juce::String (std::strerror (ELOOP)) : juce::String();
}

juce::File fileFromArgument (const juce::String& argument)
{
    auto path = fs::path (argument.toStdString());
    if (! path.is_absolute())
        path = fs::path (juce::File::getCurrentWorkingDirectory().getFullPathName().toStdString()) / path;

    std::vector<fs::path> parts;
    for (const auto& part : path.relative_path())
        if (! part.empty())
            parts.push_back (part);
    const auto lastUp = std::find (parts.rbegin(), parts.rend(), fs::path ("..")).base();

    // Up to the last "..", the system decides where the path leads: after a link it goes to
    // the parent of the link's target, which the text alone cannot tell. The rest stays as
    // the user wrote it, so a link named last is still the name shown.
    fs::path reached ("/");
    for (auto it = parts.begin(); it != lastUp; ++it)
        reached /= *it;
    if (lastUp != parts.begin())
    {
        bool loop = false;
        reached = resolve (reached, loop);
    }
    for (auto it = lastUp; it != parts.end(); ++it)
        reached /= *it;
    return juce::File (juce::String (reached.string()));
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    const auto realA = followLinks (a), realB = followLinks (b);
    if (realA == realB)
        return true;
    std::error_code error;
    return fs::equivalent (realA.getFullPathName().toStdString(), realB.getFullPathName().toStdString(), error);
}
} // namespace KLV::Render
