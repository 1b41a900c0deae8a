#pragma once

#include <cstddef>

namespace KLV::Render
{
/** Descriptors a render takes at once besides its input (the output, libsndfile's copy of
    it, the reports, the read-back check, the tag writer), with room to spare. */
constexpr int descriptorsPerRender = 16;
/** Descriptors kept free for the rest of the program. */
constexpr int descriptorsSpare = 64;

/** How many of `inputs` checked inputs can stay open until their renders, `jobs` rendering at
    once, with what is already open. When more are needed the process's soft limit on open
    files is raised as far as its hard limit allows. */
size_t inputsToKeepOpen (size_t inputs, int jobs);
} // namespace KLV::Render
