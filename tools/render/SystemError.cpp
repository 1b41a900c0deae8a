/*
 * Turns the current errno into the system's own message text.
 */
#include "SystemError.h"

#include <cerrno>
#include <cstring>

namespace KLV::Render
{
juce::String systemErrorText()
{
    return juce::String (std::strerror (errno));
}
} // namespace KLV::Render
