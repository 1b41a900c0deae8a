#pragma once

namespace KLV
{
/** True when the text, over `length` bytes or up to its first zero byte, is well-formed UTF-8:
    every lead byte followed by exactly the continuation bytes it announces. The framework's
    own check looks only at the value a sequence spells, and its text classes then read or
    write past the end of text that fails this one. */
bool isStrictUtf8 (const char* text, int length);
} // namespace KLV
