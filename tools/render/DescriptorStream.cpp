#include "DescriptorStream.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
TagLib::ByteVector DescriptorStream::readBlock (unsigned long length)
{
    // A damaged header may ask for more than the file holds.
    length = (unsigned long) std::clamp (this->length() - position, 0L, (long) length);
    TagLib::ByteVector bytes ((unsigned int) length, 0);
    unsigned long got = 0;
    while (got < length)
    {
        const auto n = ::pread (fd, bytes.data() + got, length - got, (off_t) (position + (long) got));
        if (n <= 0)
            break;
        got += (unsigned long) n;
    }
    bytes.resize ((unsigned int) got);
    position += (long) got;
    return bytes;
}

void DescriptorStream::seek (long offset, Position from)
{
    const long base = from == Beginning ? 0 : from == Current ? position : length();
    position = std::max (0L, base + offset);
}

long DescriptorStream::length()
{
    struct stat info {};
    return ::fstat (fd, &info) == 0 ? (long) info.st_size : 0;
}
} // namespace KLV::Render
