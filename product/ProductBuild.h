#pragma once

namespace KLV
{
/** The build number stated beside the product's version, on the About card and in the
    information report. The maker's shared editor code reads it from here. */
inline constexpr const char* productBuildNumber = "336";
} // namespace KLV
