/*
 * Reads and writes a sound file's tags and pictures through TagLib, choosing the TagLib file class
 * from the libsndfile container and encoding. tagKindOf maps a format to a TagKind. openTagged
 * wraps a DescriptorStream in the matching class, and the helpers then reach that kind's ID3v2
 * tag, FLAC picture blocks or Xiph comment. readTags turns TagLib's property map and pictures into
 * FileTags. writeTags opens the path itself, sets the properties, replaces every picture and saves
 * with options chosen per kind, collecting the field names the tag refused. fieldOfString gives
 * the tag field each libsndfile string kind is stored under.
 */
#include "FileTags.h"

#include "DescriptorStream.h"
#include "SystemError.h"

#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>
#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <taglib/wavfile.h>

namespace KLV::Render
{
namespace
{
    // There is one kind for each TagLib file class used here; none means this file does not handle
    // the format's tags through TagLib.
    enum class TagKind
    {
        none,
        wave,
        aiff,
        flac,
        mpeg,
        vorbis,
        opus
    };

    TagKind tagKindOf (SoundFileFormat format)
    {
        switch (format.container())
        {
            case SF_FORMAT_WAV:
            case SF_FORMAT_WAVEX: return TagKind::wave;
            case SF_FORMAT_AIFF: return TagKind::aiff;
            case SF_FORMAT_FLAC: return TagKind::flac;
            case SF_FORMAT_MPEG: return TagKind::mpeg;
            case SF_FORMAT_OGG:
                // Ogg containers are told apart by their encoding; any Ogg encoding other than
                // Opus or Vorbis gets no tags.
                return format.encoding() == SF_FORMAT_OPUS   ? TagKind::opus
                     : format.encoding() == SF_FORMAT_VORBIS ? TagKind::vorbis
                                                             : TagKind::none;
            default: return TagKind::none;
        }
    }

    std::unique_ptr<TagLib::File> openTagged (TagKind kind, TagLib::IOStream* stream)
    {
        // The FLAC and MPEG classes also take the ID3v2 frame factory, and the shared instance is
        // passed to them. The false argument given to every constructor tells TagLib not to read
        // the audio properties, which only the tags need here.
        auto* frames = TagLib::ID3v2::FrameFactory::instance();
        std::unique_ptr<TagLib::File> file;
        switch (kind)
        {
            case TagKind::wave: file = std::make_unique<TagLib::RIFF::WAV::File> (stream, false); break;
            case TagKind::aiff: file = std::make_unique<TagLib::RIFF::AIFF::File> (stream, false); break;
            case TagKind::flac: file = std::make_unique<TagLib::FLAC::File> (stream, frames, false); break;
            case TagKind::mpeg: file = std::make_unique<TagLib::MPEG::File> (stream, frames, false); break;
            case TagKind::vorbis: file = std::make_unique<TagLib::Ogg::Vorbis::File> (stream, false); break;
            case TagKind::opus: file = std::make_unique<TagLib::Ogg::Opus::File> (stream, false); break;
            case TagKind::none: break;
        }
        // A file TagLib cannot parse is discarded here, so callers get null for an unhandled kind
        // and for a damaged file alike.
        if (file != nullptr && ! file->isValid())
            file.reset();
        return file;
    }

    // toCString(true) yields UTF-8, which is what fromUTF8 expects; toTagLib below goes the other
    // way.
    juce::String toJuce (const TagLib::String& text) { return juce::String::fromUTF8 (text.toCString (true)); }
    TagLib::String toTagLib (const juce::String& text) { return TagLib::String (text.toRawUTF8(), TagLib::String::UTF8); }

    TagLib::PropertyMap toProperties (const TagFields& fields)
    {
        TagLib::PropertyMap properties;
        // Each field name becomes one property key holding all of that field's values, in their
        // original order.
        for (const auto& [name, values] : fields)
        {
            TagLib::StringList list;
            for (const auto& value : values)
                list.append (toTagLib (value));
            properties.insert (toTagLib (name), list);
        }
        return properties;
    }

    /** The ID3v2 tag of the formats that keep one, else null. */
    TagLib::ID3v2::Tag* id3v2Of (TagKind kind, TagLib::File& file)
    {
        // WAV keeps its ID3v2 tag in a chunk of its own, and AIFF's only tag is ID3v2. For MP3,
        // true asks TagLib to create the tag when the file has none, so there is a tag to write
        // into.
        if (kind == TagKind::wave)
            return static_cast<TagLib::RIFF::WAV::File&> (file).ID3v2Tag();
        if (kind == TagKind::aiff)
            return static_cast<TagLib::RIFF::AIFF::File&> (file).tag();
        if (kind == TagKind::mpeg)
            return static_cast<TagLib::MPEG::File&> (file).ID3v2Tag (true);
        return nullptr;
    }

