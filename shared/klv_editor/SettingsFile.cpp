#include "SettingsFile.h"

#include "AtomicFile.h"

namespace KLV
{
namespace
{
    // Far beyond the three short properties; anything larger is not a settings file and is
    // not read into memory.
    constexpr juce::int64 largestReadableFile = 64 * 1024;

    // Our file nests one level and holds only text. The framework's JSON reader goes one call
    // deeper per level, so a file of nothing but brackets would use up the stack of the host's
    // message thread, and its number reader overflows on long runs of digits.
    constexpr int maxNesting = 32;
    constexpr int maxDigitsInARow = 9;

    // Another panel holds the file for the few milliseconds of one change; a holder that takes
    // longer than this has hung, and the message thread does not wait for it.
    constexpr int lockWaitMilliseconds = 1000;

    /** True when the text, outside its strings, nests at most `maxNesting` levels and holds no
        run of more than `maxDigitsInARow` digits. */
    bool isPlainJson (const juce::String& text)
    {
        int depth = 0, digitsInARow = 0;
        bool inString = false;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            digitsInARow = ! inString && c >= '0' && c <= '9' ? digitsInARow + 1 : 0;
            if (digitsInARow > maxDigitsInARow)
                return false;

            if (inString)
            {
                if (c == '\\' && p[1] != 0)
                    ++p;
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
                inString = true;
            else if ((c == '[' || c == '{') && ++depth > maxNesting)
                return false;
            else if ((c == ']' || c == '}') && depth > 0)
                --depth;
        }
        return true;
    }

    bool ensureFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;

        if (folder.existsAsFile() && ! folder.deleteFile())
            return false;

        return folder.createDirectory().wasOk();
    }
} // namespace

juce::String SettingsFile::toText (const juce::var& properties)
{
    juce::MemoryOutputStream stream;
    stream.setNewLineString ("\r\n");
    juce::JSON::writeToStream (stream, properties,
                               juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::multiLine).withIndentLevel (0));
    return stream.toUTF8();
}

juce::Result SettingsFile::readForChange (const juce::File& file, juce::var& parsed)
{
    parsed = juce::var();

    if (! file.exists())
        return juce::Result::ok();

    if (file.isDirectory())
        return juce::Result::fail ("a folder stands where the file belongs");

    if (file.getSize() > largestReadableFile)
        return juce::Result::fail ("it is larger than any settings file");

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return juce::Result::fail ("it cannot be opened (" + stream.getStatus().getErrorMessage() + ")");

    const auto text = stream.readEntireStreamAsString();

    if (stream.getStatus().failed())
        return juce::Result::fail ("it cannot be read (" + stream.getStatus().getErrorMessage() + ")");

    // An empty file holds nothing to keep.
    if (text.trim().isEmpty())
        return juce::Result::ok();

    if (isPlainJson (text) && juce::JSON::parse (text, parsed).wasOk() && parsed.getDynamicObject() != nullptr)
        return juce::Result::ok();

    parsed = juce::var();
    return juce::Result::fail ("it holds something other than settings");
}

juce::var SettingsFile::read (const juce::File& file)
{
    juce::var parsed;
    readForChange (file, parsed);
    return parsed;
}

juce::String SettingsFile::stringProperty (const juce::var& parsed, const juce::Identifier& key)
{
    if (auto* object = parsed.getDynamicObject())
    {
        const auto& value = object->getProperty (key);

        if (value.isString())
            return value.toString();
    }
    return {};
}

juce::Result SettingsFile::write (const juce::File& file, const juce::var& properties)
{
    if (file == juce::File())
        return juce::Result::fail ("no file was named");

    if (! ensureFolder (file.getParentDirectory()))
        return juce::Result::fail ("its folder cannot be made");

    return AtomicFile::replaceContent (file, toText (properties));
}

juce::String SettingsFile::lockName (const juce::File& file)
{
    return "Kelvaro-settings-" + juce::String::toHexString (file.getFullPathName().hashCode64());
}

juce::Result SettingsFile::update (const juce::File& file, const juce::DynamicObject& changes, const juce::DynamicObject& whole)
{
    // Several panels, in this process and in others (two hosts, say), of this product and of
    // the maker's others, share the file: each changes only what its user chose, on top of
    // what the file holds now. Nobody else reads, merges and writes in between.
    juce::InterProcessLock lock (lockName (file));

    if (! lock.enter (lockWaitMilliseconds))
        return juce::Result::fail ("another program keeps it busy");

    const juce::ScopeGuard unlock { [&lock] { lock.exit(); } };

    juce::var current;
    if (const auto readable = readForChange (file, current); readable.failed())
        return readable;

    const auto* currentObject = current.getDynamicObject();
    auto merged = currentObject != nullptr ? currentObject->clone() : whole.clone();

    for (const auto& property : changes.getProperties())
        merged->setProperty (property.name, property.value);

    return write (file, juce::var (merged.release()));
}
} // namespace KLV
