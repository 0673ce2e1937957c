// varnotel-render --table and --lattice run as a program, checked against the path walk run here in
// the test through its segment observer, and against the image arithmetic.
#include "render/lattice_picture.h"
#include "render/render_script.h"
#include "render_test_support.h"

#include "app/frame_loop.h"
#include "default_ranking.h"
#include "geometry/mirror_images.h"
#include "geometry/path_drawing.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

/// The program's largest pixel column and row: one room unit.
constexpr double PixelsX = SurfaceWidth - 1;
// One less than the size, because rows count from 0: room coordinate 1.0 is the last row itself,
// not the one past it.
constexpr double PixelsY = SurfaceHeight - 1;

// One straight piece of a path, in pixels. Where another piece follows, its end (X1, Y1) is a
// reflection point.
struct Segment {
    double X0, Y0, X1, Y1;
};

// The last frame of a run, as the core leaves it, with every ranked path walked once more here.
struct WalkedFrame {
    // The arrays are indexed by rank minus one, the same k throughout, so Segments[k] is the walk
    // of image (I[k], J[k]). The values are copied out of the global Scene, so a later run cannot
    // change them.
    std::int64_t Frame = 0;
    double SourceX = 0, SourceY = 0, ListenerX = 0, ListenerY = 0;
    std::int32_t I[ImageTableSize] = {}, J[ImageTableSize] = {}, Weight[ImageTableSize] = {};
    std::vector<Segment> Segments[ImageTableSize];
};

// The context is the vector of the image being walked. Segments are appended in the order they are
// reported, and the tests read their meeting points in that order as the reflections.
void CollectSegment(std::int32_t, double x0, double y0, double x1, double y1, double, void* context) {
    static_cast<std::vector<Segment>*>(context)->push_back({x0, y0, x1, y1});
}

// Runs the frame loop in this process over the headless backend with the script's events, then
// walks the path of every ranked entry with DrawImagePath, told its segments by the observer.
WalkedFrame WalkInProcess(std::int64_t frames, const std::string& script) {
    std::vector<ScriptEvent> events;
    std::string error = ParseScriptText(script, frames, events);
    // A failed parse is recorded but does not stop the function: it returns a value, and gtest's
    // ASSERT macros work only in functions returning void.
    EXPECT_EQ(error, "") << script;
    // The headless backend is shared by every run in this process, so it is reset first, and the
    // events and the last frame are set before the loop starts.
    HeadlessReset();
    for (const ScriptEvent& e : events) {
        if (e.IsKey)
            HeadlessScheduleKey(e.Frame, e.Key);
        else
            HeadlessScheduleMouse(e.Frame, e.X, e.Y, e.Buttons);
    }
    HeadlessEndAfterFrame(frames);
    BeginRun();
    RunFrameLoop();
    WalkedFrame walked;
    // Read back rather than taken from the argument, because the run can end early: the script
    // with Esc in frame 3 asks for 9 frames. Arrival frames are counted from this one.
    walked.Frame = HeadlessFrame();
    walked.SourceX = Scene.SourceX;
    walked.SourceY = Scene.SourceY;
    walked.ListenerX = Scene.ListenerX;
    walked.ListenerY = Scene.ListenerY;
    for (int k = 0; k < ImageTableSize; ++k) {
        walked.I[k] = Scene.ImageI[k];
        walked.J[k] = Scene.ImageJ[k];
        walked.Weight[k] = Scene.Weight[k];
        // The observer is pointed at a fresh vector for each image, so the segments of different
        // paths do not mix. The walks use the scene the loop left, so they come before EndRun.
        ObservePathSegments(&CollectSegment, &walked.Segments[k]);
        DrawImagePath(walked.I[k], walked.J[k]);
    }
    // The observer still holds a pointer into walked. Leaving it set would let later drawing
    // append to this result, or write through a dangling pointer once it is gone.
    ObservePathSegments(nullptr, nullptr);
    EndRun();
    return walked;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    // getline yields no field after a final separator, so "a,b," would give two fields instead of
    // three. CSV rows of short paths end in empty columns, and their field count must still equal
    // the header's. An empty line gives no fields.
    if (!line.empty() && line.back() == separator) fields.push_back("");
    return fields;
}

