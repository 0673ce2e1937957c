// The command line and script parsers of varnotel-render, called directly: good input read right,
// bad and hostile input refused with one line that says where and what.
#include "render/render_options.h"
#include "render/render_script.h"
#include "render/numbers_and_quotes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// --- whole numbers -------------------------------------------------------------------------------

TEST(ParseWholeNumber, AcceptsPlainDigitsWithinTheRangeOnly) {
    // Value counts only when Expected is Ok. The rows that expect a refusal fill it with 0, and
    // the loop does not compare it.
    struct Case {
        const char* Text;
        std::uint64_t Low, High;
        NumberParse Expected;
        std::uint64_t Value;
    };
    // The long rows sit on both sides of the largest 64-bit value. 18446744073709551615 is 2^64 -
    // 1 and reads as itself, while one more has to come back as OutOfRange: wrapped round it would
    // be 0, which lies inside the row's range of 0 to UINT64_MAX. Leading zeros are allowed, so
    // "007" is 7. "1e1" has a range up to 100 so that a reader taking it for 10 would accept it
    // and fail the row.
    const Case cases[] = {
        {"0", 0, 10, NumberParse::Ok, 0},
        {"007", 1, 10, NumberParse::Ok, 7},
        {"18446744073709551615", 0, UINT64_MAX, NumberParse::Ok, UINT64_MAX},
        {"18446744073709551616", 0, UINT64_MAX, NumberParse::OutOfRange, 0},
        {"123456789012345678901234567890", 0, UINT64_MAX, NumberParse::OutOfRange, 0},
        {"0", 1, 10, NumberParse::OutOfRange, 0},
        {"11", 1, 10, NumberParse::OutOfRange, 0},
        {"", 0, 10, NumberParse::NotANumber, 0},
        {"+1", 0, 10, NumberParse::NotANumber, 0},
        {"-1", 0, 10, NumberParse::NotANumber, 0},
        {" 1", 0, 10, NumberParse::NotANumber, 0},
        {"1 ", 0, 10, NumberParse::NotANumber, 0},
        {"1.0", 0, 10, NumberParse::NotANumber, 0},
        {"0x1", 0, 10, NumberParse::NotANumber, 0},
        {"1e1", 0, 100, NumberParse::NotANumber, 0},
    };
    for (const Case& c : cases) {
        std::uint64_t value = 0;
        NumberParse got = ParseWholeNumber(c.Text, c.Low, c.High, value);
        EXPECT_EQ(got, c.Expected) << Quoted(c.Text) << " in [" << c.Low << ", " << c.High << "]";
        // After a refusal the test leaves open what the output argument holds, so callers should
        // look at it only when the result is Ok.
        if (got == NumberParse::Ok) {
            EXPECT_EQ(value, c.Value) << Quoted(c.Text);
        }
    }
}

TEST(Quoted, KeepsOneShortPrintableLine) {
    EXPECT_EQ(Quoted("abc"), "\"abc\"");
    // The length 7 is given by hand because the literal holds a zero byte. Built from the pointer
    // alone, the view would end after "a\nb" and the last four bytes would go untested. The quote
    // and the backslash are escaped as hex too, so the closing quote of the result cannot be
    // mistaken for part of the text.
    EXPECT_EQ(Quoted(std::string_view("a\nb\0\"\\\xff", 7)), "\"a\\x0Ab\\x00\\x22\\x5C\\xFF\"");
    std::string long_(1000000, 'z');
    // Of a million characters the first 40 are shown, with the three dots inside the quotes. That
    // keeps an error line short however long the bad input is.
    EXPECT_EQ(Quoted(long_), "\"" + std::string(40, 'z') + "...\"");
}

// --- command line --------------------------------------------------------------------------------

std::string Parse(std::vector<std::string_view> args, RenderOptions& options) {
    // The vector parameter lets the tests write the arguments as a braced list. The result is the
    // error line, or an empty string when the arguments were accepted. The views in the tests
    // point at string literals, which live as long as the program, so the options stay readable
    // after the call.
    return ParseRenderOptions(args, options);
}

