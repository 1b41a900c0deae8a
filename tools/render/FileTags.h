#pragma once

#include "SoundFileFormat.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace KLV::Render
{
/** A file's tags by field name, as tag editors show them: TITLE, ALBUM, TRACKNUMBER, ISRC,
    REPLAYGAIN_TRACK_GAIN, or a name of the user's own; each may hold several values. */
using TagFields = std::map<juce::String, juce::StringArray>;

/** A picture a file carries (the front cover, say), with its kind as ID3v2 and FLAC number
    them (3: front cover). */
struct TagPicture
{
    int type = 3;
    juce::String mimeType, description;
    juce::MemoryBlock data;
};

struct FileTags
{
    TagFields fields;
    std::vector<TagPicture> pictures;
};

/** Whether the tags of files in this format are read and written through TagLib (WAV, AIFF,
    FLAC, MP3, Ogg Vorbis and Opus); the others hold only libsndfile's strings, if any. */
bool hasTagLibTags (SoundFileFormat format);

/** The tags of the open file `fd` (read by position, its offset left alone); nothing for a
    format without them or a file whose tags cannot be parsed. */
FileTags readTags (int fd, SoundFileFormat format);

/** Replaces the tags of a finished file: an ID3v2.4 tag (UTF-8) in MP3, WAV and AIFF, a
    Vorbis comment and pictures in FLAC, Ogg Vorbis and Opus. The fields the format's tag
    cannot hold are added to `notHeld`; fails when the file cannot be rewritten. */
juce::Result writeTags (const juce::File& file, SoundFileFormat format, const FileTags& tags, juce::StringArray& notHeld);

/** The field libsndfile's string `kind` (SF_STR_TITLE, ...) is stored as; empty for none. */
juce::String fieldOfString (int kind);
} // namespace KLV::Render
