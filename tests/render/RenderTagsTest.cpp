// Tags, cue labels and the broadcast extension's loudness through a render, read back with
// TagLib and libsndfile directly: what the output's format can hold is kept, the rest named,
// and nothing that describes the input's loudness is carried over.
#include "LoudnessTags.h"
#include "RenderTestSupport.h"
#include "SoundFileFixtures.h"

#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <cstring>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
// The sample rate of every file the tests here write.
constexpr int rate = 48000;

const char* const placeName = "\xc3\x86r\xc3\xb8sk\xc3\xb8" "bing"; // Ærøskøbing in UTF-8

// One render's exit status and output, plus its stdout parsed as JSON, which the tests read for
// the output's measured loudness.
struct RenderedFile
{
    CommandResult result;
    juce::var summary;

    double outputLufs() const { return summary["output_integrated_lufs"]; }
    std::string messages() const { return result.out + result.err; }
};

// The caller's options come first and the input, output and "--json" are appended after them, so {
// "--gain", "6" } becomes "--gain 6 in out --json"; the JSON summary is parsed from stdout alone.
RenderedFile render (const juce::File& in, const juce::File& out, juce::StringArray options = {})
{
    options.addArray ({ in.getFullPathName(), out.getFullPathName(), "--json" });
    RenderedFile rendered { runCommand (options), {} };
    rendered.summary = juce::JSON::parse (juce::String (rendered.result.out));
    return rendered;
}

// Opens without reading audio properties; a file TagLib cannot open gives an empty map, which the
// tag test treats as "nothing to compare".
TagLib::PropertyMap propertiesOf (const juce::File& file)
{
    TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), false);
    return ref.isNull() ? TagLib::PropertyMap() : ref.file()->properties();
}

// Replaces the file's tag properties with exactly `fields`, each stored as a single UTF-8 value.
void addTags (const juce::File& file, std::initializer_list<std::pair<const char*, const char*>> fields)
{
    TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), false);
    ASSERT_FALSE (ref.isNull());
    TagLib::PropertyMap properties;
    for (const auto& [name, value] : fields)
        properties.insert (name, TagLib::StringList (TagLib::String (value, TagLib::String::UTF8)));
    ref.file()->setProperties (properties);
    ASSERT_TRUE (ref.save());
}

// Several values are joined with ";" and the result is UTF-8, so two maps compare as equal
// strings; an absent key gives "(missing)".
std::string field (const TagLib::PropertyMap& properties, const char* name)
{
    return properties.contains (name) ? properties[name].toString (";").to8Bit (true) : std::string ("(missing)");
}

/** The bytes of a RIFF chunk holding `text` with a little-endian 32-bit number before it. */
std::string labelChunk (juce::uint32 cueId, const std::string& text)
{
    // The chunk is "labl", the chunk size, the cue id, then the text with a terminating NUL, with
    // both numbers written least significant byte first.
    std::string bytes = "labl";
    // The size counts the 4-byte cue id plus the text and its NUL; "question" gives 4 + 8 + 1 =
    // 13.
    const auto size = (juce::uint32) (4 + text.size() + 1);
    for (auto value : { size, cueId })
        for (int i = 0; i < 4; ++i)
            bytes += (char) (value >> (8 * i) & 0xff);
    bytes += text + '\0';
    // RIFF chunks start on even offsets, so an odd size such as 13 gets one pad byte that the size
    // does not count.
    if (size & 1)
        bytes += '\0';
    return bytes;
}

