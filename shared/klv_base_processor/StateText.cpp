#include "StateText.h"

#include "Utf8.h"

#include <cstring>
#include <initializer_list>

namespace KLV
{
namespace
{
    // The reader goes one call deeper for every nested element, so deeply nested text would use
    // up the caller's stack (on a 128 KiB thread, 1000 levels did). Our state holds seven
    // elements; counting every opening tag bounds the nesting whatever the reader makes of the
    // text in between.
    constexpr int maxOpeningTags = 512;

    bool isMarkupPlain (const char* text, int length)
    {
        int openingTags = 0;
        for (int i = 0; i + 1 < length && text[i] != 0; ++i)
        {
            if (text[i] != '<')
                continue;
            const auto next = text[i + 1];
            if ((next == '?' && i > 0) || next == '!')
                return false;
            if (next != '?' && next != '/' && ++openingTags > maxOpeningTags)
                return false;
        }
        return true;
    }

    int countWhile (const char* text, int length, int start, bool (*accepts) (char))
    {
        int n = start;
        while (n < length && accepts (text[n]))
            ++n;
        return n - start;
    }

    bool isDigit (char c) { return c >= '0' && c <= '9'; }
    bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    /** The length of the reference starting at `text[i]` (an `&`), or 0 when it is not one the
        reader can take. (A hex reference cut short at the end of the text made it read past
        the end.) */
    int referenceLength (const char* text, int length, int i)
    {
        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const int n = (int) std::strlen (name);
            if (i + 1 + n <= length && std::strncmp (text + i + 1, name, (size_t) n) == 0)
                return 1 + n;
        }

        if (i + 2 >= length || text[i + 1] != '#')
            return 0;
        const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
        const int start = i + (hex ? 3 : 2);
        const int digits = countWhile (text, length, start, hex ? isHexDigit : isDigit);
        const int end = start + digits;
        if (digits < 1 || digits > (hex ? 8 : 12) || end >= length || text[end] != ';')
            return 0;
        return end + 1 - i;
    }

    bool referencesAreTerminated (const char* text, int length)
    {
        for (int i = 0; i < length && text[i] != 0; ++i)
        {
            if (text[i] != '&')
                continue;
            const int n = referenceLength (text, length, i);
            if (n == 0)
                return false;
            i += n - 1;
        }
        return true;
    }
} // namespace

bool isPlainStateText (const char* text, int length)
{
    return isStrictUtf8 (text, length) && isMarkupPlain (text, length)
        && referencesAreTerminated (text, length);
}
} // namespace KLV
