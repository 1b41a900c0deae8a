#include "FileIdentity.h"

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
} // namespace

juce::File followLinks (const juce::File& file)
{
    std::deque<fs::path> rest;
    pushFront (rest, fs::path (file.getFullPathName().toStdString()));

    fs::path reached ("/");
    int linksFollowed = 0;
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
        if (linksFollowed < maximumLinks && fs::is_symlink (fs::symlink_status (next, error)))
        {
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