/** Appends a list of cue labels ("adtl") to a RIFF WAVE file, as editors write them. */
void appendCueLabels (const juce::File& file, std::initializer_list<std::pair<juce::uint32, std::string>> labels)
{
    // Label chunks are already padded to even length, so the LIST needs no pad of its own.
    std::string list = "adtl";
    for (const auto& [id, text] : labels)
        list += labelChunk (id, text);
    // The file is read whole, the LIST chunk is appended at the end, and the file is rewritten in
    // one go.
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const auto size = (juce::uint32) list.size();
    data.append ("LIST", 4);
    const char sizeBytes[4] = { (char) (size & 0xff), (char) (size >> 8 & 0xff), (char) (size >> 16), 0 };
    data.append (sizeBytes, 4);
    data.append (list.data(), list.size());
    // The RIFF header's size field at byte 4 must cover the appended chunk: the file's length
    // minus the 8 bytes of "RIFF" and the size field itself.
    const auto riffSize = (juce::uint32) data.getSize() - 8;
    std::memcpy (static_cast<char*> (data.getData()) + 4, &riffSize, 4);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

// The picture added to the tagged FLAC, compared byte for byte with what each output carries.
const std::string coverBytes = std::string ("\x89PNG\r\n\x1a\n", 8) + "a picture of a harbour";

/** The data of the first picture a FLAC, MP3 or WAV file carries, or nothing. */
std::string firstPicture (const juce::File& file)
{
    const auto text = [] (const TagLib::ByteVector& bytes) { return std::string (bytes.data(), bytes.size()); };
    TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), false);
    TagLib::ID3v2::Tag* id3v2 = nullptr;
    // FLAC keeps pictures in its own picture list; MP3 and WAV carry them as APIC frames of an
    // ID3v2 tag.
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*> (ref.file()))
        return flac->pictureList().isEmpty() ? std::string() : text (flac->pictureList().front()->data());
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*> (ref.file()))
        id3v2 = mp3->ID3v2Tag();
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*> (ref.file()))
        id3v2 = wav->ID3v2Tag();
    if (id3v2 == nullptr || id3v2->frameList ("APIC").isEmpty())
        return {};
    return text (static_cast<TagLib::ID3v2::AttachedPictureFrame*> (id3v2->frameList ("APIC").front())->picture());
}

// Searches the raw bytes of the whole file, used where the test needs to see how something is
// stored rather than what a reader makes of it.
bool contains (const juce::File& file, const std::string& bytes)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize()).find (bytes) != std::string::npos;
}
} // namespace

class RenderTags : public ::testing::Test
{
protected:
    ScratchFolder scratch;

    juce::File taggedFlac()
    {
        // The space in the name makes the render handle a path that needs quoting.
        const auto in = scratch ("album track.flac");
        // libsndfile writes the audio; TagLib then adds the tags and, in a second pass, the cover.
        writeSoundFile (in, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate * 4, rate));
        addTags (in, { { "TITLE", placeName },
                       { "ALBUM", "Harbour Songs" },
                       { "DATE", "2019" },
                       { "GENRE", "Folk" },
                       { "TRACKNUMBER", "7" },
                       { "ISRC", "DKABC1900007" },
                       { "MIXED_AT", "Studio 2" },
                       { "REPLAYGAIN_TRACK_GAIN", "+3.10 dB" },
                       { "REPLAYGAIN_ALBUM_GAIN", "+2.00 dB" },
                       { "R128_TRACK_GAIN", "1234" } });
        TagLib::FLAC::File flac (in.getFullPathName().toRawUTF8(), false);
        // TagLib's FLAC file takes ownership of a picture passed to addPicture, so it is not
        // deleted here.
        auto* cover = new TagLib::FLAC::Picture();
        cover->setType (TagLib::FLAC::Picture::FrontCover);
        cover->setMimeType ("image/png");
        cover->setData (TagLib::ByteVector (coverBytes.data(), (unsigned int) coverBytes.size()));
        flac.addPicture (cover);
        EXPECT_TRUE (flac.save());
        return in;
    }
};

