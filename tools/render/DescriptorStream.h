#pragma once

#include <taglib/tiostream.h>

namespace KLV::Render
{
/** An open file as TagLib reads and writes it, by position, so that the tags come from the
    very file the samples are read from and its offset is left alone. Read only unless made
    `writable`; then every write is checked and the first failure kept (TagLib itself takes a
    full disk as success). */
class DescriptorStream final : public TagLib::IOStream
{
public:
    explicit DescriptorStream (int descriptor, bool writable = false) : fd (descriptor), canWrite (writable) {}

    TagLib::FileName name() const override { return ""; }
    TagLib::ByteVector readBlock (unsigned long length) override;
    void writeBlock (const TagLib::ByteVector& data) override;
    void insert (const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override;
    void removeBlock (unsigned long start, unsigned long length) override;
    bool readOnly() const override { return ! canWrite; }
    bool isOpen() const override { return fd >= 0; }
    void seek (long offset, Position from) override;
    long tell() const override { return position; }
    long length() override;
    void truncate (long length) override;

    /** The errno of the first write that failed, or 0. */
    int getWriteError() const { return writeError; }

private:
    int fd;
    bool canWrite;
    long position = 0;
    int writeError = 0;

    bool writeAt (const char* data, size_t size, long at);
    bool readAt (char* data, size_t size, long at);
    /** Moves the bytes from `from` to the end of the file so that they start at `to`. */
    bool moveTail (long from, long to);
};
} // namespace KLV::Render