// A fresh RenderOptions goes into each parse, because a second parse into the same object could
// see values left by the first. The earlier objects are also looked at again further down, for
// Marks.
TEST(RenderOptions, DefaultsAndEveryOption) {
    RenderOptions plain;
    ASSERT_EQ(Parse({"--dots"}, plain), "");
    EXPECT_EQ(plain.Frames, 11);
    EXPECT_TRUE(plain.Dots);
    EXPECT_FALSE(plain.ScriptPath || plain.PngPath || plain.GifPath || plain.Source || plain.Listener);

    RenderOptions all;
    // The numbers sit on the ends of their ranges: 100000 is the highest frame count, 65535 the
    // highest coordinate, 1 the lowest X a source may have and 0 the lowest for a listener. An
    // off-by-one in a limit would make this parse fail.
    ASSERT_EQ(Parse({"--frames", "100000", "--script", "s.txt", "--png", "a.png", "--gif", "b.gif", "--dots",
                     "--source", "1,65535", "--listener", "0,599"},
                    all),
              "");
    EXPECT_EQ(all.Frames, 100000);
    EXPECT_EQ(all.ScriptPath, "s.txt");
    EXPECT_EQ(all.PngPath, "a.png");
    EXPECT_EQ(all.GifPath, "b.gif");
    // An ASSERT, since the lines below reach through Source and Listener, which must not be done
    // while either is unset.
    ASSERT_TRUE(all.Source && all.Listener);
    EXPECT_EQ(all.Source->X, 1);
    EXPECT_EQ(all.Source->Y, 65535);
    EXPECT_EQ(all.Listener->X, 0) << "the right button in column 0 puts the listener on the left wall";
    EXPECT_EQ(all.Listener->Y, 599);
    EXPECT_FALSE(all.Table || all.Format || all.LatticePath);

    RenderOptions table;
    ASSERT_EQ(Parse({"--table", "--lattice", "l.png"}, table), "");
    EXPECT_TRUE(table.Table);
    EXPECT_FALSE(table.Format) << "text unless --format says otherwise";
    EXPECT_EQ(table.LatticePath, "l.png");
    RenderOptions csv;
    // --format comes before the --table it depends on. The parser can therefore judge that pair
    // only after reading the whole command line, not when it meets --format.
    ASSERT_EQ(Parse({"--format", "csv", "--table"}, csv), "");
    EXPECT_EQ(csv.Format, TableFormat::Csv);
    RenderOptions sound;
    // 1000 and 1 are the upper limits of the two room options and are themselves allowed. Both are
    // exact as doubles, so plain equality works below.
    ASSERT_EQ(Parse({"--impulse", "i.wav", "--wav", "c.wav", "--room-width", "1000", "--reflection", "1"}, sound), "");
    EXPECT_EQ(sound.ImpulsePath, "i.wav");
    EXPECT_EQ(sound.WavPath, "c.wav");
    EXPECT_EQ(sound.RoomWidth, 1000.0);
    EXPECT_EQ(sound.Reflection, 1.0);
    RenderOptions tableWidth;
    // Room numbers may carry an exponent, unlike whole numbers: "2.5e1" is 2.5 times 10, which
    // gives 25.
    ASSERT_EQ(Parse({"--table", "--room-width", "2.5e1"}, tableWidth), "") << "the table's delays need the width";
    EXPECT_EQ(tableWidth.RoomWidth, 25.0);
    EXPECT_FALSE(tableWidth.Reflection) << "the default when not given";
    RenderOptions smallest;
    // 1e-300 is tiny but still an ordinary double above zero, so it passes. The 1e-400 among the
    // refused widths below is too small for a double. ".001" shows that no digit is needed before
    // the point.
    ASSERT_EQ(Parse({"--wav", "c.wav", "--room-width", "1e-300", "--reflection", ".001"}, smallest), "");
    EXPECT_EQ(smallest.Reflection, 0.001);
    RenderOptions marked;
    ASSERT_EQ(Parse({"--gif", "b.gif", "--marks"}, marked), "");
    EXPECT_TRUE(marked.Marks);
    EXPECT_FALSE(plain.Marks || all.Marks) << "pictures are unmarked unless --marks is given";
    RenderOptions latticeOnly;
    EXPECT_EQ(Parse({"--lattice", "l.png"}, latticeOnly), "") << "the lattice alone is something to write";
}

