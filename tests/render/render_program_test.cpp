// varnotel-render run as a program: its lit pixels, PNG and GIF against real decoders, what "the last
// frame" is under scripts, and the exit codes and messages for bad input and unwritable output.
#include "render_test_support.h"

#include "platform/platform.h"
#include "scene/scene_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

/// The program's drawing surface and its dots' colour.
constexpr int Width = SurfaceWidth;
constexpr int Height = SurfaceHeight;
constexpr std::uint32_t Grey = DotColour;

std::vector<std::pair<int, int>> ParseDots(const std::string& text) {
    std::vector<std::pair<int, int>> dots;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        // When a line is empty or holds just one number, the missing values stay at -1, which lies
        // outside the surface and fails the range check in the first-frame test. The pair is
        // stored in any case, so the dot at index k belongs to line k + 1.
        int x = -1, y = -1;
        fields >> x >> y;
        dots.push_back({x, y});
    }
    return dots;
}

// The --dots text of a run with `args` and, when not empty, a script of `script`; fails the test on any error.
std::string DotsOf(const ScratchFolder& folder, std::vector<std::string> args, const std::string& script = "") {
    // An empty script means that no --script is passed at all, not that an empty file is. The
    // script has the same name in each call and overwrites the one before, so runs that share a
    // folder must follow one another.
    if (!script.empty()) {
        std::string path = folder / "script.txt";
        WriteBytes(path, script);
        args.insert(args.end(), {"--script", path});
    }
    args.push_back("--dots");
    ToolRun run = RunRenderTool(args);
    // EXPECT lets the function go on and return what was printed, so the caller's comparison is
    // reported as well.
    EXPECT_EQ(run.Exit, 0) << ShowArgs(args) << "\nscript:\n" << script << "\nstderr: " << run.Err;
    EXPECT_EQ(run.Err, "") << ShowArgs(args);
    return run.Out;
}

// Where two --dots texts part: the line counts and the first line that differs.
std::string Difference(const std::string& a, const std::string& b) {
    std::vector<std::pair<int, int>> da = ParseDots(a), db = ParseDots(b);
    std::size_t k = 0;
    while (k < da.size() && k < db.size() && da[k] == db[k]) ++k;
    auto show = [](const std::vector<std::pair<int, int>>& dots, std::size_t at) {
        return at < dots.size() ? std::to_string(dots[at].first) + " " + std::to_string(dots[at].second)
                                : std::string("(end)");
    };
    return std::to_string(da.size()) + " dots against " + std::to_string(db.size()) + ", first difference at line " +
           std::to_string(k + 1) + ": " + show(da, k) + " against " + show(db, k);
}

TEST(RenderProgram, DotsOfTheFirstFrameAtTheDefaults) {
    std::vector<std::string> args{"--dots", "--frames", "1"};
    ToolRun run = RunRenderTool(args);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    std::vector<std::pair<int, int>> dots = ParseDots(run.Out);
    // The count pins the whole picture of frame 1 at the default points. A change that adds or
    // loses a single dot shows up here, even where the spot checks below do not look.
    EXPECT_EQ(dots.size(), 4142u);
    // Rows top to bottom, left to right within a row: strictly increasing (y, x), so no pixel twice.
    for (std::size_t k = 0; k < dots.size(); ++k) {
        auto [x, y] = dots[k];
        ASSERT_TRUE(x >= 0 && x < Width && y >= 0 && y < Height) << "line " << k + 1 << ": (" << x << ", " << y << ")";
        // The first dot has nothing before it to compare with. For the others the pairs are turned
        // round to (y, x): (5, 9) followed by (2, 10) is in order, because (9, 5) is less than
        // (10, 2) although x went back.
        if (k > 0) {
            ASSERT_LT(std::make_pair(dots[k - 1].second, dots[k - 1].first), std::make_pair(y, x))
                << "line " << k + 1 << ": (" << x << ", " << y << ") after (" << dots[k - 1].first << ", "
                << dots[k - 1].second << ")";
        }
    }
    // The direct path from the source at (1/3, 1/3) to the listener: its first three dots and its last.
    std::set<std::pair<int, int>> lit(dots.begin(), dots.end());
    // The dots keep to one slope: from the first to the third it is 13 right and 10 down, from the
    // first to the last 262 right and 197 down, both close to 4 to 3. The last one shows that the
    // path was drawn far along its length and not just near the source.
    for (std::pair<int, int> dot : {std::pair{267, 200}, std::pair{273, 205}, std::pair{280, 210}, std::pair{529, 397}})
        EXPECT_TRUE(lit.count(dot)) << "direct path dot (" << dot.first << ", " << dot.second << ") not lit";
}

