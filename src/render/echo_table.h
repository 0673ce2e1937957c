// The table of ranked paths as text for reading and as CSV for a spreadsheet.
#pragma once

#include "explain/echo_paths.h"

#include <string>

/// Decimals every real of the text table keeps at least: room units and pixels.
inline constexpr int RoomUnitDecimals = 6;
inline constexpr int PixelDecimals = 4;
/// Significant digits every non-zero real of the text table keeps at least.
inline constexpr int TableSignificantDigits = 6;

/// Decimals that the delays in milliseconds keep at least in the text table: a microsecond, a
/// twentieth of a sample at 48 kHz.
inline constexpr int DelayDecimals = 3;

/// A header line and one line per path, columns aligned, reflection points last as "(x, y)" pairs.
/// The delays are those of a room `roomWidthMetres` wide.
std::string EchoTableText(const EchoScene& echoes, double roomWidthMetres);
/// A header row and one row per path; every real as the shortest text that reads back to the same
/// double. The reflection points take two columns each, as many as the longest path needs; shorter
/// paths leave the rest empty.
std::string EchoTableCsv(const EchoScene& echoes, double roomWidthMetres);