TEST(RenderOptions, RefusesBadCommandLinesWithOneLine) {
    // Expected is searched for inside the error line, so a row may give just the telling part of
    // it. The rows built later in the values list use the same field for the reason a number is
    // bad, which is printed on failure and not compared.
    struct Case {
        std::vector<std::string_view> Args;
        const char* Expected;  // part of the error line
    };
    // Most rows name some output, such as --dots, so that the fault under test is the one reported
    // and not "nothing to write". The --listen row lies just past its limit: by the 4.22 ms in the
    // message, 14219 frames last 60.004 s, while 14218 would last 59.99996 s and fit.
    const Case cases[] = {
        {{},
         "nothing to write: give --png FILE, --gif FILE, --dots, --table, --lattice FILE, --impulse FILE, --wav FILE or "
         "--listen FILE"},
        {{"--dots", "--listen-sound", "voice"}, "--listen-sound chooses the sound of --listen, which is not given"},
        {{"--listen", "a.wav", "--listen-sound", "hum"}, "--listen-sound expects clap or voice, found \"hum\""},
        {{"--listen", "a.wav", "--frames", "14219"}, "--listen hears 4.22 ms a frame and writes at most 60 s"},
        {{"--impulse", "a.wav", "--impulse", "b.wav"}, "--impulse given twice"},
        {{"--wav", "--dots"}, "--wav expects a file name, found \"--dots\""},
        {{"--wav", "a.wav", "--room-width", "50", "--room-width", "40"}, "--room-width given twice"},
        {{"--wav", "a.wav", "--reflection"}, "--reflection needs a value"},
        {{"--dots", "--reflection", "0.5"},
         "--reflection sets how loud the echoes of --impulse, --wav and --listen are, and none of them is given"},
        {{"--dots", "--room-width", "50"},
         "--room-width sets the delays of --table, --impulse, --wav and --listen, and none of them is given"},
        {{"--png"}, "--png needs a value"},
        {{"--dots", "--frames"}, "--frames needs a value"},
        {{"--dots", "--frames", "0"}, "--frames expects a whole number from 1 to 100000, found \"0\""},
        {{"--dots", "--frames", "100001"}, "found \"100001\""},
        {{"--dots", "--frames", "99999999999999999999"}, "found \"99999999999999999999\""},
        {{"--dots", "--frames", "-3"}, "found \"-3\""},
        {{"--dots", "--frames", ""}, "found \"\""},
        {{"--dots", "--frames", "2", "--frames", "3"}, "--frames given twice"},
        {{"--dots", "--dots"}, "--dots given twice"},
        {{"--png", "a.png", "--png", "b.png"}, "--png given twice"},
        {{"--dots", "--source", "1,2", "--source", "3,4"}, "--source given twice"},
        {{"--png", ""}, "--png expects a file name, found \"\""},
        {{"--gif", "--dots"}, "--gif expects a file name, found \"--dots\""},
        {{"--dots", "--script", ""}, "--script expects a file name"},
        {{"--dots", "--source", "1,2,3"},
         "--source expects X,Y with X and Y whole numbers from 0 to 65535, found \"1,2,3\""},
        {{"--dots", "--source", "12"}, "found \"12\""},
        {{"--dots", "--source", ",5"}, "found \",5\""},
        {{"--dots", "--source", "5,"}, "found \"5,\""},
        {{"--dots", "--listener", "65536,0"}, "--listener expects X,Y"},
        {{"--dots", "--listener", "1;2"}, "found \"1;2\""},
        {{"--dots", "--hel"}, "unknown option \"--hel\"; usage: varnotel-render [--frames N]"},
        {{"--dots", "--source", "0,300"},
         "--source 0,300: column 0 resets both points to their defaults; give an X of 1 or more"},
        {{"--dots", "--source", "0,0"}, "column 0 resets both points"},
        {{"--dots", "--frames=5"}, "unknown option \"--frames=5\""},
        {{"--dots", "-d"}, "unknown option \"-d\""},
        {{"out.png"}, "unexpected argument \"out.png\""},
        {{"--table", "--table"}, "--table given twice"},
        {{"--table", "--format", "csv", "--format", "text"}, "--format given twice"},
        {{"--table", "--format", "CSV"}, "--format expects text or csv, found \"CSV\""},
        {{"--table", "--format"}, "--format needs a value"},
        {{"--lattice", "a.png", "--lattice", "b.png"}, "--lattice given twice"},
        {{"--marks"}, "nothing to write"},
        {{"--dots", "--marks"}, "--marks draws on the pictures of --png and --gif, and neither is given"},
        {{"--png", "a.png", "--marks", "--marks"}, "--marks given twice"},
    };
    // Every number a room cannot have, for each of the two room options.
    const char* widthExpected =
        "--room-width expects the room's width in metres, a number above 0 and at most 1000, found ";
    // Both texts end in "found " so that the quoted value can be appended. The result is then the
    // complete error line and is compared for equality, which is stricter than the search used for
    // the other cases.
    const char* reflectionExpected =
        "--reflection expects the share of the sound a wall sends back, a number above 0 and at most 1, found ";
    // NaN needs its own row because each comparison with it is false: a check for "not above 0 or
    // more than 1000" written as two refusals would let it through. A leading space, a plus sign
    // and hexadecimal are forms that the C library's strtod accepts, and "50m" begins with a good
    // number, so the parser has to be stricter than that function and use up the whole text.
    const std::pair<const char*, const char*> badWidths[] = {{"0", "zero"},
                                                             {"-0", "minus zero"},
                                                             {"-12", "negative"},
                                                             {"nan", "NaN"},
                                                             {"NaN", "NaN in capitals"},
                                                             {"inf", "infinite"},
                                                             {"1e400", "past the largest double"},
                                                             {"1000.0001", "wider than a kilometre"},
                                                             {"1e-400", "below the smallest double"},
                                                             {"", "empty"},
                                                             {"50m", "with its unit"},
                                                             {" 50", "a leading space"},
                                                             {"+50", "a plus sign"},
                                                             {"0x10", "hexadecimal"},
                                                             {"5,5", "a decimal comma"}};
    const std::pair<const char*, const char*> badReflections[] = {
        {"0", "zero"},  {"1.5", "more than it receives"}, {"1.0000001", "just above 1"}, {"-0.5", "negative"},
        {"nan", "NaN"}, {"-inf", "minus infinity"},       {"0.8.1", "two points"}};
    std::vector<Case> values;
    // A sound output comes with each value, because a room option that nothing uses is refused
    // with a different message. The loop below relies on this layout: the option at index 2 and
    // its value at index 3.
    for (auto [text, why] : badWidths) values.push_back({{"--impulse", "a.wav", "--room-width", text}, why});
    for (auto [text, why] : badReflections) values.push_back({{"--wav", "a.wav", "--reflection", text}, why});
    for (const Case& c : values) {
        RenderOptions options;
        const std::string_view option = c.Args[2], text = c.Args[3];
        const std::string expected =
            std::string(option == "--room-width" ? widthExpected : reflectionExpected) + Quoted(text);
        EXPECT_EQ(Parse(c.Args, options), expected) << option << " " << Quoted(text) << ": " << c.Expected;
    }
    for (const Case& c : cases) {
        RenderOptions options;
        std::string error = Parse(c.Args, options);
        std::string shown;
        // The quotes around each argument make an empty one visible in the failure message.
        for (std::string_view arg : c.Args) shown += " '" + std::string(arg) + "'";
        EXPECT_NE(error.find(c.Expected), std::string::npos)
            << "args" << shown << "\n expected: " << c.Expected << "\n   actual: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "args" << shown << ": " << error;
    }
}