TEST(RenderProgram, PngDecodesToTheDotsAndIsTheSameBytesEveryTime) {
    ScratchFolder folder;
    // The script moves the source in frame 1, the listener in frame 4 and lets go of the button in
    // frame 6. The seven-frame run therefore draws both points away from their defaults.
    WriteBytes(folder / "script.txt", "1 mouse 120 480 1\n4 mouse 610 90 2\n6 mouse 300 200 0\n");
    const std::vector<std::vector<std::string>> runs{
        {"--frames", "1"},
        {"--frames", "7", "--script", folder / "script.txt"},
    };
    for (const std::vector<std::string>& base : runs) {
        // The two runs differ in more than the file name: the first also writes the dots. Equal
        // PNG bytes at the end thus show as well that asking for --dots does not change the
        // picture file.
        std::vector<std::string> first = base, second = base;
        first.insert(first.end(), {"--png", folder / "first.png", "--dots"});
        second.insert(second.end(), {"--png", folder / "second.png"});
        ToolRun run = RunRenderTool(first);
        ASSERT_EQ(run.Exit, 0) << ShowArgs(first) << ": " << run.Err;
        ASSERT_EQ(RunRenderTool(second).Exit, 0) << ShowArgs(second);

        std::string error;
        Picture png = DecodePng(folder / "first.png", error);
        // Everything after this reads the decoded picture, so a failed decode stops the test here.
        // The size is settled next, because the loops use one index k for two pictures and work
        // out x and y from Width.
        ASSERT_EQ(error, "") << ShowArgs(first);
        ASSERT_EQ(png.Width, Width);
        ASSERT_EQ(png.Height, Height);
        for (std::size_t k = 0; k < png.Pixels.size(); ++k)
            ASSERT_TRUE(png.Pixels[k] == 0 || png.Pixels[k] == Grey)
                << ShowArgs(first) << ": pixel (" << k % Width << ", " << k / Width << ") is " << std::hex
                << png.Pixels[k];
        // Picture and dots come from the same run, so they must agree in each pixel, the dark ones
        // included: a lit pixel missing from the list is as much a failure as a listed one that is
        // dark.
        Picture fromDots = PictureFromDots(run.Out, Width, Height);
        for (std::size_t k = 0; k < png.Pixels.size(); ++k)
            ASSERT_EQ(png.Pixels[k], fromDots.Pixels[k])
                << ShowArgs(first) << ": PNG and --dots disagree at (" << k % Width << ", " << k / Width << ")";

        std::string firstBytes = ReadBytes(folder / "first.png");
        EXPECT_EQ(BytesDifference(firstBytes, ReadBytes(folder / "second.png")), "")
            << ShowArgs(base) << ": two runs, two different PNG files";
    }
}