// Lines of a text whose every line ends with a newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = Split(text, '\n');
    // The final newline makes Split add one empty field, which is dropped. Only one goes, so a
    // blank line at the end of the text still counts: "a\n\n" gives "a" and "".
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The whole text must be a number. "12x" records a failure and still returns 12, and an empty text
// records one and returns 0, so the calling test goes on.
double Number(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: \"" << text << "\"";
    return value;
}

// Half a unit in the last decimal printed, or a relative bound for exponent notation.
double PrintedTolerance(const std::string& text, double value) {
    // "332.87" has two decimals, so its bound is 0.005 plus a sliver for floating-point error.
    // Exponent notation is handled first, because the characters of the exponent would otherwise
    // count as decimals; 5e-6 is half a unit in the sixth significant digit of 1.00000e5.
    std::size_t point = text.find('.');
    std::size_t exponent = text.find_first_of("eE");
    if (exponent != std::string::npos) return 5e-6 * std::fabs(value);
    int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    return 0.5 * std::pow(10.0, -decimals) + 1e-12 * std::fabs(value);
}

// One row of the text table: its first eleven fields with the column where each ends, and its points.
struct TextRow {
    // Ends holds the index just past each field. Equal Ends in two rows mean the columns are
    // aligned on the right, however wide the numbers are.
    std::vector<std::string> Fields;
    std::vector<std::size_t> Ends;
    std::vector<std::pair<std::string, std::string>> Points;
};

TextRow ParseTextRow(const std::string& line) {
    TextRow row;
    std::size_t k = 0;
    while (row.Fields.size() < 11 && k < line.size()) {
        while (k < line.size() && line[k] == ' ') ++k;
        // A field runs to the next space or to the end of the line. k then stands at that end, so
        // after the eleventh field the rest of the line is left for the points.
        std::size_t end = line.find(' ', k);
        if (end == std::string::npos) end = line.size();
        row.Fields.push_back(line.substr(k, end - k));
        row.Ends.push_back(end);
        k = end;
    }
    // The rest holds points as "(x, y)"; neither coordinate holds a comma or a parenthesis. Read by
    // hand: GCC's <regex> under the sanitizers fills the build log with false maybe-uninitialized alarms.
    std::string rest = k < line.size() ? line.substr(k) : "";
    for (std::size_t open = rest.find('('); open != std::string::npos; open = rest.find('(', open + 1)) {
        std::size_t comma = rest.find(", ", open);
        std::size_t close = rest.find(')', open);
        // A malformed group is skipped, not reported here. It shows up in the caller as a point
        // count that differs from the reflection count.
        if (comma == std::string::npos || close == std::string::npos || comma > close) continue;
        std::string x = rest.substr(open + 1, comma - open - 1);
        std::string y = rest.substr(comma + 2, close - comma - 2);
        // Rejects a pair that swallowed another parenthesis: in "(1, (2, 3)" the first try reads y
        // as "(2, 3" and is dropped, and the search goes on to find (2, 3).
        if (x.empty() || y.empty() || x.find_first_of(",()") != std::string::npos ||
            y.find_first_of(",()") != std::string::npos)
            continue;
        row.Points.push_back({x, y});
        // The next search starts after this point's closing parenthesis.
        open = close;
    }
    return row;
}

