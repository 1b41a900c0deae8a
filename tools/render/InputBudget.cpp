/*
 * Works out how many checked inputs can stay open at once within the process's open-file limit. It
 * counts the descriptors already open and reserves a spare margin plus a fixed number for each
 * concurrent render. It raises the soft limit toward what is wanted, up to the hard limit, and
 * returns how many inputs fit in what is left.
 */
#include "InputBudget.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

namespace KLV::Render
{
namespace
{
    /** Descriptors open now: those the system lists, else those below `limit` that answer
        (it hands out the lowest free number). */
    rlim_t descriptorsOpen (rlim_t limit)
    {
        rlim_t open = 0;
        if (auto* listed = ::opendir ("/proc/self/fd"))
        {
            while (const auto* entry = ::readdir (listed))
                open += entry->d_name[0] != '.' ? 1u : 0u;
            ::closedir (listed);
            return open > 0 ? open - 1 : 0; // less the listing's own
        }
        // Without the listing, at most 65536 descriptor numbers are probed.
        for (rlim_t fd = 0; fd < std::min (limit, (rlim_t) 1 << 16); ++fd)
            open += ::fcntl ((int) fd, F_GETFD) != -1 ? 1u : 0u;
        return open;
    }
} // namespace

size_t inputsToKeepOpen (size_t inputs, int jobs)
{
    rlimit limit {};
    if (::getrlimit (RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // `jobs` is clamped to between 1 and the input count. Example: 10 open, 4 jobs and 200 inputs
    // reserve 10 + 64 + 64 = 138.
    const rlim_t reserved = descriptorsOpen (limit.rlim_cur) + (rlim_t) descriptorsSpare + (rlim_t) descriptorsPerRender * (rlim_t) std::clamp ((size_t) jobs, (size_t) 1, std::max (inputs, (size_t) 1));
    const rlim_t wanted = reserved + (rlim_t) inputs;
    if (wanted > limit.rlim_cur && limit.rlim_cur < limit.rlim_max)
    {
        auto raised = limit;
        raised.rlim_cur = std::min (limit.rlim_max, wanted);
        if (::setrlimit (RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // Continuing the example: a limit of 256 that cannot be raised leaves 256 - 138 = 118 inputs
    // to keep open, not 200.
    return limit.rlim_cur > reserved ? (size_t) std::min ((rlim_t) inputs, limit.rlim_cur - reserved) : 0;
}
} // namespace KLV::Render