TEST(RenderProgram, GifHoldsEveryFrameLoopsForeverAndClosesTheCycle) {
    ScratchFolder folder;
    // Twelve frames are one more than the cycle of eleven, which lets the test see the first frame
    // come round again.
    std::vector<std::string> args{"--gif", folder / "twelve.gif", "--frames", "12"};
    ASSERT_EQ(RunRenderTool(args).Exit, 0) << ShowArgs(args);
    std::string error;
    DecodedGif gif = DecodeGif(folder / "twelve.gif", error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(gif.Width, Width);
    EXPECT_EQ(gif.Height, Height);
    EXPECT_TRUE(gif.LoopsForever) << "no NETSCAPE2.0 loop-forever block";
    // The loops below index up to frame 12, so the count has to be certain first.
    ASSERT_EQ(gif.Frames.size(), 12u);
    for (int f = 1; f <= 12; ++f) {
        // --dots prints the last frame of its run, so a run of f frames gives the picture that the
        // GIF should hold at index f - 1. Each frame is checked against a run of its own.
        const std::string dots = DotsOf(folder, {"--frames", std::to_string(f)});
        EXPECT_EQ(PictureDifference(gif.Frames[static_cast<std::size_t>(f - 1)], PictureFromDots(dots, Width, Height)),
                  "")
            << "GIF frame " << f << " differs from the picture of --frames " << f << " --dots";
        // GIF delays are counted in hundredths of a second, and viewers commonly replace a delay
        // of 0 with a speed of their own, so the animation would not play at its intended pace.
        EXPECT_GT(gif.DelaysCs[static_cast<std::size_t>(f - 1)], 0) << "frame " << f;
    }
    // Eleven frames make one whole cycle: frame 12 repeats frame 1 and no two frames before it are alike.
    EXPECT_EQ(PictureDifference(gif.Frames[11], gif.Frames[0]), "")
        << "frame 12 is not frame 1: an 11-frame loop would jump";
    // These are 55 pairs. Frame 12 matching frame 1 would also hold if the cycle were shorter or
    // the picture stood still; that no two of the eleven are alike rules this out.
    for (std::size_t a = 0; a < 11; ++a)
        for (std::size_t b = a + 1; b < 11; ++b)
            EXPECT_FALSE(gif.Frames[a] == gif.Frames[b]) << "frames " << a + 1 << " and " << b + 1;

    std::vector<std::string> plain{"--gif", folder / "default.gif"};
    ASSERT_EQ(RunRenderTool(plain).Exit, 0);
    DecodedGif defaults = DecodeGif(folder / "default.gif", error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(defaults.Frames.size(), 11u) << "the default run is one cycle of 11 frames";
    // Frame 11 comes out the same whether or not another frame follows it, so the length of a run
    // does not affect the frames inside it.
    EXPECT_EQ(PictureDifference(defaults.Frames[10], gif.Frames[10]), "") << "frame 11 of the two runs";
}

// The options the manual describes under OPTIONS, as "--name": the first one on the line after each .TP.
std::vector<std::string> ManualOptions(std::string& version) {
    // If the manual cannot be opened, the loop does not run, the list comes back empty and version
    // is left as it was. The caller checks for both.
    std::ifstream manual(VARNOTEL_RENDER_MANUAL);
    std::vector<std::string> options;
    std::string line;
    bool inOptions = false, afterTp = false;
    while (std::getline(manual, line)) {
        // .TH NAME SECTION DATE "varnotel 1.0.0" ...
        if (line.starts_with(".TH ")) {
            std::size_t at = line.find("\"varnotel ");
            // The text searched for is 10 characters long with its opening quote, so the version
            // starts at at + 10 and runs to the closing quote. With the opening quote at 20 and
            // the closing one at 35, the length is 35 - 20 - 10 = 5, as in 1.0.0.
            if (at != std::string::npos) version = line.substr(at + 10, line.find('"', at + 1) - at - 10);
        }
        // Each section heading sets the flag anew, so the next .SH after OPTIONS ends the
        // collecting.
        if (line.starts_with(".SH")) inOptions = line == ".SH OPTIONS";
        if (!inOptions) continue;
        if (line == ".TP") {
            afterTp = true;
            continue;
        }
        if (!afterTp) continue;
        // Cleared before the line is examined, so just the one line after .TP can name an option.
        // Options mentioned in the description below it are not taken for new entries.
        afterTp = false;
        // The search is for two dashes as roff writes them. It passes over a short form that
        // stands first on the line, and a line without a long option is skipped.
        std::size_t at = line.find("\\-\\-");
        if (at == std::string::npos) continue;
        // The name is read up to the first character that is neither a letter, a digit nor \-.
        // From \-\-room\-width\fR this gives --room-width: each \- takes two characters and yields
        // one dash, and the \f of the font change ends the loop.
        std::string name;
        // In roff a minus is written \-.
        while (at < line.size()) {
            if (line.compare(at, 2, "\\-") == 0) {
                name += '-';
                at += 2;
            } else if (std::isalnum(static_cast<unsigned char>(line[at]))) {
                name += line[at++];
            } else {
                break;
            }
        }
        options.push_back(name);
    }
    return options;
}

TEST(RenderProgram, HelpHasALineForEachOptionOfTheManualAndVersionIsTheManuals) {
    std::string version;
    const std::vector<std::string> manual = ManualOptions(version);
    // Without a minimum the test could pass on nothing: an unreadable manual gives an empty list,
    // and the loop over it would check no option. ASSERT stops here with the path in the message.
    ASSERT_GE(manual.size(), 16u) << "the manual's OPTIONS were not found in " << VARNOTEL_RENDER_MANUAL;
    ToolRun help = RunRenderTool({"--help"});
    ASSERT_EQ(help.Exit, 0) << help.Err;
    EXPECT_EQ(help.Err, "");
    EXPECT_TRUE(help.Out.starts_with("usage: varnotel-render ")) << help.Out;
    // The option each line of the list describes: its first word, past a short form such as "-h, ".
    std::vector<std::string> listed;
    std::istringstream lines(help.Out);
    std::string line;
    while (std::getline(lines, line)) {
        // An entry starts with exactly two spaces and a dash. Usage text and further lines of a
        // description do not, so they are left out.
        if (!line.starts_with("  -")) continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        // In a line that starts "-h, --help" the first word is "-h,". Its comma tells that the
        // long form comes next, and that is the name the manual's list holds.
        if (word.ends_with(",")) words >> word;
        listed.push_back(word);
    }
    // Exactly one line is asked for, so an option listed twice fails as well as one left out. The
    // loop after this one checks the other direction, and together they make the two lists name
    // the same options.
    for (const std::string& option : manual)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), option), 1) << option << " in --help:\n" << help.Out;
    for (const std::string& option : listed)
        EXPECT_NE(std::find(manual.begin(), manual.end(), option), manual.end())
            << "--help lists " << option << ", which the manual does not describe";
    EXPECT_EQ(RunRenderTool({"-h"}).Out, help.Out);

    ToolRun shown = RunRenderTool({"--version"});
    EXPECT_EQ(shown.Exit, 0) << shown.Err;
    EXPECT_FALSE(version.empty()) << "no version in the manual's .TH line";
    EXPECT_EQ(shown.Out, "varnotel-render " + version + "\n") << "the manual says varnotel " << version;
}