std::string RunTable(const ScratchFolder& folder, std::int64_t frames, const std::string& script,
                     const std::string& format, std::vector<std::string> extra = {}) {
    // Each call overwrites the same script file, so runs sharing a folder must follow one another.
    WriteBytes(folder / "script.txt", script);
    std::vector<std::string> args{"--frames", std::to_string(frames), "--script", folder / "script.txt", "--table"};
    // An empty format leaves the option out altogether, which is how the default format gets
    // tested.
    if (!format.empty()) args.insert(args.end(), {"--format", format});
    args.insert(args.end(), extra.begin(), extra.end());
    ToolRun run = RunRenderTool(args);
    EXPECT_EQ(run.Exit, 0) << ShowArgs(args) << "\nscript:\n" << script << "stderr: " << run.Err;
    EXPECT_EQ(run.Err, "") << ShowArgs(args);
    return run.Out;
}

// InRoom guards the checks that compare a path with the straight line from its image. With the
// listener outside the picture those are skipped, while the checks against the walked segments
// still run.
struct Scenario {
    const char* Name;
    std::int64_t Frames;
    std::string Script;
    bool InRoom;  // listener inside the picture: every path is the unfolded line folded, of the same length
};

// The lattice test takes the first two entries by index, so new scenarios belong after them.
const Scenario Scenarios[] = {
    {"default positions", 11, "", true},
    {"source low left, listener high right", 7, "1 mouse 120 480 1\n2 mouse 610 90 2\n", true},
    {"source on the right wall: zero-length first segments", 4, "1 mouse 799 300 1\n2 mouse 200 450 2\n", true},
    {"listener in the corner (0, 0)", 3, "1 mouse 400 250 1\n2 mouse 0 0 2\n", true},
    {"listener off the picture: many crossings", 2, "2 mouse 2500 1900 2\n", false},
    {"Esc in frame 3 ends the run there", 9, "1 mouse 50 60 1\n3 mouse 700 100 2\n3 key 27\n", true},
};

