/*
 * Writes and reads the preset text: the three line builders produce the header and one line per
 * control, looksLikePresetText tests the leading bytes, and apply parses each line back into a
 * normalised value and sets it through the processor's setParameterValue. Lines are checked as
 * they are read, so when a later line fails, the controls named on earlier lines have already been
 * set.
 */
#include "PresetText.h"

#include <cmath>
#include <cstring>
#include <cstdlib>

namespace KLV::PresetText
{
namespace
{
    const juce::String header { "Preset for " };
    const juce::String lineEnd { "\r\n" };

    // A linear search over the regular parameters only, so a line naming a host meter finds
    // nothing and fails.
    int parameterIndex (BaseProcessor& processor, const juce::String& id)
    {
        for (int i = 0; i < processor.getNumRegularParameters(); ++i)
            if (processor.getParameterId (i) == id)
                return i;
        return -1;
    }

    std::optional<double> number (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        char* end = nullptr;
        // The whole text must be the number: "0.5x" stops strtod early and is refused, as are
        // empty text, infinities and NaN.
        const double value = std::strtod (utf8.c_str(), &end);
        if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    /** The normalised value a line gives its parameter, or an explanation. */
    std::optional<float> lineValue (const juce::RangedAudioParameter& parameter, const juce::String& rest, juce::String& problem)
    {
        // The first word is the value and the rest the position's name; for "2 Bright" the value
        // is 2 and the name "Bright".
        const auto value = number (rest.upToFirstOccurrenceOf (" ", false, false));
        const auto name = rest.fromFirstOccurrenceOf (" ", false, false).trim();

        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        {
            const int count = choice->choices.size();
            // With three choices, 2 passes, while 2.5, 3 and -1 fail; a valid position is then
            // mapped to 0 to 1 through the parameter's own range.
            if (! value || ! juce::exactlyEqual (*value, std::floor (*value)) || *value < 0.0 || *value >= count)
            {
                problem = "a position from 0 to " + juce::String (count - 1);
                return std::nullopt;
            }
            const int position = (int) *value;
            if (name.isNotEmpty() && ! name.equalsIgnoreCase (choice->choices[position]))
            {
                problem = "position " + juce::String (position) + ", which is " + choice->choices[position] + ", not " + name;
                return std::nullopt;
            }
            return parameter.convertTo0to1 ((float) position);
        }

        // A knob's text is already normalised and passes straight through; any word after the
        // number is refused.
        if (! value || *value < 0.0 || *value > 1.0 || name.isNotEmpty())
        {
            problem = "a knob value from 0 to 1";
            return std::nullopt;
        }
        return (float) *value;
    }
} // namespace

juce::String headerLines (const juce::String& productName)
{
    return header + productName + lineEnd + lineEnd;
}

juce::String knobLine (const juce::String& parameterId, double value)
{
    return parameterId + ": " + juce::String (value) + lineEnd;
}

juce::String positionLine (const juce::String& parameterId, int position, const juce::String& positionName)
{
    return parameterId + ": " + juce::String (position) + " " + positionName + lineEnd;
}

bool looksLikePresetText (const juce::MemoryBlock& data)
{
    // Only the header's bytes are compared, so text for another product still passes here and is
    // refused later by apply.
    return data.getSize() >= (size_t) header.length()
        && std::memcmp (data.getData(), header.toRawUTF8(), (size_t) header.length()) == 0;
}

juce::Result apply (const juce::String& text, BaseProcessor& processor)
{
    auto lines = juce::StringArray::fromLines (text);
    // The first line, trimmed, must name this very processor.
    if (lines.isEmpty() || lines[0].trim() != header + processor.getName())
        return juce::Result::fail ("its first line is not '" + header + processor.getName() + "'");

    for (int n = 1; n < lines.size(); ++n)
    {
        const auto line = lines[n].trim();
        if (line.isEmpty())
            continue;

        const auto where = "line " + juce::String (n + 1) + " ('" + line + "')";
        const auto id = line.upToFirstOccurrenceOf (":", false, false).trim();
        // A line without a colon is treated like an unknown ID.
        const int index = line.containsChar (':') ? parameterIndex (processor, id) : -1;
        if (index < 0)
            return juce::Result::fail (where + " names no control of " + processor.getName());

        juce::String problem;
        const auto value = lineValue (*processor.parameterState.getParameter (id),
                                      line.fromFirstOccurrenceOf (":", false, false).trim(), problem);
        if (! value)
            return juce::Result::fail (where + " should give " + problem);
        processor.setParameterValue (index, *value);
    }
    return juce::Result::ok();
}
} // namespace KLV::PresetText
