// varnotel-render --marks: the walls framed and the source and listener marked, checked pixel by pixel
// against the unmarked picture of the same run, on the PNG and on every frame of the GIF.
#include "render_test_support.h"

#include "platform/platform.h"
#include "render/slide_marks.h"
#include "scene/scene_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int Width = SurfaceWidth, Height = SurfaceHeight;
/// No pixel of a mark lies farther than this from its point along either axis.
constexpr int MarkReach = 16;
/// The frame's width along each wall, as seen on a slide.
constexpr int FrameWidth = 3;

// A position in picture pixels. It may lie outside the picture, as the source at 65535 does, so it
// must not be used as an index unchecked.
struct Point {
    int X, Y;
};

// The box around p is square and includes its limits: for (100, 80) it takes in x from 84 to 116
// and y from 64 to 96.
bool Near(Point p, int x, int y) { return std::abs(x - p.X) <= MarkReach && std::abs(y - p.Y) <= MarkReach; }
// The left and top edges belong to the legend; the column at LegendLeft + LegendWidth and the row
// at LegendTop + LegendHeight do not.
bool InLegend(int x, int y) {
    return x >= LegendLeft && x < LegendLeft + LegendWidth && y >= LegendTop && y < LegendTop + LegendHeight;
}

std::string At(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

/// What is wrong with the mark of one colour, looked for outside the legend: its pixels must lie
/// near its point, and when `whole` (the mark neither cut by an edge nor covered by the other) be
/// centred on it, hollow there, and a ring (corners of its extent unlit) or a square (corners lit).
std::string MarkFaults(const Picture& marked, std::uint32_t colour, Point point, bool whole, bool ring,
                       const char* name) {
    // The extent starts inside out, so the first pixel found sets all four sides. If left is still
    // INT_MAX after the scan, no pixel of the colour was found.
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    auto pixel = [&](int x, int y) { return marked.Pixels[static_cast<std::size_t>(y) * Width + x]; };
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // The legend shows both marks in the same colours, so its pixels would be taken for
            // strays or stretch the extent.
            if (pixel(x, y) != colour || InLegend(x, y)) continue;
            if (!Near(point, x, y)) return std::string(name) + " colour far from its point, at " + At(x, y);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // A missing mark is accepted only when the point is so far right or down that its reach ends
    // outside the picture. For x = 65535, 65519 >= 800 holds; for x = 799, 783 does not, so part
    // of a mark must still show.
    const bool offPicture = point.X - MarkReach >= Width || point.Y - MarkReach >= Height;
    if (left == INT_MAX) return offPicture ? "" : std::string(name) + ": no mark near " + At(point.X, point.Y);
    // A cut or covered mark has a lopsided extent, so the checks of centre and shape below would
    // fail on a correct picture.
    if (!whole) return "";
    // The sums are compared with twice the point to avoid halving: for x = 100 an extent of 90 to
    // 110 gives 200 and passes, while 90 to 111 gives 201 and fails.
    if (left + right != 2 * point.X || top + bottom != 2 * point.Y)
        return std::string(name) + " mark spans " + At(left, top) + " to " + At(right, bottom) + ", not centred on " +
               At(point.X, point.Y);
    if (pixel(point.X, point.Y) == colour) return std::string(name) + " mark hides its own point";
    // Two opposite corners stand for the four. A ring leaves the corners of its extent unlit and a
    // square lights them, so the mark is at fault when cornerLit equals ring.
    const bool cornerLit = pixel(left, top) == colour && pixel(right, bottom) == colour;
    if (cornerLit == ring) return std::string(name) + (ring ? " mark is not round" : " mark is not square");
    return "";
}

/// Everything a marked picture must show of the unmarked one with the points at `source` and
/// `listener`: "" or the first fault found.
std::string MarkedPictureFaults(const Picture& marked, const Picture& plain, Point source, Point listener,
                                bool sourceWhole, bool listenerWhole) {
    // The sizes come first because the pixel indexes below are worked out from Width and Height,
    // not from the pictures' own sizes.
    if (marked.Width != Width || marked.Height != Height || plain.Width != Width || plain.Height != Height)
        return "the pictures are not " + std::to_string(Width) + " x " + std::to_string(Height);
    bool legendHasText = false, legendHasSource = false, legendHasListener = false;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const std::uint32_t got = marked.Pixels[static_cast<std::size_t>(y) * Width + x];
            const std::uint32_t was = plain.Pixels[static_cast<std::size_t>(y) * Width + x];
            // The surroundings of both points are left to MarkFaults, since a mark may cover the
            // frame, the legend or dots there.
            if (Near(source, x, y) || Near(listener, x, y)) continue;
            // With a frame of 3 pixels the wall is columns 0 to 2 and 797 to 799, and rows 0 to 2
            // and 597 to 599.
            const bool wall = x < FrameWidth || y < FrameWidth || x >= Width - FrameWidth || y >= Height - FrameWidth;
            if (wall && got != WallMarkColour) return "the wall's frame is missing at " + At(x, y);
            if (InLegend(x, y)) {
                if (got == DotColour) return "a dot shows through the legend at " + At(x, y);
                // The legend's words are recognised by the walls' colour. One pixel of each of the
                // three colours is enough: the test does not read the text.
                legendHasText = legendHasText || got == WallMarkColour;
                legendHasSource = legendHasSource || got == SourceColour;
                legendHasListener = legendHasListener || got == ListenerColour;
            } else if (!wall && got != was) {
                return "a pixel away from every mark changed at " + At(x, y);
            }
        }
    if (!legendHasText || !legendHasSource || !legendHasListener)
        return "the legend lacks its words or one of the two marks";
    // The source must be a ring and the listener a square. The listener is looked at only if the
    // source is in order, so the first fault is the one returned.
    std::string fault = MarkFaults(marked, SourceColour, source, sourceWhole, true, "source");
    if (fault.empty()) fault = MarkFaults(marked, ListenerColour, listener, listenerWhole, false, "listener");
    return fault;
}