TEST(RenderTable, CsvRowsAreTheRankedPathsAsTheWalkDrawsThem) {
    ScratchFolder folder;
    for (const Scenario& s : Scenarios) {
        const std::string csv = RunTable(folder, s.Frames, s.Script, "csv");
        // The same script runs twice, once in the program and once in this process, so the rows
        // are compared with an independent walk of the same last frame.
        const WalkedFrame walked = WalkInProcess(s.Frames, s.Script);
        std::vector<std::string> lines = Lines(csv);
        ASSERT_EQ(lines.size(), 26u) << s.Name << ": a header and 25 rows expected\n" << csv;
        std::vector<std::string> header = Split(lines[0], ',');
        ASSERT_GE(header.size(), 12u) << s.Name << ": " << lines[0];
        EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 12),
                  (std::vector<std::string>{"rank", "i", "j", "order", "weight", "image_x", "image_y", "length_px",
                                            "travel_frames", "arrival_frame", "delay_ms", "reflections"}))
            << s.Name;
        std::size_t mostReflections = 0;
        for (int k = 0; k < ImageTableSize; ++k) {
            std::vector<std::string> f = Split(lines[static_cast<std::size_t>(k) + 1], ',');
            ASSERT_EQ(f.size(), header.size())
                << s.Name << ", row " << k + 1 << ": " << lines[static_cast<std::size_t>(k) + 1];
            const std::int32_t i = walked.I[k], j = walked.J[k];
            const std::string where = std::string(s.Name) + ", rank " + std::to_string(k + 1) + ", image (" +
                                      std::to_string(i) + ", " + std::to_string(j) + ")";
            EXPECT_EQ(f[0], std::to_string(k + 1)) << where;
            EXPECT_EQ(f[1], std::to_string(i)) << where;
            EXPECT_EQ(f[2], std::to_string(j)) << where;
            EXPECT_EQ(f[3], std::to_string(std::abs(i) + std::abs(j))) << where;
            EXPECT_EQ(f[4], std::to_string(walked.Weight[k])) << where;
            // Compared exactly, not within a tolerance, so the CSV must print enough digits for a
            // double to read back unchanged.
            EXPECT_EQ(Number(f[5]), ImageCoordinate(i, walked.SourceX)) << where << ": image x";
            EXPECT_EQ(Number(f[6]), ImageCoordinate(j, walked.SourceY)) << where << ": image y";

            const std::vector<Segment>& segments = walked.Segments[k];
            ASSERT_FALSE(segments.empty()) << where;
            double drawn = 0.0;
            for (const Segment& g : segments) drawn += std::hypot(g.X1 - g.X0, g.Y1 - g.Y0);
            const double length = Number(f[7]);
            // The bound grows with the length because a path of many segments adds up rounding
            // errors, and max(1.0, ...) keeps it from vanishing for a path of length near 0.
            EXPECT_NEAR(length, drawn, 1e-9 * std::max(1.0, drawn)) << where << ": length against the drawn segments";
            if (s.InRoom) {
                // Folding keeps lengths: the route is as long as the straight line from the image.
                double unfolded = std::hypot((ImageCoordinate(i, walked.SourceX) - walked.ListenerX) * PixelsX,
                                             (ImageCoordinate(j, walked.SourceY) - walked.ListenerY) * PixelsY);
                EXPECT_NEAR(length, unfolded, 1e-6) << where << ": length against the unfolded line";
            }
            const double travel = Number(f[8]);
            // A path advances 0.8 pixels a frame, so 332.87 pixels take about 416.09 frames.
            EXPECT_NEAR(travel, length / 0.8, 1e-9 * std::max(1.0, travel)) << where;
            const double frames = Number(f[9]) - static_cast<double>(walked.Frame);
            // The arrival is the first whole frame by which the length is covered. For 332.87
            // pixels that is 417 frames: 417 * 0.8 = 333.6 reaches it and 416 * 0.8 = 332.8 does
            // not. A path of length 0 arrives after 0 frames.
            EXPECT_TRUE(frames * 0.8 >= length && (frames - 1) * 0.8 < length)
                << where << ": arrival frame " << f[9] << " after frame " << walked.Frame << " for " << length << " px";

            // Reflections lie where two segments meet, so there is one fewer than there are
            // segments; the last segment's end is the end of the path. A path of one segment has
            // none.
            const std::size_t reflections = segments.size() - 1;
            EXPECT_EQ(f[11], std::to_string(reflections)) << where;
            mostReflections = std::max(mostReflections, reflections);
            for (std::size_t r = 0; r < reflections; ++r) {
                // The points follow the twelve fixed columns as x, y pairs: the second reflection,
                // r = 1, is in columns 14 and 15, counted from 0.
                EXPECT_EQ(Number(f[12 + 2 * r]), segments[r].X1) << where << ": reflection " << r + 1 << " x";
                EXPECT_EQ(Number(f[13 + 2 * r]), segments[r].Y1) << where << ": reflection " << r + 1 << " y";
            }
            for (std::size_t c = 12 + 2 * reflections; c < f.size(); ++c)
                EXPECT_EQ(f[c], "") << where << ": column " << header[c] << " past the path's reflections";
        }
        // The row with the most reflections sets the width of the table, so there may be neither a
        // missing pair of columns nor a spare one that is empty in every row.
        EXPECT_EQ(header.size(), 12 + 2 * mostReflections) << s.Name << ": reflection columns for the longest path";
    }
}

