// The drawing half of the platform interface for the backends that show a page (SDL, Win32, web):
// straight onto the shared pages, whose lock the window thread takes to repaint from the page shown.
#include "platform/page_store.h"
#include "platform/platform.h"

std::int16_t MaxX() { return SurfaceWidth - 1; }
std::int16_t MaxY() { return SurfaceHeight - 1; }

void SelectDrawPage(std::uint16_t page) { PagesSelectDraw(page); }
void SelectShownPage(std::uint16_t page) { PagesSelectShown(page); }
void ClearDrawPage() { PagesClearDraw(); }
void PlotPixel(std::int16_t x, std::int16_t y, std::uint32_t colour) { PagesPlot(x, y, colour); }
bool PlotsSeen() { return true; }