// A fatal assertion cannot be used in a function that returns a value, so a failed decode is
// recorded and the test goes on with the picture it got.
Picture Png(const std::string& path) {
    std::string error;
    Picture picture = DecodePng(path, error);
    EXPECT_EQ(error, "") << path;
    return picture;
}

TEST(RenderMarks, PngMarksTheWallsAndBothPointsAndLeavesTheDotsElsewhere) {
    struct Case {
        const char* Name;
        Point Source, Listener;
        bool SourceWhole, ListenerWhole;
    };
    // The two flags say which marks can be judged for centre and shape. At (400, 300) and (404,
    // 303) the marks overlap and the listener's lies on top, so only that one is whole. At 65535
    // the source has no mark to find.
    const Case cases[] = {
        {"apart in the room", {100, 80}, {700, 500}, true, true},
        {"in opposite corners, marks cut by the walls", {1, 1}, {799, 599}, false, false},
        {"on two walls", {400, 0}, {0, 300}, false, false},
        {"close together, the listener's mark over the source's", {400, 300}, {404, 303}, false, true},
        {"the source far off the picture, as the pointer can put it", {65535, 65535}, {0, 0}, false, false},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        const std::vector<std::string> args = {
            "--source", std::to_string(c.Source.X) + "," + std::to_string(c.Source.Y), "--listener",
            std::to_string(c.Listener.X) + "," + std::to_string(c.Listener.Y)};
        std::vector<std::string> plainArgs = args, markedArgs = args;
        plainArgs.insert(plainArgs.end(), {"--png", folder / "plain.png"});
        // --marks stands before --png and --dots after it, and this run also prints the dots, so
        // one run gives both the marked picture and the list checked below.
        markedArgs.insert(markedArgs.end(), {"--marks", "--png", folder / "marked.png", "--dots"});
        ASSERT_EQ(RunRenderTool(plainArgs).Exit, 0) << c.Name;
        ToolRun marked = RunRenderTool(markedArgs);
        ASSERT_EQ(marked.Exit, 0) << c.Name << ": " << marked.Err;
        const Picture plain = Png(folder / "plain.png");
        EXPECT_EQ(MarkedPictureFaults(Png(folder / "marked.png"), plain, c.Source, c.Listener, c.SourceWhole,
                                      c.ListenerWhole),
                  "")
            << c.Name;
        // The dots printed by the marked run are made into a picture and compared with the PNG of
        // the unmarked run, so a mark that leaked into the list would show as a difference.
        EXPECT_EQ(PictureDifference(PictureFromDots(marked.Out, Width, Height), plain), "")
            << c.Name << ": --dots lists the picture as drawn, without the marks";
    }
}