TEST(RenderTable, TextHoldsTheCsvNumbersInAlignedColumns) {
    ScratchFolder folder;
    for (const Scenario& s : Scenarios) {
        std::vector<std::string> text = Lines(RunTable(folder, s.Frames, s.Script, ""));
        std::vector<std::string> csv = Lines(RunTable(folder, s.Frames, s.Script, "csv"));
        ASSERT_EQ(text.size(), 26u) << s.Name;
        ASSERT_EQ(csv.size(), 26u) << s.Name;
        // Asking for text by name must give the same lines as leaving the format out.
        EXPECT_EQ(Lines(RunTable(folder, s.Frames, s.Script, "text")), text)
            << s.Name << ": --format text is the default";
        EXPECT_TRUE(text[0].starts_with("rank")) << s.Name << ": " << text[0];
        const TextRow first = ParseTextRow(text[1]);
        for (std::size_t k = 1; k < text.size(); ++k) {
            const std::string where = std::string(s.Name) + ", row " + std::to_string(k) + ": " + text[k];
            TextRow row = ParseTextRow(text[k]);
            std::vector<std::string> f = Split(csv[k], ',');
            ASSERT_EQ(row.Fields.size(), 11u) << where;
            // Every row is held to the first data row. The header is not part of this comparison.
            EXPECT_EQ(row.Ends, first.Ends) << where << ": columns out of line with row 1";
            for (std::size_t c = 0; c < 11; ++c) {
                double shown = Number(row.Fields[c]), exact = Number(f[c]);
                // The tolerance comes from the text as printed, so a column may be rounded to its
                // own last decimal but no further.
                EXPECT_NEAR(shown, exact, PrintedTolerance(row.Fields[c], shown)) << where << ": column " << c + 1;
                // Six significant digits at least, unless the value is zero.
                std::string digits;
                for (char ch : row.Fields[c].substr(0, row.Fields[c].find_first_of("eE")))
                    if (ch >= '0' && ch <= '9') digits += ch;
                // Leading zeros are not significant: "0.0332870" leaves 332870, six digits. For a
                // text of zeros alone nothing is found, and the erase empties the string.
                digits.erase(0, digits.find_first_not_of('0'));
                // Only the measured columns are held to six digits: image x and y, length, travel
                // frames and delay. The whole-number columns may be short, and a zero has no
                // significant digits to count.
                if (exact != 0.0 && ((c >= 5 && c <= 8) || c == 10)) {
                    EXPECT_GE(digits.size(), 6u) << where << ": column " << c + 1;
                }
            }
            ASSERT_EQ(row.Points.size(), static_cast<std::size_t>(std::stoi(f[11]))) << where;
            for (std::size_t r = 0; r < row.Points.size(); ++r) {
                double x = Number(row.Points[r].first), y = Number(row.Points[r].second);
                EXPECT_NEAR(x, Number(f[12 + 2 * r]), PrintedTolerance(row.Points[r].first, x))
                    << where << ": point " << r + 1;
                EXPECT_NEAR(y, Number(f[13 + 2 * r]), PrintedTolerance(row.Points[r].second, y))
                    << where << ": point " << r + 1;
            }
        }
    }
}

TEST(RenderTable, DelaysAreTheImagesDistancesAtTheSpeedOfSound) {
    ScratchFolder folder;
    // The empty string runs the program without --room-width, so the expected values there also
    // pin its default of 50 m.
    for (const char* width : {"", "12.5"}) {
        const double metresWide = *width ? std::atof(width) : 50.0;  // 50 m when not given
        for (const Scenario& s : Scenarios) {
            // The expected delay is the straight distance from the image, which equals the path's
            // length only while the listener is in the picture.
            if (!s.InRoom) continue;
            std::vector<std::string> extra;
            if (*width) extra = {"--room-width", width};
            std::vector<std::string> lines = Lines(RunTable(folder, s.Frames, s.Script, "csv", extra));
            ASSERT_EQ(lines.size(), 26u) << s.Name;
            const WalkedFrame walked = WalkInProcess(s.Frames, s.Script);
            for (const LatticeImage& image : LatticeImages(walked.SourceX, walked.SourceY)) {
                const std::string cell = "," + std::to_string(image.I) + "," + std::to_string(image.J) + ",";
                // The match must start at the row's first comma, so it covers the i and j columns
                // and no later ones. In "7,0,1,1," the text ",1,1," does occur, but further on,
                // and the row is passed over. The search starts after the header, and the images
                // need not come in rank order.
                auto row = std::find_if(lines.begin() + 1, lines.end(),
                                        [&](const std::string& line) { return line.find(cell) == line.find(','); });
                ASSERT_NE(row, lines.end()) << s.Name << ": no row for image" << cell;
                const double metres = ImageMetres(image, walked.ListenerX, walked.ListenerY, metresWide);
                // Metres over the speed of sound, 343 m/s, give seconds, and the factor 1000 turns
                // them into the milliseconds of delay_ms.
                const double expected = metres / 343.0 * 1000.0;
                EXPECT_NEAR(Number(Split(*row, ',')[10]), expected, 1e-9 * expected)
                    << s.Name << ", room " << metresWide << " m wide, image (" << image.I << ", " << image.J << "), "
                    << metres << " m: " << *row;
            }
        }
    }
}