TEST(RenderOptions, HelpAndVersionEndTheParseWhereAnOptionStands) {
    struct Case {
        std::vector<std::string_view> Args;
        bool Help, Version;
        const char* Error;  // "" or part of the error line
    };
    // Arguments take effect from left to right. --help stops the parse, so the --bogus after it is
    // not reported and a --version after it is not set, but a bad --source before it is still an
    // error. A file name may start with one dash, as -h does here, but not with two.
    const Case cases[] = {
        {{"--help"}, true, false, ""},
        {{"-h"}, true, false, ""},
        {{"--version"}, false, true, ""},
        {{"--png", "a.png", "--source", "0,5", "--help"}, false, false, "column 0"},
        {{"--frames", "7", "--help", "--bogus"}, true, false, ""},
        {{"--help", "--version"}, true, false, ""},
        // A value, not an option: a file called -h.
        {{"--png", "-h"}, false, false, ""},
        {{"--png", "--help"}, false, false, "--png expects a file name"},
    };
    for (const Case& c : cases) {
        RenderOptions options;
        std::string error = Parse(c.Args, options);
        std::string shown;
        for (std::string_view arg : c.Args) shown += " '" + std::string(arg) + "'";
        // An empty Error needs a branch of its own: searching for an empty string succeeds at
        // position 0 of whatever text is there, so a plain search would accept an unexpected
        // error.
        EXPECT_TRUE(std::string(c.Error).empty() ? error.empty() : error.find(c.Error) != std::string::npos)
            << "args" << shown << "\n expected: " << c.Error << "\n   actual: " << error;
        EXPECT_EQ(options.Help, c.Help) << "args" << shown;
        EXPECT_EQ(options.Version, c.Version) << "args" << shown;
    }
}