TEST(RenderProgram, ScriptsOptionsAndEscDecideTheLastFrame) {
    struct Run {
        std::vector<std::string> Args;
        std::string Script;
    };
    struct Case {
        const char* Name;
        // SameAs alone would not be enough: if the program ignored the event, both runs could draw
        // the default picture and agree. Unlike is the picture to expect if the rule in Name did
        // not hold, so the run must differ from it.
        Run Given, SameAs, Unlike;  // Given draws what SameAs draws, and Unlike draws something else
    };
    // Cases without --frames use the default of 11 frames, and Esc is key 27. With keys 65, 66 and
    // 27 all scheduled for frame 1, frame 1 reads 65, frame 2 reads 66 and frame 3 reads 27, so
    // the run ends like --frames 3. In the case with key 0, frame 2 reads the 0 and at once wants
    // a second byte, which brings the 27 of frame 9 forward, so the run ends with frame 2.
    const Case cases[] = {
        // A held button keeps its point in every later frame, so only the frame the event arrives in
        // and the one before it tell which frame it was scheduled for.
        {"--source is a left-button event before frame 1",
         {{"--frames", "1", "--source", "100,150"}, ""},
         {{"--frames", "1"}, "1 mouse 100 150 1\n"},
         {{"--frames", "1"}, ""}},
        {"--listener is a right-button event before frame 2",
         {{"--frames", "2", "--listener", "700,500"}, ""},
         {{"--frames", "2"}, "2 mouse 700 500 2\n"},
         {{"--frames", "2"}, ""}},
        {"--listener is not seen in frame 1",
         {{"--frames", "1", "--listener", "700,500"}, ""},
         {{"--frames", "1"}, ""},
         {{"--frames", "1"}, "1 mouse 700 500 2\n"}},
        {"the command line comes after the script's events of the same frame",
         {{"--frames", "3", "--source", "100,150"}, "1 mouse 400 300 1\n"},
         {{"--frames", "3", "--source", "100,150"}, ""},
         {{"--frames", "3"}, "1 mouse 400 300 1\n"}},
        {"Esc ends the run in the frame that reads it", {{}, "3 key 27\n"}, {{"--frames", "3"}, ""}, {{}, ""}},
        {"one key a frame: Esc typed third in frame 1 is read in frame 3",
         {{}, "1 key 65\n1 key 66\n1 key 27\n"},
         {{"--frames", "3"}, ""},
         {{"--frames", "1"}, ""}},
        {"a 0 waits for the next byte, even one scripted for a later frame",
         {{}, "2 key 0\n9 key 27\n"},
         {{"--frames", "2"}, ""},
         {{"--frames", "9"}, ""}},
        {"comments, blank lines, tabs and CRLF change nothing",
         {{"--frames", "2"}, "# drag\r\n\r\n 1\tmouse 100 150 1 # left\r\n"},
         {{"--frames", "2"}, "1 mouse 100 150 1\n"},
         {{"--frames", "2"}, ""}},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::string given = DotsOf(folder, c.Given.Args, c.Given.Script);
        std::string same = DotsOf(folder, c.SameAs.Args, c.SameAs.Script);
        std::string unlike = DotsOf(folder, c.Unlike.Args, c.Unlike.Script);
        // Two runs that printed nothing would compare as equal, so the dots must be there before
        // the comparison means anything.
        EXPECT_FALSE(given.empty()) << c.Name;
        // Comparing inside EXPECT_TRUE keeps thousands of dot lines out of the report; Difference
        // names the first line where the texts part instead.
        EXPECT_TRUE(given == same) << c.Name << ": " << ShowArgs(c.Given.Args) << " with script\n"
                                   << c.Given.Script << "does not draw what " << ShowArgs(c.SameAs.Args)
                                   << " with script\n"
                                   << c.SameAs.Script << "draws: " << Difference(given, same);
        EXPECT_TRUE(given != unlike) << c.Name << ": " << ShowArgs(c.Given.Args) << " draws the same as "
                                     << ShowArgs(c.Unlike.Args) << " with script\n"
                                     << c.Unlike.Script;
    }
}