TEST(RenderTable, DefaultRankingAndTheDirectPath) {
    ScratchFolder folder;
    std::vector<std::string> csv = Lines(RunTable(folder, 11, "", "csv"));
    ASSERT_EQ(csv.size(), 26u);
    for (std::size_t k = 0; k < ImageTableSize; ++k) {
        std::vector<std::string> f = Split(csv[k + 1], ',');
        const RankedImage& e = DefaultRanking[k];
        // The three fields are joined so that one comparison covers the image and its weight, and
        // a failure shows both at once.
        EXPECT_EQ(f[1] + "," + f[2] + "," + f[4],
                  std::to_string(e.I) + "," + std::to_string(e.J) + "," + std::to_string(e.Weight))
            << "rank " << k + 1 << ": " << csv[k + 1];
    }
    // The direct path: one segment of about 332.87 pixels, no reflection; the corner path (-1, -1)
    // reflects twice at pixel (0, 0).
    std::vector<std::string> direct = Split(csv[1], ',');
    EXPECT_NEAR(Number(direct[7]), 332.87, 0.005) << csv[1];
    EXPECT_EQ(direct[11], "0") << csv[1];
    EXPECT_EQ(direct[9], std::to_string(11 + 417)) << csv[1] << ": 332.87 / 0.8 = 416.08 frames after frame 11";
    // With the header at index 0, csv[6] is rank 6. Its two reflections are listed separately
    // although they share a pixel, so the segment between them has length 0.
    std::vector<std::string> corner = Split(csv[6], ',');
    EXPECT_EQ(std::vector<std::string>(corner.begin() + 11, corner.begin() + 16),
              (std::vector<std::string>{"2", "0", "0", "0", "0"}))
        << csv[6];
}

TEST(RenderTable, GoesWithThePicturesWhichStayTheSame) {
    ScratchFolder folder;
    const std::string script = "1 mouse 120 480 1\n2 mouse 610 90 2\n";
    std::string alone = RunTable(folder, 5, script, "csv");
    std::string withPictures =
        RunTable(folder, 5, script, "csv",
                 {"--png", folder / "a.png", "--gif", folder / "a.gif", "--lattice", folder / "a-lattice.png"});
    EXPECT_EQ(withPictures, alone) << "the table changes when pictures are written too";
    WriteBytes(folder / "script.txt", script);
    // This run has no --table, --gif or --lattice, so its picture shows what the program draws
    // when nothing else is asked for.
    std::vector<std::string> plain{"--frames", "5", "--script", folder / "script.txt", "--png", folder / "b.png"};
    ASSERT_EQ(RunRenderTool(plain).Exit, 0) << ShowArgs(plain);
    EXPECT_EQ(BytesDifference(ReadBytes(folder / "a.png"), ReadBytes(folder / "b.png")), "")
        << "recording the walk changed the picture";
}

// --- the lattice picture ---------------------------------------------------------------------------