// --- scripts -------------------------------------------------------------------------------------

ScriptEvent Mouse(std::int64_t frame, std::uint16_t x, std::uint16_t y, std::uint16_t buttons) {
    // The order is frame, key flag, X, Y, buttons, key code. The fields that the kind of event
    // does not use are zero, here and in Key.
    return {frame, false, x, y, buttons, 0};
}
ScriptEvent Key(std::int64_t frame, std::uint8_t key) { return {frame, true, 0, 0, 0, key}; }

// std::to_string turns the one-byte key code into digits. Streaming it directly would print it as
// a character, and key 0 or 27 would be unreadable in a failure message.
std::string Show(const std::vector<ScriptEvent>& events) {
    std::string shown;
    for (const ScriptEvent& e : events)
        shown += e.IsKey ? "[" + std::to_string(e.Frame) + " key " + std::to_string(e.Key) + "]"
                         : "[" + std::to_string(e.Frame) + " mouse " + std::to_string(e.X) + " " + std::to_string(e.Y) +
                               " " + std::to_string(e.Buttons) + "]";
    return shown;
}

TEST(RenderScript, ReadsEventsInFileOrderPastCommentsBlanksTabsAndCrLf) {
    // The frames run 3, 1, 3, 3, 11, so a parser that sorted its events would fail. In "107#close"
    // the comment starts without a space and still ends the number. "0011" reads as 11, which is
    // exactly the last frame allowed.
    const std::string text =
        "# a drag of the source, then Esc\r\n"
        "\r\n"
        "  3\tmouse 0 65535 65535   # corner\r\n"
        "1 mouse 400 300 1\n"
        "   \t \n"
        "3 key 0\n"
        "3 key 107#close box\n"
        "0011 key 255";  // no end of line at the end of the file
    const std::vector<ScriptEvent> expected{Mouse(3, 0, 65535, 65535), Mouse(1, 400, 300, 1), Key(3, 0), Key(3, 107),
                                            Key(11, 255)};
    std::vector<ScriptEvent> events;
    ASSERT_EQ(ParseScriptText(text, 11, events), "");
    EXPECT_EQ(events, expected) << "got " << Show(events) << "\nexpected " << Show(expected);

    // Fed one byte at a time, as a slow reader might hand it over: every line still splits in the same place.
    ScriptParser parser;
    parser.LastFrame = 11;
    // Here a '\r' and its '\n' arrive in different calls, and so do the digits of one number.
    // Whatever belongs to an unfinished line must therefore be kept in the parser between feeds.
    for (char byte : text) ScriptFeed(parser, std::string_view(&byte, 1));
    // The last line has no line end, so no feed can tell that it is complete. Without this call
    // "0011 key 255" would stay pending and the fifth event would be missing.
    ScriptFinish(parser);
    EXPECT_EQ(parser.Error, "");
    EXPECT_EQ(parser.Events, expected) << "got " << Show(parser.Events);
}