// Every failure: the exit code, one line on standard error, nothing on standard output, and the
// folder as it was: an existing output untouched, no new or temporary file.
struct RenderFailures : testing::Test {
    ScratchFolder Folder;
    void SetUp() override {
        // googletest builds a new fixture for each test, so each starts with its own folder
        // holding just these two entries. "old" is no valid PNG, so anything the program writes
        // into keep.png can be told from it.
        WriteBytes(Folder / "keep.png", "old");
        std::filesystem::create_directory(Folder.Path / "folder");
    }
    void ExpectFailure(const std::string& name, const std::vector<std::string>& args, int exitCode,
                       const std::string& expected, const std::string& stdoutPath = "", const ChildSetup& setup = {}) {
        ToolRun run = RunRenderTool(args, stdoutPath, setup);
        EXPECT_EQ(run.Exit, exitCode) << name << ": " << ShowArgs(args) << "\nstderr: " << run.Err;
        EXPECT_TRUE(run.Err.starts_with("varnotel-render: ") && run.Err.find(expected) != std::string::npos)
            << name << ": " << ShowArgs(args) << "\n expected a line with: " << expected << "\n   actual: " << run.Err;
        // One line end in the whole text, and the text ending in one, together mean exactly one
        // complete line.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << name << ": " << run.Err;
        EXPECT_TRUE(run.Err.ends_with("\n")) << name << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << name;
        std::vector<std::string> names = Folder.Names();
        // The script is the test's own input and is there for some cases only, so it is taken out
        // before the names are compared. Erasing a name that is not in the list does nothing.
        std::erase(names, "script.txt");
        EXPECT_EQ(names, (std::vector<std::string>{"folder", "keep.png"})) << name << ": " << ShowArgs(args);
        EXPECT_EQ(ReadBytes(Folder / "keep.png"), "old") << name;
        // A file left inside the subfolder would not show in the list of names above.
        EXPECT_TRUE(std::filesystem::is_empty(Folder.Path / "folder")) << name;
    }
};