TEST_F (RenderTags, EveryTagTheOutputCanHoldIsKeptAndTheRestNamed)
{
    const auto in = taggedFlac();
    struct Case
    {
        const char* name;
        std::vector<const char*> kept;
        const char* warning; // what the output's format cannot hold, or nothing
    };
    // The fields expected to survive: ordinary descriptive tags and one custom field; the loudness
    // tags are checked separately because their values change.
    const std::vector<const char*> everything { "TITLE", "ALBUM", "DATE", "GENRE", "TRACKNUMBER", "ISRC", "MIXED_AT" };
    // The input's picture and track loudness tags also count as tags a format may be unable to
    // hold, as the CAF warning shows.
    const Case cases[] = {
        { "out.flac", everything, nullptr },
        { "out.mp3", everything, nullptr },
        { "out.aiff", everything, nullptr },
        { "out.wav", everything, nullptr },
        { "out.opus", everything, nullptr },
        { "out.caf", { "TITLE", "ALBUM", "DATE", "GENRE", "TRACKNUMBER" },
          "CAF files cannot hold the input's ISRC, MIXED_AT, R128_TRACK_GAIN, REPLAYGAIN_TRACK_GAIN, PICTURE tags; left out" },
    };
    const auto original = propertiesOf (in);
    for (const auto& c : cases)
    {
        const auto out = scratch (c.name);
        // A gain of 6 changes the loudness, so every format must drop the album gain and name it.
        const auto rendered = render (in, out, { "--gain", "6" });
        ASSERT_EQ (rendered.result.status, 0) << c.name << rendered.result.err;
        const auto messages = rendered.messages();
        EXPECT_NE (messages.find ("REPLAYGAIN_ALBUM_GAIN tag describes loudness the render changed"), std::string::npos)
            << c.name << messages;
        if (c.warning != nullptr)
            EXPECT_NE (messages.find (c.warning), std::string::npos) << c.name << messages;
        else
            EXPECT_EQ (messages.find ("cannot hold"), std::string::npos) << c.name << messages;

        const auto properties = c.name == std::string ("out.caf") ? TagLib::PropertyMap() : propertiesOf (out);
        if (properties.isEmpty())
            continue; // TagLib reads no CAF; libsndfile's strings are checked below
        for (const auto* name : c.kept)
            EXPECT_EQ (field (properties, name), field (original, name)) << c.name << " " << name;
        EXPECT_FALSE (properties.contains ("REPLAYGAIN_ALBUM_GAIN")) << c.name;
        const double lufs = rendered.outputLufs();
        // The track gain is restated from the output's measured loudness, two decimals with an
        // explicit sign: output at -13.2 LUFS gives -18 - (-13.2) = -4.80, written "-4.80 dB".
        const auto gain = juce::String (-18.0 - lufs, 2);
        EXPECT_EQ (field (properties, "REPLAYGAIN_TRACK_GAIN"), (gain.startsWith ("-") ? gain : "+" + gain).toStdString() + " dB")
            << c.name;
        // R128 gain is a whole number in 1/256 dB relative to -23 LUFS: at -13.2 LUFS, (-23 +
        // 13.2) × 256 = -2508.8, rounded to -2509.
        EXPECT_EQ (field (properties, "R128_TRACK_GAIN"), std::to_string (std::lround ((-23.0 - lufs) * 256.0))) << c.name;
    }
    for (const char* name : { "out.flac", "out.mp3", "out.wav" })
        EXPECT_EQ (firstPicture (scratch (name)), coverBytes) << name << " keeps the cover";

    // The CAF output is read through libsndfile's string fields, since TagLib is not used for it.
    SF_INFO info {};
    SNDFILE* caf = sf_open (scratch ("out.caf").getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (caf, nullptr);
    EXPECT_STREQ (sf_get_string (caf, SF_STR_TITLE), placeName);
    EXPECT_STREQ (sf_get_string (caf, SF_STR_ALBUM), "Harbour Songs");
    sf_close (caf);
}

TEST_F (RenderTags, Mp3TagsAreUtf8InId3v24AndCustomFramesSurvive)
{
    const auto in = scratch ("in.mp3");
    writeSoundFile (in, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, rate, stereoTone (rate * 2, rate));
    // CATALOGUE is a custom field, and REPLAYGAIN_ALBUM_PEAK describes loudness, so it must be
    // dropped even with no gain option.
    addTags (in, { { "TITLE", placeName }, { "CATALOGUE", "HS-07" }, { "REPLAYGAIN_ALBUM_PEAK", "0.98" } });

    for (const char* name : { "out.mp3", "out.flac" })
    {
        const auto out = scratch (name);
        const auto rendered = render (in, out);
        ASSERT_EQ (rendered.result.status, 0) << rendered.result.err;
        const auto properties = propertiesOf (out);
        EXPECT_EQ (field (properties, "TITLE"), placeName) << name;
        EXPECT_EQ (field (properties, "CATALOGUE"), "HS-07") << name;
        EXPECT_FALSE (properties.contains ("REPLAYGAIN_ALBUM_PEAK")) << name;
    }

    TagLib::MPEG::File mp3 (scratch ("out.mp3").getFullPathName().toRawUTF8(), false);
    ASSERT_TRUE (mp3.hasID3v2Tag());
    // ID3v2.4 is the version checked here; the UTF-8 check below relies on it.
    EXPECT_EQ (mp3.ID3v2Tag()->header()->majorVersion(), 4u);
    EXPECT_FALSE (mp3.hasID3v1Tag()) << "an ID3v1 tag cannot hold the title";
    // One byte followed by the title's raw UTF-8 bytes must appear, so a title stored in any other
    // text encoding would not match.
    EXPECT_TRUE (contains (scratch ("out.mp3"), std::string ("\x03") + placeName)) << "the title is stored as UTF-8";
}

TEST_F (RenderTags, BroadcastLoudnessAndCueLabelsDescribeTheOutput)
{
    const auto in = scratch ("take.wav");
    // The broadcast extension's loudness figures are in hundredths, as the checks below read them,
    // so -2210 stands for -22.10 LUFS.
    writeSoundFile (in, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, rate, stereoTone (rate * 4, rate), [] (SNDFILE* file) {
        SF_BROADCAST_INFO bext {};
        std::strcpy (bext.description, "Interview, take 4");
        bext.version = 2;
        bext.loudness_value = -2210;
        bext.loudness_range = 520;
        bext.max_true_peak_level = -602;
        bext.max_momentary_loudness = -1500;
        bext.max_shortterm_loudness = -1800;
        sf_command (file, SFC_SET_BROADCAST_INFO, &bext, sizeof (bext));
        SF_CUES cues {};
        cues.cue_count = 2;
        // The cue ids 1 and 2 are the ones the appended labels refer to.
        cues.cue_points[0] = { 1, 0, 0x61746164, 0, 0, 1200, "" };
        cues.cue_points[1] = { 2, 0, 0x61746164, 0, 0, 90000, "" };
        sf_command (file, SFC_SET_CUE, &cues, sizeof (cues));
    });
    // The labels go on after libsndfile has closed the file, as a separate editor would add them.
    appendCueLabels (in, { { 1, "question" }, { 2, "answer" } });

    const auto out = scratch ("out.wav");
    const auto rendered = render (in, out, { "--gain", "8" });
    ASSERT_EQ (rendered.result.status, 0) << rendered.result.err;

    SF_INFO info {};
    SNDFILE* file = sf_open (out.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (file, nullptr);
    // Declared with room for a coding history longer than the plain struct holds.
    SF_BROADCAST_INFO_VAR (4096) bext {};
    ASSERT_EQ (sf_command (file, SFC_GET_BROADCAST_INFO, &bext, sizeof (bext)), SF_TRUE);
    sf_close (file);
    const auto& s = rendered.summary;
    EXPECT_STREQ (bext.description, "Interview, take 4");
    EXPECT_EQ (bext.version, 2);
    // The extension stores hundredths, so it agrees with the summary to within rounding; 0.006
    // allows for that.
    EXPECT_NEAR (bext.loudness_value / 100.0, rendered.outputLufs(), 0.006);
    // The gain of 8 must lift the figure above -20.00 LUFS, so a copied -22.10 would fail here.
    EXPECT_GT (bext.loudness_value, -2000) << "the input's -22.10 LUFS is not the output's";
    EXPECT_NEAR (bext.loudness_range / 100.0, (double) s["output_loudness_range_lu"], 0.006);
    EXPECT_NEAR (bext.max_true_peak_level / 100.0, (double) s["output_true_peak_dbtp"], 0.006);
    // Whatever the render writes must keep the usual order: the loudest momentary reading at or
    // above the loudest short-term one, which is at or above the integrated loudness.
    EXPECT_GE (bext.max_momentary_loudness, bext.max_shortterm_loudness);
    EXPECT_GE (bext.max_shortterm_loudness, bext.loudness_value);

    // Finding the exact chunk bytes shows the label text kept its cue id.
    EXPECT_TRUE (contains (out, labelChunk (1, "question"))) << "WAV cue labels are kept";
    EXPECT_TRUE (contains (out, labelChunk (2, "answer")));

    // FLAC has no place for cue points or the broadcast extension, and says so.
    const auto flac = render (in, scratch ("out.flac"));
    ASSERT_EQ (flac.result.status, 0) << flac.result.err;
    for (const auto* what : { "broadcast extension", "cue points" })
        EXPECT_NE (flac.messages().find ("FLAC files cannot hold the input's " + std::string (what)), std::string::npos)
            << flac.messages();
}

TEST (LoudnessTags, TrackTagsAreRestatedAndTheRestLeftOut)
{
    Render::LoudnessFigures measured;
    measured.integratedLufs = -13.2;
    measured.truePeakDbtp = -1.0;
    Render::TagFields fields { { "TITLE", { "Song" } },
                               { "REPLAYGAIN_TRACK_GAIN", { "+4.90 dB" } },
                               { "REPLAYGAIN_TRACK_PEAK", { "0.500000" } },
                               { "R128_TRACK_GAIN", { "0" } },
                               { "REPLAYGAIN_ALBUM_GAIN", { "+4.00 dB" } },
                               { "COMMENT:ITUNNORM", { " 00000A2B" } } };
    // The fields are changed in place; the returned note names every loudness tag that was
    // removed.
    const auto note = Render::restateLoudnessTags (fields, measured);
    // The peak is the measured true peak as a linear level: -1 dBTP is 10^(-1/20) = 0.891251; the
    // gains follow the rules shown above, -18 + 13.2 = -4.80 dB and round((-23 + 13.2) × 256) =
    // -2509.
    const Render::TagFields expected { { "TITLE", { "Song" } },
                                       { "REPLAYGAIN_TRACK_GAIN", { "-4.80 dB" } },
                                       { "REPLAYGAIN_TRACK_PEAK", { "0.891251" } },
                                       { "R128_TRACK_GAIN", { "-2509" } } };
    EXPECT_TRUE (fields == expected);
    EXPECT_TRUE (note.contains ("COMMENT:ITUNNORM, REPLAYGAIN_ALBUM_GAIN tags describe loudness")) << note;

    Render::TagFields quieter { { "REPLAYGAIN_TRACK_GAIN", { "-1.00 dB" } } };
    // -18 - (-20.5) = 2.5, so a positive gain gets a "+" sign.
    measured.integratedLufs = -20.5;
    Render::restateLoudnessTags (quieter, measured);
    EXPECT_EQ (quieter["REPLAYGAIN_TRACK_GAIN"][0], "+2.50 dB");

    // Silence has no loudness to restate: the gains go, named.
    Render::TagFields silent { { "REPLAYGAIN_TRACK_GAIN", { "+4.90 dB" } } };
    EXPECT_TRUE (Render::restateLoudnessTags (silent, {}).contains ("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_TRUE (silent.empty());
}