TEST(RenderScript, RefusesBadLinesNamingTheLineAndWhatWasExpected) {
    struct Case {
        std::string Text;
        const char* Expected;  // the whole error line
    };
    // The length 5 keeps the zero byte and the 0x7F behind it, which a plain C string would cut
    // off.
    const std::string garbage("\x01\x02\xff\x00\x7f", 5);
    const Case cases[] = {
        {"0 key 1", "line 1: frame \"0\" is out of range: frames count from 1 to the last frame, 11"},
        {"1 key 1\n\n# late\n12 key 1\n",
         "line 4: frame \"12\" is out of range: frames count from 1 to the last frame, 11"},
        {"9223372036854775808 key 1",
         "line 1: frame \"9223372036854775808\" is out of range: frames count from 1 to the last frame, 11"},
        {"99999999999999999999999 mouse 1 1 1",
         "line 1: frame \"99999999999999999999999\" is out of range: frames count from 1 to the last frame, 11"},
        {"-1 key 1", "line 1: expected 'F mouse X Y B' or 'F key K' with a frame number F, found \"-1\""},
        {"mouse 1 2 3 4", "line 1: expected 'F mouse X Y B' or 'F key K' with a frame number F, found \"mouse\""},
        {"1", "line 1: expected 'mouse' or 'key' after the frame number, found the end of the line"},
        {"1 click 3", "line 1: expected 'mouse' or 'key' after the frame number, found \"click\""},
        {"1 MOUSE 1 2 3", "line 1: expected 'mouse' or 'key' after the frame number, found \"MOUSE\""},
        {"1 mouse", "line 1: expected X, a whole number from 0 to 65535, found the end of the line"},
        {"1 mouse 65536 2 1", "line 1: expected X, a whole number from 0 to 65535, found \"65536\""},
        {"1 mouse 5 -2 1", "line 1: expected Y, a whole number from 0 to 65535, found \"-2\""},
        {"1 mouse 1 2",
         "line 1: expected the button code B, a whole number from 0 to 65535, found the end of the line"},
        {"1 mouse 1 2 3 4", "line 1: expected the end of the line after the event, found \"4\""},
        {"1 key", "line 1: expected the key code K, a whole number from 0 to 255, found the end of the line"},
        {"1 key 256", "line 1: expected the key code K, a whole number from 0 to 255, found \"256\""},
        {"1 key 0x1b", "line 1: expected the key code K, a whole number from 0 to 255, found \"0x1b\""},
        {"1 key 27 # Esc\n2 key 5 5", "line 2: expected the end of the line after the event, found \"5\""},
        {"1 key 1\n" + garbage + " key 1",
         "line 2: expected 'F mouse X Y B' or 'F key K' with a frame number F, found \"\\x01\\x02\\xFF\\x00\\x7F\""},
    };
    for (const Case& c : cases) {
        std::vector<ScriptEvent> events;
        EXPECT_EQ(ParseScriptText(c.Text, 11, events), c.Expected) << "script " << Quoted(c.Text);
    }
}

