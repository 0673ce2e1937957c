// The PNG and GIF encoders called directly on pictures the program never draws: many colours, a
// colour the GIF palette lacks.
#include "render/image_encoding.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

namespace {

// Width x height pixels, each coloured by `colourOf(x, y)`.
template <typename ColourOf>
Picture Paint(int width, int height, ColourOf colourOf) {
    // Pixels are pushed row by row, so the colour of (x, y) ends up at index y * width + x, the
    // order in which the encoders' results are compared below.
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.Pixels.push_back(colourOf(x, y));
    return picture;
}

TEST(EncodePng, DecodesToThePixelsWithFewOrManyColours) {
    struct Case {
        const char* Name;
        Picture Given;
    };
    // The colour counts are chosen around the 256 entries a PNG palette can hold. (x + y) % 3
    // gives just 0, 0x405060 and 0x80A0C0; y * 16 + x runs from 0 to 255 and gives 256 greys; the
    // last case goes past 256, so no palette can hold it.
    const Case cases[] = {
        {"all black", Paint(5, 3, [](int, int) { return 0u; })},
        {"three colours, palette of 2 bits",
         Paint(7, 4, [](int x, int y) { return std::uint32_t((x + y) % 3) * 0x405060u; })},
        {"256 colours, the largest palette",
         Paint(16, 16, [](int x, int y) { return std::uint32_t(y * 16 + x) * 0x010101u; })},
        {"300 colours, past any palette",
         Paint(300, 2, [](int x, int y) { return std::uint32_t(x) << 8 | std::uint32_t(y); })},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> png;
        // An encoder reports success as an empty string. The test stops on a failure here, because
        // the cases share one file name.
        ASSERT_EQ(EncodePng(c.Given.Pixels.data(), c.Given.Width, c.Given.Height, png), "") << c.Name;
        WriteBytes(folder / "picture.png", std::string(png.begin(), png.end()));
        std::string error;
        Picture decoded = DecodePng(folder / "picture.png", error);
        ASSERT_EQ(error, "") << c.Name;
        // Both sizes are settled before the loop, which uses the decoded picture's pixel count to
        // index the given one.
        ASSERT_EQ(decoded.Width, c.Given.Width) << c.Name;
        ASSERT_EQ(decoded.Height, c.Given.Height) << c.Name;
        // The message turns the index back into a position: in the picture 7 pixels wide, k = 10
        // is (3, 1).
        for (std::size_t k = 0; k < decoded.Pixels.size(); ++k)
            ASSERT_EQ(decoded.Pixels[k], c.Given.Pixels[k])
                << c.Name << ": pixel (" << k % c.Given.Width << ", " << k / c.Given.Width << ")";
    }
}

TEST(GifAnimation, RefusesAColourOutsideItsPalette) {
    const std::uint32_t palette[] = {0x000000, 0xA8A8A8};
    // Only the last of the 8 pixels is red, index 7, so the position in the message must come from
    // 7 % 4 = 3 and 7 / 4 = 1.
    Picture picture = Paint(4, 2, [](int x, int y) { return x == 3 && y == 1 ? 0xFF0000u : 0u; });
    GifAnimation gif;
    ASSERT_EQ(GifBegin(gif, 4, 2, palette, 3), "");
    EXPECT_EQ(GifAddFrame(gif, picture.Pixels.data()), "colour #FF0000 at (3, 1) is not in the GIF palette");
    // The test makes no closing call of its own: the refused frame must itself have closed the
    // encoder.
    EXPECT_EQ(gif.File, nullptr) << "the encoder is left open after the error";
}

}  // namespace
