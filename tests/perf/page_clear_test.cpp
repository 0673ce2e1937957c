// The clear that blackens only the plotted pixels must leave the page as black as a full clear would.
#include "platform/page_store.h"
#include "test_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace {

std::int64_t LitPixels(int page) {
    const std::uint32_t* p = Pages.Pixels[page];
    return std::count_if(p, p + SurfaceWidth * SurfaceHeight, [](std::uint32_t v) { return v != 0; });
}

/// Plots `count` dots on the page drawn to: distinct pixels row by row, or all on one pixel.
void PlotDots(int count, bool samePixel) {
    for (int k = 0; k < count; ++k) {
        const int index = samePixel ? 1234 : k * 7 % (SurfaceWidth * SurfaceHeight);
        PagesPlot(static_cast<std::int16_t>(index % SurfaceWidth), static_cast<std::int16_t>(index / SurfaceWidth),
                  0xA8A8A8);
    }
}

struct ClearCase {
    const char* Name;
    int Dots;
    bool SamePixel;
};

class PageClear : public testing::TestWithParam<ClearCase> {
protected:
    void SetUp() override { ResetPages(); }
};

TEST_P(PageClear, LeavesTheDrawnPageBlackAndTheOtherPageAsItWas) {
    const ClearCase& c = GetParam();
    PagesSelectDraw(1);
    PlotDots(500, false);
    const std::int64_t litOnOther = LitPixels(1);
    // Twice over: the remembered plots must start afresh after every clear.
    for (int round = 1; round <= 2; ++round) {
        PagesSelectDraw(0);
        PlotDots(c.Dots, c.SamePixel);
        PagesClearDraw();
        EXPECT_EQ(LitPixels(0), 0) << c.Name << ", round " << round << ": " << c.Dots
                                   << " dots plotted, lit pixels left after the clear";
    }
    EXPECT_EQ(LitPixels(1), litOnOther) << c.Name << ": lit pixels of the page not drawn to";
}

INSTANTIATE_TEST_SUITE_P(
    Dots, PageClear,
    testing::Values(ClearCase{"none", 0, false}, ClearCase{"one", 1, false}, ClearCase{"a default frame", 4260, false},
                    ClearCase{"exactly as many as remembered", PlottedListCapacity, false},
                    ClearCase{"one more than remembered", PlottedListCapacity + 1, false},
                    ClearCase{"far more than remembered", 5 * PlottedListCapacity, false},
                    ClearCase{"all on one pixel, beyond the list", PlottedListCapacity + 10, true}),
    [](const testing::TestParamInfo<ClearCase>& param) {
        std::string name = param.param.Name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

// Plots dropped off the surface leave nothing behind, and a page selected away and back is still cleared whole.
TEST(PageClearAcrossSelections, PlotsFromBeforeASelectionChangeAreCleared) {
    ResetPages();
    PagesSelectDraw(2);
    PlotDots(300, false);
    PagesPlot(-1, 5, 0xA8A8A8);
    PagesPlot(SurfaceWidth, LastRow, 0xA8A8A8);
    PagesSelectDraw(3);
    PlotDots(10, false);
    PagesSelectDraw(6);  // page 2 again, by the low bits
    PlotDots(40, true);
    PagesClearDraw();
    EXPECT_EQ(LitPixels(2), 0) << "page 2 after plots before and after drawing moved to page 3 and back";
    EXPECT_EQ(LitPixels(3), 10) << "page 3, not cleared";
}

}  // namespace

// A plot lands on its own pixel or nowhere: a point one past an edge must not wrap onto the next row
// or past the page.
TEST(PagePlot, LandsOnItsPixelOrIsDropped) {
    struct Case {
        std::int16_t X, Y;
        bool OnSurface;
    };
    const Case cases[] = {{0, 0, true},
                          {LastColumn, 0, true},
                          {0, LastRow, true},
                          {LastColumn, LastRow, true},
                          {SurfaceWidth, 0, false},
                          {SurfaceWidth, LastRow - 1, false},
                          {0, SurfaceHeight, false},
                          {LastColumn, SurfaceHeight, false},
                          {-1, 0, false},
                          {0, -1, false},
                          {-32768, 5, false},
                          {32767, 32767, false}};
    for (const Case& c : cases) {
        ResetPages();
        PagesSelectDraw(1);
        PagesPlot(c.X, c.Y, 0xA8A8A8);
        const std::uint32_t* page = Pages.Pixels[1];
        for (int p = 0; p < PageCount; ++p) {
            const std::int64_t expected = (p == 1 && c.OnSurface) ? 1 : 0;
            EXPECT_EQ(LitPixels(p), expected) << "plot at (" << c.X << ", " << c.Y << "): lit pixels on page " << p;
        }
        if (c.OnSurface) {
            EXPECT_EQ(page[c.Y * SurfaceWidth + c.X], 0xA8A8A8u) << "plot at (" << c.X << ", " << c.Y << ")";
        }
    }
}
