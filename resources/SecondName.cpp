// The resource table's "font_regular_otf" is the face "source_sans_pro_otf" holds: one copy of
// the bytes serves both names (resources/CMakeLists.txt). The pointer is set when the program
// starts, before anything can look a resource up.
namespace CommonBinaryData
{
extern const char* source_sans_pro_otf;
extern const char* font_regular_otf;
const char* font_regular_otf = source_sans_pro_otf;
} // namespace CommonBinaryData
