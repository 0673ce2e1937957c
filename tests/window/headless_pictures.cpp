// The pictures the headless backend draws for given positions: what a capture of the window must equal.
#include "headless_pictures.h"

#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <cfenv>
#include <cstdio>

namespace {

/// The source moves in frame 1 and the listener in frame 2; from frame 3 on the positions hold.
constexpr std::int64_t FirstSettledFrame = 3;
/// Distinct dot phases: every 11 consecutive frames at one position draw every picture there is.
constexpr std::int64_t PhaseCount = 11;

// What the frame hook fills during one run. Keep gets it back through its untyped context pointer,
// so the two must agree on this type.
struct Collected {
    std::vector<Picture> Pictures;
};

// Frame hook: drops frames 1 and 2, in which the points are still being placed, and copies each
// later page into a picture of its own. The page is read as SurfaceWidth * SurfaceHeight pixels,
// row after row with no gap.
void Keep(std::int64_t frame, const std::uint32_t* page, void* context) {
    if (frame < FirstSettledFrame) return;
    Picture picture;
    picture.Width = SurfaceWidth;
    picture.Height = SurfaceHeight;
    picture.Pixels.assign(page, page + SurfaceWidth * SurfaceHeight);
    static_cast<Collected*>(context)->Pictures.push_back(std::move(picture));
}

std::string Describe(PixelPoint point) {
    if (!point.Placed) return "default";
    return "(" + std::to_string(point.X) + ", " + std::to_string(point.Y) + ")";
}

}  // namespace

// Runs the real frame loop and collects what it draws. Scene is shared by every run in the
// process, so it is put back to its defaults first; otherwise a point not placed here could keep
// an earlier run's position.
std::vector<Picture> HeadlessPhasePictures(PixelPoint source, PixelPoint listener) {
    Scene = SceneState{};
    HeadlessReset();
    if (source.Placed) HeadlessScheduleMouse(1, std::uint16_t(source.X), std::uint16_t(source.Y), SourceButton);
    if (listener.Placed)
        HeadlessScheduleMouse(2, std::uint16_t(listener.X), std::uint16_t(listener.Y), ListenerButtons);
    // 3 + 11 - 1 = 13: frames 3 to 13 are kept, one for each phase.
    HeadlessEndAfterFrame(FirstSettledFrame + PhaseCount - 1);
    Collected collected;
    HeadlessSetFrameHook(Keep, &collected);
    // The program's floating-point environment for the run, the test's own again afterwards.
    std::fenv_t saved;
    std::fegetenv(&saved);
    RunProgram();
    std::fesetenv(&saved);
    // The hook points at a local variable, so it is taken out before that goes out of scope.
    HeadlessSetFrameHook(nullptr, nullptr);
    return collected.Pictures;
}

// Compares the capture with every picture, even after an equal one. With an empty list both
// indices stay -1.
PictureMatch MatchPicture(const Picture& capture, const std::vector<Picture>& pictures) {
    PictureMatch match;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const Picture& picture = pictures[k];
        std::size_t differing = 0;
        int firstX = -1, firstY = -1;
        if (picture.Width != capture.Width || picture.Height != capture.Height) {
            // Pictures of another size count as different in every pixel and are not compared by
            // index, which could run past the capture's end. The first position stays (-1, -1).
            differing = picture.Pixels.size();
        } else {
            for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
                if (picture.Pixels[i] == capture.Pixels[i]) continue;
                if (differing++ == 0) {
                    // Index to column and row: at a width of 800, index 1605 is column 5 of row 2.
                    firstX = static_cast<int>(i % std::size_t(picture.Width));
                    firstY = static_cast<int>(i / std::size_t(picture.Width));
                }
            }
        }
        // Strictly fewer, so the first of equally near pictures stays.
        if (match.Nearest < 0 || differing < match.Differing) {
            match.Nearest = static_cast<int>(k);
            match.Differing = differing;
            match.FirstX = firstX;
            match.FirstY = firstY;
        }
        if (differing == 0 && match.Equal < 0) match.Equal = static_cast<int>(k);
    }
    return match;
}

std::string ForeignColours(const Picture& picture) {
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        std::uint32_t colour = picture.Pixels[i];
        if (colour == BackgroundColour || colour == DotColour) continue;
        // Only the first foreign pixel's index is kept; the count goes on.
        if (count++ == 0) first = i;
    }
    if (count == 0) return "";
    char text[128];
    std::snprintf(text, sizeof text, "%zu pixels, first (%d, %d) = 0x%06X", count,
                  static_cast<int>(first % std::size_t(picture.Width)),
                  static_cast<int>(first / std::size_t(picture.Width)), static_cast<unsigned>(picture.Pixels[first]));
    return text;
}

std::string DescribePositions(PixelPoint source, PixelPoint listener) {
    return "source " + Describe(source) + ", listener " + Describe(listener);
}