TEST(RenderMarks, GifMarksFollowThePointsFrameByFrame) {
    ScratchFolder folder;
    // Each line gives a frame, a position and the button: 1 moves the source and 2 the listener.
    // The line for frame 3 keeps the position with no button down, so the source must stay at
    // (200, 150).
    WriteBytes(folder / "script.txt", "2 mouse 200 150 1\n3 mouse 200 150 0\n4 mouse 600 450 2\n5 mouse 420 330 1\n");
    // --gif stands last so that the file name added next becomes its value; the marked run then
    // puts --marks after the name.
    const std::vector<std::string> args = {"--frames", "6", "--script", folder / "script.txt", "--gif"};
    std::vector<std::string> plainArgs = args, markedArgs = args;
    plainArgs.push_back(folder / "plain.gif");
    markedArgs.insert(markedArgs.end(), {folder / "marked.gif", "--marks"});
    ASSERT_EQ(RunRenderTool(plainArgs).Exit, 0);
    ASSERT_EQ(RunRenderTool(markedArgs).Exit, 0);
    std::string error;
    const DecodedGif plain = DecodeGif(folder / "plain.gif", error);
    ASSERT_EQ(error, "");
    const DecodedGif marked = DecodeGif(folder / "marked.gif", error);
    ASSERT_EQ(error, "");
    // The frame counts are asserted because the loop below indexes both lists up to 5.
    ASSERT_EQ(marked.Frames.size(), 6u);
    ASSERT_EQ(plain.Frames.size(), 6u);
    EXPECT_EQ(marked.DelaysCs, plain.DelaysCs);
    EXPECT_TRUE(marked.LoopsForever);
    // The defaults are a third and two thirds of the largest pixel, 799 and 599, rounded.
    const Point defaultSource{266, 200}, defaultListener{533, 399};
    // Entry f belongs to frame f + 1, so the script's frame 2 first shows at index 1. In each
    // frame the two points are farther apart than two reaches, which is why both marks are
    // expected whole.
    const Point sources[] = {defaultSource, {200, 150}, {200, 150}, {200, 150}, {420, 330}, {420, 330}};
    const Point listeners[] = {defaultListener, defaultListener, defaultListener, {600, 450}, {600, 450}, {600, 450}};
    for (std::size_t f = 0; f < 6; ++f)
        EXPECT_EQ(MarkedPictureFaults(marked.Frames[f], plain.Frames[f], sources[f], listeners[f], true, true), "")
            << "frame " << f + 1;
}

// The commands are run again and their output compared with the stored files, so a change to the
// drawing or to an encoder that alters a single byte fails here until the pictures are made anew.
TEST(RenderMarks, TheReadmePicturesAreWhatTheirCommandsMakeByteForByte) {
    // The unmarked animation was made before --marks existed: it pins the unmarked bytes.
    struct Case {
        std::vector<std::string> Args;
        const char* File;
    };
    // The option that takes the file stands last in each list, because the output name is added at
    // the end.
    const Case cases[] = {
        {{"--gif"}, "echo.gif"},
        {{"--marks", "--source", "150,120", "--listener", "620,430", "--png"}, "marks.png"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        args.push_back(folder / c.File);
        ToolRun run = RunRenderTool(args);
        ASSERT_EQ(run.Exit, 0) << ShowArgs(args) << ": " << run.Err;
        // VARNOTEL_DOCS_DIR must be defined as a string literal: it is joined to "/" by the
        // compiler.
        EXPECT_EQ(BytesDifference(ReadBytes(folder / c.File), ReadBytes(std::string(VARNOTEL_DOCS_DIR "/") + c.File)),
                  "")
            << ShowArgs(args) << " against docs/" << c.File;
    }
}

}  // namespace
