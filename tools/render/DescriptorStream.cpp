/*
 * Implements TagLib's stream over a file descriptor using pread and pwrite at its own position, so
 * the descriptor's offset never moves. Writes go through writeAt, which retries interrupted and
 * partial writes and keeps the first errno; once that is set, every later write is refused. insert
 * and removeBlock shift the file's tail with moveTail in pieces of 1 MiB, then write the new bytes
 * or truncate the file.
 */
#include "DescriptorStream.h"

#include <algorithm>
#include <cerrno>
#include <vector>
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
        // End of file or an error stops the loop; the block is cut to the bytes read, and position
        // advances only by those.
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
    // A position before the start is clamped to 0, but a position past the end is kept.
    position = std::max (0L, base + offset);
}

bool DescriptorStream::writeAt (const char* data, size_t size, long at)
{
    if (writeError != 0)
        return false;
    if (! canWrite)
    {
        writeError = EBADF;
        return false;
    }
    while (size > 0)
    {
        const auto n = ::pwrite (fd, data, size, (off_t) at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write that takes zero bytes is counted as a full disk.
            writeError = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= (size_t) n;
        at += (long) n;
    }
    return true;
}

bool DescriptorStream::readAt (char* data, size_t size, long at)
{
    while (size > 0)
    {
        const auto n = ::pread (fd, data, size, (off_t) at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A failed read also sets writeError, so a tail move that fails part way stops every
            // later write.
            writeError = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= (size_t) n;
        at += (long) n;
    }
    return true;
}

bool DescriptorStream::moveTail (long from, long to)
{
    const long end = length();
    const long size = end - from;
    // Even with nothing to move, an earlier failure is still reported.
    if (size <= 0 || from == to)
        return writeError == 0;
    constexpr long piece = 1 << 20;
    std::vector<char> buffer ((size_t) std::min (piece, size));
    // Moving on, the last piece goes first so that nothing is written over before it is read.
    for (long done = 0; done < size;)
    {
        const long n = std::min (piece, size - done);
        // For example, moving 3 MiB forward copies the pieces at offsets 2, 1 and then 0 MiB;
        // moving it backward copies them in the order 0, 1, 2.
        const long offset = to > from ? size - done - n : done;
        if (! readAt (buffer.data(), (size_t) n, from + offset) || ! writeAt (buffer.data(), (size_t) n, to + offset))
            return false;
        done += n;
    }
    return true;
}

void DescriptorStream::writeBlock (const TagLib::ByteVector& data)
{
    if (writeAt (data.data(), data.size(), position))
        position += (long) data.size();
}

void DescriptorStream::insert (const TagLib::ByteVector& data, unsigned long start, unsigned long replace)
{
    // For example, replacing 4 bytes at 10 with 6 new bytes moves the tail at 14 to 16, so the
    // file grows by 2.
    const long at = (long) start, after = (long) (start + replace), newAfter = (long) start + (long) data.size();
    const long end = length();
    if (! moveTail (after, newAfter))
        return;
    // Shorter new data leaves stale bytes beyond the moved tail, and they are cut using the length
    // taken before the move.
    if (newAfter < after)
        truncate (end - (after - newAfter));
    if (writeAt (data.data(), data.size(), at))
        position = newAfter;
}

void DescriptorStream::removeBlock (unsigned long start, unsigned long length)
{
    const long end = this->length();
    if (moveTail ((long) (start + length), (long) start))
        truncate (std::max (0L, end - (long) length));
}

void DescriptorStream::truncate (long length)
{
    // Truncation is skipped after any failure, so a partly moved file is not cut.
    if (writeError == 0 && ::ftruncate (fd, (off_t) length) != 0)
        writeError = errno;
}

long DescriptorStream::length()
{
    struct stat info {};
    // A failed fstat reads as an empty file.
    return ::fstat (fd, &info) == 0 ? (long) info.st_size : 0;
}
} // namespace KLV::Render
