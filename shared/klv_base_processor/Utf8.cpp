/*
 * Checks UTF-8 by classifying each lead byte, which fixes how many continuation bytes must follow.
 */
#include "Utf8.h"

namespace KLV
{
bool isStrictUtf8 (const char* text, int length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (int i = 0; i < length && bytes[i] != 0;)
    {
        const unsigned char lead = bytes[i];
        // For example, 0xc3 needs one; 0xc0, 0xc1, bytes above 0xf4 and stray continuation bytes
        // give -1.
        const int extra = lead < 0x80 ? 0 : lead >= 0xc2 && lead < 0xe0 ? 1 : lead >= 0xe0 && lead < 0xf0 ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : -1;
        if (extra < 0 || i + extra >= length)
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}
} // namespace KLV
