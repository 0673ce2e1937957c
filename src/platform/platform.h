// The platform layer: graphics window, off-screen pages, keyboard queue, mouse state and pause.
// Every backend (headless, SDL, Win32, web) implements exactly these free functions; CMake links one
// of them.
#pragma once

#include <cstdint>

/// Size of the drawing surface, pixels: the window's client area and every page.
inline constexpr int SurfaceWidth = 800;
inline constexpr int SurfaceHeight = 600;

/// Prepares the layer; called once, before anything else touches it.
void StartPlatform();
/// Last act before the process ends; closes the window if it is still open.
void StopPlatform();

/// Opens the 800 x 600 window titled `caption`, visible and black, pages 0 drawn to and shown.
/// The two codes are taken by reference and left unchanged.
void OpenGraphicsWindow(std::int16_t& driverCode, std::int16_t& modeCode, const char* caption);
/// Why the window failed to open, or nullptr while it is open.
const char* GraphicsWindowFailure();
/// Closes the window and frees its pages; returns once the window thread has ended.
void ShutGraphicsWindow();

/// Largest pixel column of the drawing surface: 799.
std::int16_t MaxX();
/// Largest pixel row of the drawing surface: 599.
std::int16_t MaxY();

/// Sends later plots and clears to `page` (0..3).
void SelectDrawPage(std::uint16_t page);
/// Shows `page` from the next repaint; returns at once.
void SelectShownPage(std::uint16_t page);
/// Makes the whole page drawn to black; the page shown is not touched.
void ClearDrawPage();
/// Sets one pixel of the page drawn to; a point off the surface is dropped.
void PlotPixel(std::int16_t x, std::int16_t y, std::uint32_t colour);
/// Whether what is plotted now can ever be seen. Only the web backend says no: of the frames it runs
/// in one display frame, it shows the last alone. A frame nobody sees may leave its paths unwalked and
/// its dots unplaced; it must move the dots on (the phase), and take the points and the image table,
/// exactly as one that is seen.
bool PlotsSeen();

/// Pointer column and row of the last mouse event inside the surface; 0 before the first.
std::uint16_t QueryMouseX();
std::uint16_t QueryMouseY();
/// Button code of that same event: 1 left, 2 right, 4 middle, 8 Shift, 16 Ctrl, summed.
std::uint16_t QueryMouseButtons();

/// True when the key queue holds at least one byte; never waits.
bool KeyWaiting();
/// Key bytes of a meaning of their own: Esc, and the code after the 0 of the pair that a request to
/// close the window gives (its close box, or Alt+F4 with the same code).
inline constexpr std::uint8_t EscKeyCode = 27;
inline constexpr std::uint8_t CloseRequestCode = 107;
/// Removes and returns the oldest key byte, waiting while the queue is empty; 0 with no window.
std::uint8_t TakeKey();

/// Suspends the calling thread for about `ms` milliseconds.
void PauseMs(std::uint16_t ms);
