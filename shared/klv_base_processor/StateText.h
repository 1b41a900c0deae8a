#pragma once

namespace KLV
{
/** True when the state's text is plain enough to hand to the framework's XML reader, which
    reads past the end of some damaged text, never returns from some and recurses without
    limit on others. Checked over `length` bytes or up to the first zero byte:
    - strict UTF-8, every lead byte followed by the continuation bytes it announces;
    - no processing instruction after the declaration at the start, and no `<!` at all (the
      state never holds a document type, whose entities the reader expands recursively, nor
      comments or character data sections);
    - at most 512 opening tags, which bounds how deep the reader recurses;
    - every `&` starts one of the five predefined entities or a terminated character
      reference (`&#` and 1 to 12 digits, or `&#x` and 1 to 8 hex digits, then `;`). */
bool isPlainStateText (const char* text, int length);
} // namespace KLV