TEST_F(RenderFailures, BadInputExitsWithTwo) {
    std::mt19937 random(7);
    std::string garbage(100000, '\0');
    for (char& byte : garbage) byte = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* Name;
        std::vector<std::string> Args;  // the outputs and the script are added
        std::string Script;             // none when empty
        std::string Expected;
    };
    // The loop adds --png, --gif and --dots to each row, and two rows depend on it: --lattice
    // without a name meets the added --png, and --table clashes with the added --dots.
    // 18446744073709551617 is 2^64 + 1, which cut to 64 bits would be 1, a valid frame count, so
    // the parser must notice the overflow itself.
    const Case cases[] = {
        {"unknown option", {"--hepl"}, "", "unknown option \"--hepl\""},
        {"the source in column 0, where a click resets both points",
         {"--frames", "3", "--source", "0,300", "--listener", "500,500"},
         "",
         "--source 0,300: column 0 resets both points to their defaults; give an X of 1 or more"},
        {"no frames", {"--frames", "0"}, "", "--frames expects a whole number from 1 to 100000, found \"0\""},
        {"frames past 2^64", {"--frames", "18446744073709551617"}, "", "found \"18446744073709551617\""},
        {"point out of range", {"--listener", "65536,0"}, "", "--listener expects X,Y"},
        {"missing script", {"--script", Folder / "none.txt"}, "", "cannot read the script"},
        {"script is a folder", {"--script", Folder / "folder"}, "", "Is a directory"},
        {"frame 0", {}, "# start\n0 mouse 1 1 1\n", "line 2: frame \"0\" is out of range"},
        {"frame past the last",
         {"--frames", "5"},
         "6 key 1\n",
         "line 1: frame \"6\" is out of range: frames count from 1 to the last frame, 5"},
        {"frame past 2^63",
         {},
         "9223372036854775808 key 27\n",
         "line 1: frame \"9223372036854775808\" is out of range"},
        {"key past a byte",
         {},
         "1 key 1\n2 key 256\n",
         "line 2: expected the key code K, a whole number from 0 to 255"},
        {"missing button", {}, "1 mouse 5 5\n", "line 1: expected the button code B"},
        {"megabyte line", {}, "1 key 5\n" + std::string(1 << 20, '7') + "\n", "line 2: longer than 4096 characters"},
        {"binary garbage", {}, garbage, "line "},
        {"--format without --table",
         {"--format", "csv"},
         "",
         "--format chooses the form of --table, which is not given"},
        {"unknown table format", {"--table", "--format", "xml"}, "", "--format expects text or csv, found \"xml\""},
        {"--table and --dots share standard output",
         {"--table"},
         "",
         "--table and --dots both write to standard output"},
        {"--lattice without a file name", {"--lattice"}, "", "--lattice expects a file name, found \"--png\""},
        {"a room of no width",
         {"--wav", Folder / "new.wav", "--room-width", "0"},
         "",
         "--room-width expects the room's width in metres, a number above 0 and at most 1000, found \"0\""},
        {"a room of negative width", {"--impulse", Folder / "new.wav", "--room-width", "-5"}, "", "found \"-5\""},
        {"a room NaN wide", {"--impulse", Folder / "new.wav", "--room-width", "nan"}, "", "found \"nan\""},
        {"walls that send back more than they receive",
         {"--wav", Folder / "new.wav", "--reflection", "1.5"},
         "",
         "--reflection expects the share of the sound a wall sends back, a number above 0 and at most 1, found "
         "\"1.5\""},
        {"walls that send back nothing", {"--wav", Folder / "new.wav", "--reflection", "0"}, "", "found \"0\""},
        {"echoes too late for a sound file, known only once the frames have run",
         {"--frames", "2", "--wav", Folder / "new.wav", "--impulse", Folder / "new-impulse.wav", "--listener",
          "65535,65535", "--room-width", "1000"},
         "",
         "s a sound file may last: give a smaller --room-width or a listener nearer the room"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        if (!c.Script.empty()) {
            WriteBytes(Folder / "script.txt", c.Script);
            args.insert(args.end(), {"--script", Folder / "script.txt"});
        }
        // --png names a file that already exists, so a run that opened its outputs before checking
        // its input would damage keep.png and be caught by ExpectFailure.
        args.insert(args.end(), {"--png", Folder / "keep.png", "--gif", Folder / "new.gif", "--dots"});
        ExpectFailure(c.Name, args, 2, c.Expected);
    }
    // Kept out of the table because the loop would add outputs to it, and then there would be
    // something to write.
    ExpectFailure("nothing to write", {"--frames", "3"}, 2, "nothing to write");
}