// Where a point of the unfolded plane (room units) falls in the lattice picture: the pixel holding it.
std::pair<int, int> LatticePixel(double x, double y) {
    // The picture's panel starts at -LatticeReach room units, so that coordinate falls on
    // LatticeLeft or LatticeTop. floor, unlike a plain cast, also rounds down below 0, so a point
    // just outside is not pulled onto pixel 0.
    return {static_cast<int>(std::floor(LatticeLeft + (x + LatticeReach) * PixelsX * LatticeScale)),
            static_cast<int>(std::floor(LatticeTop + (y + LatticeReach) * PixelsY * LatticeScale))};
}

// Whether the 3 x 3 pixels around (x, y) all have `colour`: inside a marker they do, along a line they cannot.
bool BlockIs(const Picture& picture, std::pair<int, int> at, std::uint32_t colour, std::string& seen) {
    // The loop does not stop at the first mismatch, so that `seen` lists all nine colours, row by
    // row, for the failure message. The index is not checked: `at` must lie at least one pixel
    // inside the picture.
    bool all = true;
    seen.clear();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            std::uint32_t got =
                picture.Pixels[static_cast<std::size_t>((at.second + dy) * picture.Width + at.first + dx)];
            char hex[16];
            std::snprintf(hex, sizeof hex, " %06X", got);
            seen += hex;
            all = all && got == colour;
        }
    return all;
}

// What is wrong with the outline mark of `colour` round the pixel `at`: its line, 10 pixels out and 3
// wide, must hold the four pixels straight left, right, above and below, and not the centre, which
// the outline leaves open for the lines that meet there.
std::string RingFaults(const Picture& picture, std::pair<int, int> at, std::uint32_t colour) {
    // Pixels are stored row by row. There is no bounds check, so the mark's centre must be at
    // least 10 pixels from each edge.
    auto pixel = [&](int dx, int dy) {
        return picture.Pixels[static_cast<std::size_t>((at.second + dy) * picture.Width + at.first + dx)];
    };
    std::string faults;
    for (auto [dx, dy] : {std::pair{10, 0}, std::pair{-10, 0}, std::pair{0, 10}, std::pair{0, -10}})
        if (pixel(dx, dy) != colour) {
            char text[80];
            std::snprintf(text, sizeof text, " (%+d, %+d) is %06X, not %06X;", dx, dy, pixel(dx, dy), colour);
            faults += text;
        }
    // A filled disc of the right colour would pass the four checks above, so the centre is what
    // tells an outline from a disc. An empty result means no fault.
    if (pixel(0, 0) == colour) faults += " the centre is filled;";
    return faults;
}