    TagLib::ByteVector toBytes (const juce::MemoryBlock& data)
    {
        // TagLib takes an unsigned int length, so the block's size is narrowed to that type.
        return { static_cast<const char*> (data.getData()), (unsigned int) data.getSize() };
    }

    TagPicture toPicture (int type, const TagLib::String& mimeType, const TagLib::String& description,
                          const TagLib::ByteVector& data)
    {
        return { type, toJuce (mimeType), toJuce (description), juce::MemoryBlock (data.data(), data.size()) };
    }

    /** A FLAC file's picture blocks or an Ogg file's pictures in its comment, else null. */
    TagLib::List<TagLib::FLAC::Picture*> flacPictures (TagKind kind, TagLib::File& file)
    {
        if (kind == TagKind::flac)
            return static_cast<TagLib::FLAC::File&> (file).pictureList();
        if (kind == TagKind::vorbis || kind == TagKind::opus)
            return static_cast<TagLib::Ogg::XiphComment*> (file.tag())->pictureList();
        return {};
    }

    std::vector<TagPicture> readPictures (TagKind kind, TagLib::File& file)
    {
        std::vector<TagPicture> pictures;
        // Only FLAC and the Ogg kinds have picture blocks, and only WAV, AIFF and MP3 have an
        // ID3v2 tag here, so no kind reads the same pictures from both sources.
        for (const auto* picture : flacPictures (kind, file))
            pictures.push_back (toPicture ((int) picture->type(), picture->mimeType(), picture->description(), picture->data()));
        if (auto* id3v2 = id3v2Of (kind, file))
            for (const auto* frame : id3v2->frameList ("APIC"))
                if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*> (frame))
                    pictures.push_back (toPicture ((int) picture->type(), picture->mimeType(), picture->description(), picture->picture()));
        return pictures;
    }

    void replacePictures (TagKind kind, TagLib::File& file, const std::vector<TagPicture>& pictures)
    {
        if (auto* id3v2 = id3v2Of (kind, file))
        {
            // Every existing picture frame is removed first, so the tag ends up holding exactly
            // the given list.
            id3v2->removeFrames ("APIC");
            for (const auto& picture : pictures)
            {
                auto frame = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
                frame->setTextEncoding (TagLib::String::UTF8);
                frame->setType ((TagLib::ID3v2::AttachedPictureFrame::Type) picture.type);
                frame->setMimeType (toTagLib (picture.mimeType));
                frame->setDescription (toTagLib (picture.description));
                frame->setPicture (toBytes (picture.data));
                // The tag takes ownership of the frame, which is why it is released from the
                // unique_ptr rather than freed.
                id3v2->addFrame (frame.release());
            }
            return;
        }
        auto* flac = kind == TagKind::flac ? static_cast<TagLib::FLAC::File*> (&file) : nullptr;
        auto* comment = kind == TagKind::vorbis || kind == TagKind::opus ? static_cast<TagLib::Ogg::XiphComment*> (file.tag()) : nullptr;
        // FLAC files keep their pictures as picture blocks of their own, while the Ogg kinds keep
        // them in the comment; each list is cleared before the new pictures are added.
        if (flac != nullptr)
            flac->removePictures();
        if (comment != nullptr)
            comment->removeAllPictures();
        for (const auto& picture : pictures)
        {
            auto block = std::make_unique<TagLib::FLAC::Picture>();
            block->setType ((TagLib::FLAC::Picture::Type) picture.type);
            block->setMimeType (toTagLib (picture.mimeType));
            block->setDescription (toTagLib (picture.description));
            block->setData (toBytes (picture.data));
            // The block goes to whichever owner exists; if there is neither, the unique_ptr frees
            // it when this iteration ends.
            if (flac != nullptr)
                flac->addPicture (block.release());
            else if (comment != nullptr)
                comment->addPicture (block.release());
        }
    }