TEST_F(RenderFailures, ASoundTooLongIsRefusedOnceNoEventCanMovePointsAgain) {
    // Each of these runs would take many minutes to the end; a refusal after it is caught by the
    // processor-time limit, far above what the refusal needs.
    ChildSetup limited;
    limited.CpuSeconds = 60;
    struct Case {
        const char* Name;
        std::vector<std::string> Args;  // besides the outputs
        std::string Script;
    };
    // What matters is the last event that can move a point. Without a script that is the
    // --listener event before frame 2. In the second case it is the mouse event of frame 40, since
    // key 65 in frame 700 moves nothing. From there on the length of the sound is settled, and the
    // refusal need not wait for frame 100000.
    const Case cases[] = {
        {"no script: the points are where the options put them from frame 2",
         {"--frames", "100000", "--listener", "65535,65535", "--room-width", "90"},
         ""},
        {"a script moving the listener out in frame 40, nothing after it",
         {"--frames", "100000", "--room-width", "90"},
         "2 mouse 300 300 1\n40 mouse 65535 65535 2\n700 key 65\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        if (!c.Script.empty()) {
            WriteBytes(Folder / "script.txt", c.Script);
            args.insert(args.end(), {"--script", Folder / "script.txt"});
        }
        args.insert(args.end(), {"--wav", Folder / "new.wav", "--gif", Folder / "new.gif"});
        ExpectFailure(c.Name, args, 2, "s a sound file may last", "", limited);
    }
    // Only the last frame's sound counts, whatever the frames before it would have made.
    const std::pair<const char*, const char*> fine[] = {
        {"far out and back again", "3 mouse 65535 65535 2\n9 mouse 700 500 2\n"},
        // Frame 2 has the listener far out, but its left click in column 0 puts it back in frame 3.
        {"a reset click after the listener went far out", "1 mouse 65535 65535 2\n2 mouse 0 300 1\n"},
    };
    // These runs succeed and leave a sound file behind, so they get a folder of their own and the
    // fixture's stays as ExpectFailure wants it.
    ScratchFolder folder;
    for (auto [name, script] : fine) {
        WriteBytes(folder / "script.txt", script);
        std::vector<std::string> args{
            "--frames", "10", "--room-width", "90", "--script", folder / "script.txt", "--wav", folder / "fine.wav"};
        ToolRun run = RunRenderTool(args, "", limited);
        // Both scripts put the listener at 65535,65535 for a while, the position refused above
        // with the same room width. Success means that a far position is not held against a run
        // while a later event can still bring the listener back.
        EXPECT_EQ(run.Exit, 0) << name << ": " << ShowArgs(args) << "\nstderr: " << run.Err;
    }
}

// Exit code 1 stands for output that cannot be written, against 2 for bad input in the tests
// above.
TEST_F(RenderFailures, UnwritableOutputExitsWithOne) {
    ExpectFailure("PNG in a missing folder", {"--png", Folder / "no/such/out.png"}, 1, "No such file or directory");
    // The PNG on this command line could be written without trouble, yet ExpectFailure wants
    // keep.png still to hold "old". One output that fails must keep the others from replacing
    // their files.
    ExpectFailure("GIF over a folder", {"--gif", Folder / "folder", "--png", Folder / "keep.png"}, 1,
                  "cannot write \"" + (Folder / "folder") + "\": Is a directory");
    // On Linux each write to /dev/full fails as if the disk were full. Output is often buffered,
    // so the failure may show only when the buffer is flushed, and the program has to check that
    // before it reports success.
    ExpectFailure("dots to a full device", {"--dots", "--frames", "1"}, 1, "cannot write the dots", "/dev/full");
    ExpectFailure("lattice in a missing folder",
                  {"--lattice", Folder / "no/such/lattice.png", "--png", Folder / "keep.png"}, 1,
                  "No such file or directory");
    ExpectFailure("lattice over a folder", {"--lattice", Folder / "folder"}, 1, "Is a directory");
    ExpectFailure("table to a full device", {"--table", "--frames", "1"}, 1, "cannot write the table", "/dev/full");
    ExpectFailure("impulse response in a missing folder", {"--impulse", Folder / "no/such/impulse.wav"}, 1,
                  "No such file or directory");
    ExpectFailure("clap over a folder", {"--wav", Folder / "folder", "--png", Folder / "keep.png"}, 1,
                  "Is a directory");
}

