// The off-screen pages and the drawing lock, shared by every backend.
#include "platform/page_store.h"

#include <algorithm>

PageStore Pages;

void ResetPages() {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    for (auto& page : Pages.Pixels) std::fill(std::begin(page), std::end(page), 0u);
    Pages.DrawPage = 0;
    Pages.ShownPage = 0;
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
    ++Pages.ShownGeneration;
}

void PagesClearDraw() {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    std::uint32_t* page = Pages.Pixels[Pages.DrawPage];
    std::fill(page, page + PageWidth * PageHeight, 0u);
    if (Pages.DrawPage == Pages.ShownPage) ++Pages.ShownGeneration;
}

void PagesPlot(std::int16_t x, std::int16_t y, std::uint32_t colour) {
    // Negative coordinates come from narrowing far-off points; they are dropped like any other.
    if (x < 0 || y < 0 || x >= PageWidth || y >= PageHeight) return;
    std::lock_guard<std::mutex> hold(Pages.Lock);
    Pages.Pixels[Pages.DrawPage][y * PageWidth + x] = colour;
    if (Pages.DrawPage == Pages.ShownPage) ++Pages.ShownGeneration;
}
