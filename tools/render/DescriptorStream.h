#pragma once

#include <taglib/tiostream.h>

namespace KLV::Render
{
/** An open file as TagLib reads it, read only and by position, so that the tags come from
    the very file the samples are read from and its offset is left alone. */
class DescriptorStream final : public TagLib::IOStream
{
public:
    explicit DescriptorStream (int descriptor) : fd (descriptor) {}

    TagLib::FileName name() const override { return ""; }
    TagLib::ByteVector readBlock (unsigned long length) override;
    void writeBlock (const TagLib::ByteVector&) override {}
    void insert (const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock (unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return fd >= 0; }
    void seek (long offset, Position from) override;
    long tell() const override { return position; }
    long length() override;
    void truncate (long) override {}

private:
    int fd;
    long position = 0;
};
} // namespace KLV::Render