// A link is written through and stays a link; a pipe or a device is never renamed over.
TEST(RenderOutputs, LinksAreFollowedAndWhatIsNotAPlainFileIsLeftAlone) {
    ScratchFolder folder;
    WriteBytes(folder / "real.png", "old");
    // The target of a link is looked up from the folder the link is in, so the bare name works
    // whatever the current directory is.
    std::filesystem::create_symlink("real.png", folder.Path / "link.png");
    std::vector<std::string> args{"--frames", "1", "--png", folder / "link.png"};
    ToolRun run = RunRenderTool(args);
    ASSERT_EQ(run.Exit, 0) << ShowArgs(args) << "\nstderr: " << run.Err;
    // Writing a new file and renaming it to the name given would put a plain file in place of the
    // link and leave real.png old. The program has to find the link's target first.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path / "link.png")) << "the link was replaced by a file";
    std::string error;
    Picture picture = DecodePng(folder / "real.png", error);
    EXPECT_EQ(error, "") << "the file the link names did not get the picture";
    EXPECT_EQ(picture, PictureFromDots(DotsOf(folder, {"--frames", "1"}), Width, Height));
    // DotsOf was called without a script and so added no file. Just the link and its target may be
    // there, which also rules out a leftover temporary file.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.png", "real.png"}));

    // Nothing reads from this pipe, and an ordinary open for writing waits until someone does. A
    // program that did not look at the kind of file first could hang here instead of failing.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> refused = {
        {"--png", folder / "pipe"}, {"--gif", folder / "pipe"}, {"--lattice", folder / "pipe"}};
    for (const std::vector<std::string>& outputs : refused) {
        args = {"--frames", "1"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        run = RunRenderTool(args);
        EXPECT_EQ(run.Exit, 1) << ShowArgs(args);
        EXPECT_NE(run.Err.find("not a plain file"), std::string::npos) << ShowArgs(args) << "\nstderr: " << run.Err;
        EXPECT_TRUE(std::filesystem::is_fifo(folder.Path / "pipe")) << ShowArgs(args) << ": the pipe was replaced";
        // The names are checked after each run, so a temporary file left beside the pipe is blamed
        // on the option that made it.
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.png", "pipe", "real.png"})) << ShowArgs(args);
    }
}

TEST_F(RenderFailures, StoppedRunLeavesNoPartOfTheGif) {
    // Long enough to be caught while the GIF is still being written.
    std::vector<std::string> args{"--frames", "100000", "--gif", Folder / "long.gif"};
    // The program is started without waiting for it, so the test can watch the folder while it
    // works. The wait further down collects it.
    int pid = StartRenderTool(args);
    bool writing = false;
    // At most 1000 rounds with a pause of 10 ms, so about 10 s, and the loop ends as soon as the
    // file is seen.
    for (int wait = 0; wait < 1000 && !writing; ++wait) {
        // The dot at the end of "long.gif." matters: it matches a temporary name built from the
        // output's name, but not the finished long.gif.
        for (const std::string& name : Folder.Names()) writing = writing || name.starts_with("long.gif.");
        if (!writing) usleep(10000);
    }
    // Sent even if no temporary file was seen, because otherwise the wait below would last until
    // all 100000 frames were done.
    kill(pid, SIGTERM);
    // A negative result stands for the signal that ended the process. The program must therefore
    // still die of SIGTERM after tidying up, and not turn it into an ordinary exit code.
    EXPECT_EQ(WaitForRenderTool(pid), -SIGTERM) << ShowArgs(args);
    EXPECT_TRUE(writing) << ShowArgs(args) << ": no temporary file seen within 10 s";
    // Looked at after the wait, when the process is gone and can no longer add or remove files. By
    // default SIGTERM ends a process on the spot and its temporary file would stay, so an
    // unchanged folder shows that the program cleaned up.
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"folder", "keep.png"}))
        << ShowArgs(args) << " stopped by SIGTERM";
}

}  // namespace
