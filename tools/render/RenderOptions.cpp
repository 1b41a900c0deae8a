/*
 * Turns the command-line arguments into Options, checking every value before any render starts,
 * and supplies the help and version texts. Parser walks the arguments once through an
 * ArgumentCursor, sending each to the file list, a value option or a flag; each option's checker
 * either stores the parsed value in Options or records an error. Only the first error is kept and
 * it ends the walk; when every argument is read without one, checkCombinations decides between a
 * single render and a batch and fills in the inputs and output.
 */
#include "RenderOptions.h"

#include "Quoted.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>

namespace KLV::Render
{
namespace
{
    // Upper bound for --jobs; the lower bound is 1, so the 0 that means one job per core can only
    // come from the default.
    constexpr int maximumJobs = 1024;

    /** A number that is the whole of the text, and finite. */
    std::optional<double> parseNumber (const juce::String& text)
    {
        // Leading and trailing spaces are dropped; an empty or all-space text is no number.
        const auto trimmed = text.trim();
        if (trimmed.isEmpty())
            return std::nullopt;

        const auto utf8 = trimmed.toStdString();
        char* end = nullptr;
        const double value = std::strtod (utf8.c_str(), &end);
        // strtod must consume the whole trimmed text, so "1.5x" and "5 dB" fail; the finiteness
        // check then drops "inf" and "nan", which strtod itself accepts.
        if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    std::optional<int> parseWholeNumber (const juce::String& text, int minimum, int maximum)
    {
        const auto value = parseNumber (text);
        // The range check comes before the cast, so the cast always fits; "3.0" passes as 3 while
        // "3.5" fails the floor test.
        if (! value || ! juce::exactlyEqual (*value, std::floor (*value)) || *value < minimum || *value > maximum)
            return std::nullopt;
        return (int) *value;
    }

    /** Walks the arguments, handing out an option's value whether it was given as
        "--name value" or "--name=value". */
    class ArgumentCursor
    {
    public:
        // Holds the array by reference, so the array must outlive the cursor.
        explicit ArgumentCursor (const juce::StringArray& a) : arguments (a) {}

        bool atEnd() const { return position >= arguments.size(); }

        /** The next argument; for "--name=value" only the name, keeping the value back. */
        juce::String next()
        {
            auto argument = arguments[position++];
            // A value held back from the previous argument is dropped here, so it can never be
            // handed to a later option.
            pendingValue.reset();
            if (argument.startsWith ("--") && argument.containsChar ('='))
            {
                // Split at the first '=': "--state=a=b.txt" gives the name "--state" and the value
                // "a=b.txt". Arguments without a leading "--" are never split.
                pendingValue = argument.fromFirstOccurrenceOf ("=", false, false);
                argument = argument.upToFirstOccurrenceOf ("=", false, false);
            }
            return argument;
        }

        std::optional<juce::String> value()
        {
            // A value from "--name=value" is taken first and cleared, so it is handed out once.
            if (pendingValue)
                return std::exchange (pendingValue, std::nullopt);
            if (atEnd())
                return std::nullopt;
            // Otherwise the next argument is the value whatever it looks like, so "--program -x"
            // gives "-x" to --program.
            return arguments[position++];
        }

        // True after a flag written as "--name=value", which run turns into an error because flags
        // take no value.
        bool valueWasGivenWithoutAsking() const { return pendingValue.has_value(); }

    private:
        const juce::StringArray& arguments;
        int position = 0;
        std::optional<juce::String> pendingValue;
    };

    struct Parser
    {
        ParsedOptions result;
        juce::StringArray files;

        Options& options() { return result.options; }

        // Keeps only the first message and returns false, so each checker can end with return fail
        // (...).
        bool fail (const juce::String& message)
        {
            if (result.error.isEmpty())
                result.error = message;
            return false;
        }

        bool knob (const juce::String& name, const juce::String& text, std::optional<double>& target)
        {
            const auto value = parseNumber (text);
            // Any finite number from 0 to 10 inclusive, fractions allowed.
            if (! value || *value < 0.0 || *value > 10.0)
                return fail (name + " must be a number from 0 to 10 (got " + quoted (text) + ")");
            target = *value;
            return true;
        }

        bool choice (const juce::String& name, const juce::String& text, const juce::StringArray& offWords,
                     const juce::StringArray& onWords, const juce::String& allowed, std::optional<bool>& target)
        {
            // Matching ignores case, so "LIMIT" and "Off" are accepted; only the resulting bool is
            // stored.
            if (offWords.contains (text, true))
                target = false;
            else if (onWords.contains (text, true))
                target = true;
            else
                return fail (name + " must be " + allowed + " (got " + quoted (text) + ")");
            return true;
        }

        bool wholeNumber (const juce::String& name, const juce::String& text, int minimum, int maximum, int& target)
        {
            const auto value = parseWholeNumber (text, minimum, maximum);
            if (! value)
                return fail (name + " must be a whole number from " + juce::String (minimum) + " to "
                             + juce::String (maximum) + " (got " + quoted (text) + ")");
            target = *value;
            return true;
        }

        bool nonEmpty (const juce::String& name, const juce::String& text, juce::String& target)
        {
            if (text.trim().isEmpty())
                return fail (name + " needs a value");
            target = text;
            return true;
        }

        bool encoding (const juce::String& name, const juce::String& text, juce::String& target)
        {
            if (! isEncodingName (text))
                return fail (name + " must be one of " + encodingNames() + " (got " + quoted (text) + ")");
            // Whatever case isEncodingName accepted, the name is kept in lower case.
            target = text.toLowerCase();
            return true;
        }

        bool quality (const juce::String& name, const juce::String& text, std::optional<double>& target)
        {
            const auto value = parseNumber (text);
            if (! value || *value < 0.0 || *value > 10.0)
                return fail (name + " must be a number from 0 to 10 (got " + quoted (text) + ")");
            target = *value;
            return true;
        }

        bool dither (const juce::String& name, const juce::String& text, bool& target)
        {
            std::optional<bool> on;
            // "none" and "off" turn dither off and "tpdf" turns it on; choice sets on whenever it
            // returns true, so it is filled when read below.
            if (! choice (name, text, { "none", "off" }, { "tpdf" }, "tpdf or none", on))
                return false;
            target = *on;
            return true;
        }

        /** Options with a value; false when the name is not one of them. */
        bool valueOption (const juce::String& name, const juce::String& text)
        {
            // A repeated option overwrites its earlier value, so the last one given wins.
            auto& o = options();
            auto& c = o.controls;
            if (name == "--gain") return knob (name, text, c.gain);
            if (name == "--peak") return knob (name, text, c.peakReduction);
            // --mode stores whether to limit: "comp" or "compress" gives false, "limit" gives
            // true.
            if (name == "--mode") return choice (name, text, { "comp", "compress" }, { "limit" }, "comp or limit", c.limit);
            if (name == "--power") return choice (name, text, { "off" }, { "on" }, "on or off", c.powerOn);
            if (name == "--program") return nonEmpty (name, text, c.program);
            if (name == "--state") return nonEmpty (name, text, c.stateFile);
            if (name == "--block")
                return wholeNumber (name, text, ProcessingSettings::minimumBlockSize, ProcessingSettings::maximumBlockSize,
                                    o.processing.blockSize);
            if (name == "--gr-csv") return nonEmpty (name, text, o.gainReductionCsv);
            if (name == "--plot") return nonEmpty (name, text, o.plot);
            if (name == "--out-dir") return nonEmpty (name, text, o.outputFolder);
            if (name == "--jobs") return wholeNumber (name, text, 1, maximumJobs, o.jobs);
            if (name == "--encoding") return encoding (name, text, o.encoding.encoding);
            if (name == "--quality") return quality (name, text, o.encoding.quality);
            if (name == "--dither") return dither (name, text, o.encoding.dither);
            if (name == "--save-state") return nonEmpty (name, text, o.saveState);
            // Reached only when a name is in takesValue's list but not handled above; the two
            // lists must name the same options.
            jassertfalse;
            return false;
        }

        static bool takesValue (const juce::String& name)
        {
            // Decides whether run asks the cursor for a value; an option added to valueOption must
            // be added here too, or it is treated as a flag and rejected as unknown.
            static const juce::StringArray names { "--gain", "--peak", "--mode", "--power", "--program", "--state", "--block",
                                                   "--gr-csv", "--plot", "--out-dir", "--jobs", "--encoding",
                                                   "--quality", "--dither", "--save-state" };
            return names.contains (name);
        }

        /** Options without a value; false when the name is not one of them. */
        bool flag (const juce::String& name)
        {
            auto& o = options();
            // Flags only set fields, so repeating one changes nothing; --float writes the same
            // field as --encoding, so the later of the two wins.
            if (name == "--double") o.processing.doublePrecision = true;
            else if (name == "--no-latency-compensation") o.processing.compensateLatency = false;
            else if (name == "--float") o.encoding.encoding = "float";
            else if (name == "--quiet") o.quiet = true;
            else if (name == "--json") o.json = true;
            else if (name == "--keep-going") o.keepGoing = true;
            else if (name == "--force") o.force = true;
            else if (name == "--help" || name == "-h") o.help = true;
            else if (name == "--version") o.version = true;
            else return false;
            return true;
        }

        void run (const juce::StringArray& arguments)
        {
            ArgumentCursor cursor (arguments);
            bool onlyFilesFollow = false;

            while (! cursor.atEnd() && result.error.isEmpty())
            {
                const auto argument = cursor.next();
                // An argument is a file after "--", when it does not begin with '-', or when it is
                // exactly "-"; every other dash argument is an option, so single-dash ones other
                // than "-h" are reported as unknown.
                if (onlyFilesFollow || ! argument.startsWith ("-") || argument == "-")
                {
                    if (argument.trim().isEmpty())
                        fail ("an empty argument names no file");
                    files.add (argument);
                }
                else if (argument == "--")
                {
                    // Everything after this, even text beginning with '-', is a file name.
                    onlyFilesFollow = true;
                }
                else if (takesValue (argument))
                {
                    // Only this branch asks the cursor for a value: "--gain=5" hands over the
                    // held-back 5, while "--gain 5" consumes the next argument.
                    if (const auto text = cursor.value())
                        valueOption (argument, *text);
                    else
                        fail (argument + " needs a value");
                }
                else if (! flag (argument))
                {
                    fail ("unknown option " + quoted (argument));
                }
                else if (cursor.valueWasGivenWithoutAsking())
                {
                    // The flag has already been applied, but the recorded error ends the walk and
                    // the caller sees the failure.
                    fail (argument + " takes no value");
                }
                else if (options().help || options().version)
                {
                    // Later arguments are not read and checkCombinations is skipped, so "--help
                    // --bogus" shows help while "--bogus --help" reports the unknown option.
                    return; // they answer at once, as the arguments are read in order
                }
            }

            if (result.error.isEmpty())
                checkCombinations();
        }

        void checkCombinations()
        {
            auto& o = options();
            // A state and a program each set every control, so only one of them may be given.
            if (o.controls.stateFile.isNotEmpty() && o.controls.program.isNotEmpty())
            {
                fail ("--state and --program both set every control; give one of them");
                return;
            }

            // --out-dir makes it a batch: every file named is an input, and the per-render reports
            // are refused.
            if (o.isBatch())
            {
                if (o.gainReductionCsv.isNotEmpty() || o.plot.isNotEmpty())
                    fail ("--gr-csv and --plot describe one render; use them without --out-dir");
                else if (files.isEmpty())
                    fail ("--out-dir needs at least one input file");
                o.inputs = files;
                return;
            }

            // Without --out-dir exactly two files are needed: the first is the input, the second
            // the output.
            if (files.size() < 2)
                fail ("give an input and an output file (or --out-dir DIR and input files)");
            else if (files.size() > 2)
                fail ("too many files: " + files.joinIntoString (" ") + " (several inputs need --out-dir DIR)");
            else
            {
                o.inputs.add (files[0]);
                o.output = files[1];
            }
        }
    };
} // namespace

// The options come back as far as they were filled even when error is set, so callers check error
// before using them.
ParsedOptions parseOptions (const juce::StringArray& arguments)
{
    Parser parser;
    parser.run (arguments);
    return parser.result;
}

juce::String versionText()
{
    // The plug-in version macro appears twice, for this tool and for the processor it runs,
    // followed by libsndfile's own version string.
    return "orvelle-render " + juce::String (JucePlugin_VersionString) + " (Orvelle " + JucePlugin_VersionString + ", "
         + sf_version_string() + ")\n";
}

juce::String usageText()
{
    // The limits and defaults quoted here are kept by hand: the block range must match
    // ProcessingSettings, the knob and quality ranges the checks in Parser, and the option names
    // those in takesValue and flag.
    return R"(usage: orvelle-render IN OUT [options]
       orvelle-render --out-dir DIR IN... [options]
       orvelle-render --help | --version

Runs audio files through the Orvelle leveling amplifier, offline, as a host would: every
control is set before the processor is prepared, so the render is at its settings from
the first sample. Audio is read and written through libsndfile: mono and stereo files of
every kind it reads (WAV, RF64, W64, AIFF, CAF, FLAC, Ogg Vorbis, Opus, MP3, AU and more).
OUT's extension picks its format: .wav .aif .aiff .aifc .flac .caf .w64 .rf64 .au .ogg
.opus .mp3. OUT keeps IN's rate, channels and encoding where its format can hold them (a
warning says what changed where not), and the broadcast extension, every tag and the cue
points with their labels where its format has them; loudness tags are written from OUT's
measurement or left out with a warning.

Controls (a state or a program first, then the knobs and switches given):
  --gain 0..10            GAIN knob
  --peak 0..10            PEAK REDUCTION knob
  --mode comp|limit       COMP / LIMIT switch
  --power on|off          POWER switch
  --program NAME|INDEX    a factory program: Default, Bassdrum, Snare, Toms, Voice,
                          GentleCompression, Squished (or 0 to 6)
  --state FILE            a saved plug-in state, as a host stores it, or the text that
                          the panel's "Save Preset..." writes
  --save-state FILE       write the state the render used, for --state or a host

Processing:
  --block N               samples per processed block, as a host's buffer size
                          (1 to 65536, default 512)
  --double                hand the processor 64-bit buffers (a host's double-precision
                          path); it computes in double either way, so this only spares
                          its result the rounding to 32-bit float (32-bit whole-number
                          and 64-bit float input take 64-bit buffers by themselves)
  --no-latency-compensation
                          keep the 32-sample delay instead of lining OUT up with IN

Output:
  --encoding E            OUT's samples: 8, 16, 24, 32 (whole numbers), float, double,
                          ulaw or alaw, where OUT's format has them (default: IN's)
  --float                 the same as --encoding float
  --quality 0..10         for .ogg, .opus and .mp3, one bit rate in each: 64, 80, 96,
                          112, 128, 160, 192, 224, 256, 288, 320 kbit/s for stereo,
                          half for mono (default 8: 256 kbit/s)
  --dither tpdf|none      dither whole-number outputs of 16 bits or fewer (default tpdf),
                          each output and channel with noise of its own; with none,
                          POWER off gives IN back unchanged
  --force                 replace outputs that are write-protected

Reports (results on standard output; warnings on standard error, also with --quiet):
  --gr-csv FILE           one row per processed block: time_s (seconds), host_gr_reading
                          (0 at rest to 1), gain_reduction_db (dB), needle (0 to 1)
  --plot FILE.png         levels and short-term loudness in and out over time, with the
                          gain reduction beneath
  --json                  the summary as one JSON object
  --quiet                 no summary text and no progress bar

Many files:
  --out-dir DIR           render each input to DIR (made when missing) under its own name
  --jobs N                files rendered at once (default: one per core)
  --keep-going            render every file that can be, report each failure

  --help                  this text
  --version               the program's version
  (the first of --help, --version or a mistake in the arguments is answered)

The summary gives peak and RMS (dBFS), integrated loudness (LUFS), loudness range (LU)
and true peak (dBTP) of input and output, and the gain reduction (dB).

Exit status: 0 done; 1 a file could not be read or written (nothing is changed, or the
message names what was; with --keep-going the files that rendered are in place);
2 the command line was not understood. Stopped by a signal (Ctrl-C), it cleans up and
ends by that signal (a shell reports 128 + N); a second Ctrl-C ends it at once.
)";
}
} // namespace KLV::Render