    bool save (TagKind kind, TagLib::File& file)
    {
        // The RIFF INFO list libsndfile wrote stays for the readers that know only it.
        if (kind == TagKind::wave)
            return static_cast<TagLib::RIFF::WAV::File&> (file).save (TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone,
                                                                       TagLib::ID3v2::v4);
        // AIFF saves its single ID3v2 tag as version 2.4, which holds UTF-8 text.
        if (kind == TagKind::aiff)
            return static_cast<TagLib::RIFF::AIFF::File&> (file).save (TagLib::ID3v2::v4);
        // ID3v1 holds no UTF-8, so the encoder's is removed rather than left to disagree.
        if (kind == TagKind::mpeg)
            return static_cast<TagLib::MPEG::File&> (file).save (TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                                                                 TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
        // FLAC, Vorbis and Opus files save their comment and picture blocks with TagLib's default
        // options.
        return file.save();
    }
} // namespace

bool hasTagLibTags (SoundFileFormat format)
{
    return tagKindOf (format) != TagKind::none;
}

FileTags readTags (int fd, SoundFileFormat format)
{
    // The stream reads by position on the caller's descriptor. It is declared before file, so it
    // is destroyed after TagLib's file object and outlives every use of it.
    DescriptorStream stream (fd);
    const auto kind = tagKindOf (format);
    const auto file = openTagged (kind, &stream);
    FileTags tags;
    // Without an ID3v2 chunk TagLib gives a WAV file's INFO list in a cut-down form (the
    // year of the date); libsndfile's strings read it whole.
    if (file == nullptr || (kind == TagKind::wave && ! static_cast<TagLib::RIFF::WAV::File&> (*file).hasID3v2Tag()))
        return tags;
    tags.pictures = readPictures (kind, *file);
    const auto properties = file->properties();
    for (auto it = properties.begin(); it != properties.end(); ++it)
    {
        juce::StringArray values;
        for (const auto& value : it->second)
            values.add (toJuce (value));
        // Empty values are dropped, and a field left with no values is not stored at all.
        values.removeEmptyStrings();
        if (! values.isEmpty())
            tags.fields[toJuce (it->first)] = values;
    }
    return tags;
}

juce::Result writeTags (const juce::File& path, SoundFileFormat format, const FileTags& tags, juce::StringArray& notHeld)
{
    const auto kind = tagKindOf (format);
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link, so tags are
    // never written through a link.
    const int fd = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return juce::Result::fail ("its tags cannot be written (" + systemErrorText() + ")");
    // Closing is declared before stream and file, so it is destroyed after both of them and the
    // descriptor stays open while TagLib saves.
    struct Closing
    {
        int fd;
        ~Closing() { ::close (fd); }
    } closing { fd }; // after TagLib is done with the stream
    DescriptorStream stream (fd, true);
    const auto file = openTagged (kind, &stream);
    if (file == nullptr)
        return juce::Result::fail ("its tags cannot be written");

    const auto properties = toProperties (tags.fields);
    auto* id3v2 = id3v2Of (kind, *file);
    // The ID3v2 kinds set their properties on that tag directly, while the others use the file's
    // own setProperties. Each call returns the properties it could not hold.
    const auto refused = id3v2 != nullptr ? id3v2->setProperties (properties) : file->setProperties (properties);
    for (auto it = refused.begin(); it != refused.end(); ++it)
        notHeld.addIfNotAlreadyThere (toJuce (it->first));
    // addIfNotAlreadyThere keeps each name once, even when both lists contain it.
    for (const auto& name : properties.unsupportedData())
        notHeld.addIfNotAlreadyThere (toJuce (name));
    replacePictures (kind, *file, tags.pictures);

    const bool saved = save (kind, *file);
    // A write error recorded by the stream is checked before save's result, because it carries the
    // system's reason for the failure.
    if (stream.getWriteError() != 0)
        return juce::Result::fail ("its tags cannot be written (" + juce::String (std::strerror (stream.getWriteError())) + ")");
    if (! saved)
        return juce::Result::fail ("its tags cannot be written");
    return juce::Result::ok();
}

juce::String fieldOfString (int kind)
{
    switch (kind)
    {
        case SF_STR_TITLE: return "TITLE";
        case SF_STR_COPYRIGHT: return "COPYRIGHT";
        case SF_STR_SOFTWARE: return "ENCODING";
        case SF_STR_ARTIST: return "ARTIST";
        case SF_STR_COMMENT: return "COMMENT";
        case SF_STR_DATE: return "DATE";
        case SF_STR_ALBUM: return "ALBUM";
        case SF_STR_LICENSE: return "LICENSE";
        case SF_STR_TRACKNUMBER: return "TRACKNUMBER";
        case SF_STR_GENRE: return "GENRE";
        // Any other kind yields an empty name; FileMetadata::readFrom skips such kinds.
        default: return {};
    }
}
} // namespace KLV::Render
