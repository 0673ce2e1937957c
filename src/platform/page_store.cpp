// The off-screen pages and the drawing lock, shared by every backend.
#include "platform/page_store.h"

#include <algorithm>

PageStore Pages;

void ResetPages() {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    for (auto& page : Pages.Pixels) std::fill(std::begin(page), std::end(page), 0u);
    std::fill(std::begin(Pages.PlottedCount), std::end(Pages.PlottedCount), 0);
    Pages.DrawPage = 0;
    Pages.ShownPage = 0;
    Pages.ShownCount = 0;
    ++Pages.ShownGeneration;
}

// A page number beyond the four is taken modulo four rather than read out of bounds.
static int PageSlot(std::uint16_t page) { return page % PageCount; }

void PagesSelectDraw(std::uint16_t page) {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    Pages.DrawPage = PageSlot(page);
}

void PagesSelectShown(std::uint16_t page) {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    Pages.ShownPage = PageSlot(page);
    ++Pages.ShownCount;
    ++Pages.ShownGeneration;
}

void PagesClearDraw() {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    std::uint32_t* page = Pages.Pixels[Pages.DrawPage];
    int& plotted = Pages.PlottedCount[Pages.DrawPage];
    // Only plots make a pixel other than black, so blackening the plotted ones blackens the page.
    if (plotted > PlottedListCapacity) {
        std::fill(page, page + SurfaceWidth * SurfaceHeight, 0u);
    } else {
        for (int k = 0; k < plotted; ++k) page[Pages.Plotted[Pages.DrawPage][k]] = 0u;
    }
    plotted = 0;
    if (Pages.DrawPage == Pages.ShownPage) ++Pages.ShownGeneration;
}

void PagesPlot(std::int16_t x, std::int16_t y, std::uint32_t colour) {
    // Negative coordinates come from narrowing far-off points; they are dropped like any other.
    if (x < 0 || y < 0 || x >= SurfaceWidth || y >= SurfaceHeight) return;
    const auto index = static_cast<std::uint32_t>(y * SurfaceWidth + x);
    std::lock_guard<std::mutex> hold(Pages.Lock);
    Pages.Pixels[Pages.DrawPage][index] = colour;
    int& plotted = Pages.PlottedCount[Pages.DrawPage];
    if (plotted < PlottedListCapacity) Pages.Plotted[Pages.DrawPage][plotted] = index;
    if (plotted <= PlottedListCapacity) ++plotted;
    if (Pages.DrawPage == Pages.ShownPage) ++Pages.ShownGeneration;
}