TEST(RenderLattice, MarksTheTwentyFiveImagesWhereTheArithmeticPutsThem) {
    ScratchFolder folder;
    const Scenario* cases[] = {&Scenarios[0], &Scenarios[1]};
    for (const Scenario* s : cases) {
        WriteBytes(folder / "script.txt", s->Script);
        std::vector<std::string> args{"--frames",  std::to_string(s->Frames), "--script", folder / "script.txt",
                                      "--lattice", folder / "lattice.png"};
        ToolRun run = RunRenderTool(args);
        ASSERT_EQ(run.Exit, 0) << ShowArgs(args) << ": " << run.Err;
        // With --lattice alone the program must print nothing, neither a table nor a message.
        EXPECT_EQ(run.Out + run.Err, "") << ShowArgs(args);
        std::string error;
        Picture picture = DecodePng(folder / "lattice.png", error);
        ASSERT_EQ(error, "") << ShowArgs(args);
        ASSERT_EQ(picture.Width, LatticePictureWidth);
        ASSERT_EQ(picture.Height, LatticePictureHeight);

        const WalkedFrame walked = WalkInProcess(s->Frames, s->Script);
        std::vector<std::pair<int, int>> markers;
        for (int k = 0; k < ImageTableSize; ++k) {
            const int i = walked.I[k], j = walked.J[k];
            const double x = ImageCoordinate(i, walked.SourceX), y = ImageCoordinate(j, walked.SourceY);
            const int order = std::abs(i) + std::abs(j);
            std::pair<int, int> at = LatticePixel(x, y);
            // Added before the source's early continue, so the list holds all 25 places and the
            // search for empty ones below keeps clear of the source too.
            markers.push_back(at);
            std::string seen;
            // The source is the image of order 0 and is drawn as an outline, so the filled block
            // expected of the other orders would fail here.
            if (order == 0) {
                EXPECT_EQ(RingFaults(picture, at, SourceColour), "")
                    << s->Name << ": the source at (" << x << ", " << y << ") room units, pixel (" << at.first << ", "
                    << at.second << ")";
                continue;
            }
            EXPECT_TRUE(BlockIs(picture, at, OrderColours[order], seen))
                << s->Name << ": image (" << i << ", " << j << ") at (" << x << ", " << y << ") room units, pixel ("
                << at.first << ", " << at.second << "): expected " << std::hex << OrderColours[order] << ", found"
                << seen;
        }
        const std::pair<int, int> listener = LatticePixel(walked.ListenerX, walked.ListenerY);
        EXPECT_EQ(RingFaults(picture, listener, ListenerColour), "") << s->Name << ": the listener";
        // No marker of any order where an image is not: the translated place of a mirrored image, and the
        // images past three reflections.
        auto farFromMarkers = [&](std::pair<int, int> at) {
            // A marker nearby could fill the tested block with its own colour and look like a
            // false image, so a place counts only when it is well over a marker's width from every
            // real one.
            for (auto m : markers)
                if (std::hypot(m.first - at.first, m.second - at.second) < 2 * ImageMarkerRadius + 3) return false;
            return true;
        };
        int checked = 0;
        for (int j = -LatticeReach; j <= LatticeReach; ++j)
            for (int i = -LatticeReach; i <= LatticeReach; ++i) {
                // Past three reflections the image's own place must be empty. Nearer in, a cell
                // with an odd index holds a mirrored image, so the unmirrored place must be: with
                // the source at 0.25, cell 1 has its image at 1.75 and nothing at 1.25. Where both
                // indices are even the two places coincide, and there is nothing to test.
                std::vector<std::pair<double, double>> empty;
                if (std::abs(i) + std::abs(j) > 3)
                    empty.push_back({ImageCoordinate(i, walked.SourceX), ImageCoordinate(j, walked.SourceY)});
                else if (i % 2 != 0 || j % 2 != 0)
                    empty.push_back({i + walked.SourceX, j + walked.SourceY});
                for (auto [x, y] : empty) {
                    std::pair<int, int> at = LatticePixel(x, y);
                    if (!farFromMarkers(at)) continue;
                    ++checked;
                    // Every order's colour is tried, since a misplaced marker need not have the
                    // colour of this cell's order.
                    for (std::uint32_t colour : OrderColours) {
                        std::string seen;
                        EXPECT_FALSE(BlockIs(picture, at, colour, seen))
                            << s->Name << ": a marker at (" << x << ", " << y << ") room units, where cell (" << i
                            << ", " << j << ") has no image";
                    }
                }
            }
        // Places near a marker are skipped, so without this count the test could pass after
        // checking nothing.
        EXPECT_GT(checked, 20) << s->Name << ": too few empty places were far enough from the markers to check";
    }
}

TEST(RenderLattice, SameInputSameBytes) {
    ScratchFolder folder;
    for (const char* name : {"one.png", "two.png"}) {
        // The two runs differ only in the output name, so both files remain for the comparison.
        std::vector<std::string> args{"--frames", "3", "--source", "120,480", "--lattice", folder / name};
        ASSERT_EQ(RunRenderTool(args).Exit, 0) << ShowArgs(args);
    }
    std::string one = ReadBytes(folder / "one.png");
    // Two empty files would also be equal, so the first must hold something.
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(BytesDifference(one, ReadBytes(folder / "two.png")), "") << "two runs, two different lattice pictures";
}

}  // namespace