TEST(RenderScript, LineLengthLimitIsExactAndAMegabyteLineCostsNoMemory) {
    // A valid line padded by its comment to exactly the limit, with and without a '\r' after it.
    std::string longest = "1 key 5 #";
    longest.resize(MaxScriptLineLength, '=');
    std::vector<ScriptEvent> events;
    EXPECT_EQ(ParseScriptText(longest + "\n", 11, events), "");
    EXPECT_EQ(events.size(), 1u);
    // The '\r' is part of the line end and does not count towards the limit, so 4097 bytes before
    // the '\n' still pass here.
    EXPECT_EQ(ParseScriptText(longest + "\r\n2 key 6", 11, events), "");
    // Two and not three: ParseScriptText replaces what the vector held from the call before
    // instead of adding to it.
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(ParseScriptText("2 key 6\n" + longest + "=\n", 11, events), "line 2: longer than 4096 characters");
    EXPECT_EQ(ParseScriptText(longest + "=", 11, events), "line 1: longer than 4096 characters");

    ScriptParser parser;
    parser.LastFrame = 11;
    ScriptFeed(parser, "1 key 5\n");
    const std::string chunk(65536, 'a');
    // Sixteen chunks of 65536 bytes make 1048576 bytes without a line end. The parser may keep
    // hardly more than one full line of them; the extra byte in the check leaves room for a '\r'
    // whose '\n' has not come yet.
    for (int k = 0; k < 16; ++k) {
        ScriptFeed(parser, chunk);
        ASSERT_LE(parser.Pending.size(), MaxScriptLineLength + 1)
            << "after " << (k + 1) * chunk.size() << " bytes of one line";
    }
    // Known once the limit is passed: a source with no line end, such as /dev/zero, need not be read on.
    EXPECT_EQ(parser.Error, "line 2: longer than 4096 characters") << "before the line ended";
    // The first error stays. Neither the end of the long line nor the good line after it clears or
    // replaces the message.
    ScriptFeed(parser, "\n1 key 6\n");
    EXPECT_EQ(parser.Error, "line 2: longer than 4096 characters");
}

TEST(RenderScript, TooManyEventsStopAtTheLimit) {
    std::string text;
    for (std::size_t k = 0; k <= MaxScriptEvents; ++k) text += "1 key 5\n";
    std::vector<ScriptEvent> events;
    EXPECT_EQ(ParseScriptText(text, 11, events), "line 1000001: more than 1000000 events");
    // Eight is the length of "1 key 5\n", so this takes off exactly one line and leaves the
    // largest script that is accepted.
    text.resize(text.size() - 8);
    EXPECT_EQ(ParseScriptText(text, 11, events), "");
    EXPECT_EQ(events.size(), MaxScriptEvents);
}

TEST(RenderScript, BinaryGarbageGivesOnePrintableLineNamingALine) {
    // The fixed seed gives the same bytes in each run, so a failing trial can be repeated.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 20; ++trial) {
        std::string text(200000, '\0');
        for (char& byte : text) byte = static_cast<char>(random() & 0xFF);
        std::vector<ScriptEvent> events;
        std::string error = ParseScriptText(text, 11, events);
        ASSERT_TRUE(error.starts_with("line ")) << "trial " << trial << ": " << error;
        for (char c : error)
            ASSERT_TRUE(c >= 0x20 && c < 0x7F)
                << "trial " << trial << ": byte " << int(static_cast<unsigned char>(c)) << " in " << error;
        // Quoted shows at most 40 characters of a long word. Even if each became four, as in \xFF,
        // that is 160, which leaves ample room for the fixed words of the message.
        EXPECT_LT(error.size(), 300u) << "trial " << trial << ": " << error;
    }
}

}  // namespace
