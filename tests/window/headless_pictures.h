// The pictures the headless backend draws for given positions: what a capture of the window must equal.
#pragma once

#include "x_session.h"

#include <cstddef>
#include <string>
#include <vector>

/// A point in pixels of the drawing surface; Placed false keeps the default position.
struct PixelPoint {
    bool Placed;
    int X, Y;
};

/// The pictures of every phase (the dots cycle through 11), with the source and listener put at those points
/// by a left and a right button event, as the frame loop over the headless backend draws them.
std::vector<Picture> HeadlessPhasePictures(PixelPoint source, PixelPoint listener);

/// How a capture compares with a set of pictures.
struct PictureMatch {
    int Equal = -1;             ///< index of the picture it equals, or -1
    int Nearest = -1;           ///< index of the picture with the fewest differing pixels
    std::size_t Differing = 0;  ///< pixels that differ from the nearest picture
    int FirstX = -1, FirstY = -1;
};
PictureMatch MatchPicture(const Picture& capture, const std::vector<Picture>& pictures);

/// Pixels of `picture` that are neither black nor the dots' grey, described ("3 pixels, first (10, 4) = 0x123456"), or "".
std::string ForeignColours(const Picture& picture);

/// "source (200, 150), listener default" for failure messages.
std::string DescribePositions(PixelPoint source, PixelPoint listener);
