// The off-screen pages and the drawing lock, shared by every backend.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <mutex>

/// Pages kept; the frame loop uses 0 and 1.
inline constexpr int PageCount = 4;
/// Plots remembered per page for the clear, about twice a default frame's 4,260 dots; a page with
/// more (a listener far off the surface) is blackened whole.
inline constexpr int PlottedListCapacity = 8192;

/// Four pages of 0xRRGGBB pixels and the two selections, all under one lock.
struct PageStore {
    std::mutex Lock;  ///< the drawing lock: every plot, clear, selection and repaint takes it
    std::uint32_t Pixels[PageCount][SurfaceWidth * SurfaceHeight];
    int DrawPage;
    int ShownPage;
    std::uint64_t ShownGeneration;  ///< bumped whenever what the shown page displays may have changed
    std::uint32_t ShownCount;       ///< pages selected for showing since the pages were reset: frames shown
    /// Pixel indices plotted on each page since it was last all black, so that a clear need not
    /// blacken 480,000 pixels for a few thousand dots; a count above the capacity means "too many".
    std::uint32_t Plotted[PageCount][PlottedListCapacity];
    int PlottedCount[PageCount];
};

/// The pages of the running backend (static storage, about 7.7 MB).
extern PageStore Pages;

/// Blackens every page and selects page 0 for drawing and showing.
void ResetPages();
/// Page selections as the platform receives them: the low bits choose one of the four pages.
void PagesSelectDraw(std::uint16_t page);
void PagesSelectShown(std::uint16_t page);
void PagesClearDraw();
void PagesPlot(std::int16_t x, std::int16_t y, std::uint32_t colour);
