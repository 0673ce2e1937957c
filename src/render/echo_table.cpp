// The table of ranked paths as text for reading and as CSV for a spreadsheet.
#include "render/echo_table.h"

#include "explain/echo_sound.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Inclusive limit: a number that needs exactly ten decimals still prints in fixed notation, one
// that needs eleven switches to an exponent.
constexpr int MaxFixedDecimals = 10;

std::string Whole(std::int64_t value) { return std::to_string(value); }

// The shortest decimal text that reads back to exactly this double.
std::string Exact(double value) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308.
    // to_chars writes no terminating zero, so the string is built from the range up to `end`.
    char text[32];
    auto [end, problem] = std::to_chars(text, text + sizeof text, value);
    return problem == std::errc{} ? std::string(text, end) : std::string("nan");
}

/// A real in fixed notation with at least `decimals` decimals and TableSignificantDigits significant
/// digits; past ten decimals (a value below about 1e-5) in exponent notation instead.
std::string TableNumber(double value, int decimals) {
    char text[64];
    // Zero has no finite logarithm, and converting an infinite or NaN result to int is undefined,
    // so these values keep the caller's decimals.
    if (value != 0.0 && std::isfinite(value)) {
        // Digits before the first significant one, counted from the decimal point.
        int leading = -static_cast<int>(std::floor(std::log10(std::fabs(value)))) - 1;
        // For 0.00234 the logarithm is about -2.6, its floor -3 and `leading` 2, the zeros after
        // the point. For 250 `leading` is -3: three significant digits already stand before the
        // point, so fewer decimals are needed.
        decimals = std::max(decimals, leading + TableSignificantDigits);
        if (decimals > MaxFixedDecimals) {
            // One less than the significant digits, because %e prints one digit ahead of the
            // point.
            std::snprintf(text, sizeof text, "%.*e", TableSignificantDigits - 1, value);
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Pair(const PixelSpot& spot) {
    return "(" + TableNumber(spot.X, PixelDecimals) + ", " + TableNumber(spot.Y, PixelDecimals) + ")";
}

double DelayMs(const EchoPath& path, double roomWidthMetres) {
    return ArrivalDelaySeconds(path.Length, roomWidthMetres) * 1000.0;
}

// Sets how many coordinate column pairs the CSV has; a scene without paths gives 0 and so no such
// columns.
std::size_t MostReflections(const EchoScene& echoes) {
    std::size_t most = 0;
    for (const EchoPath& path : echoes.Paths) most = std::max(most, path.Reflections().size());
    return most;
}

}  // namespace

// Formats every cell before laying out any line, since a column's width depends on all its rows.
// Without paths the result is the header line alone.
std::string EchoTableText(const EchoScene& echoes, double roomWidthMetres) {
    const std::vector<std::string> header{"rank",
                                          "i",
                                          "j",
                                          "order",
                                          "weight",
                                          "image x",
                                          "image y",
                                          "length px",
                                          "travel frames",
                                          "arrives in frame",
                                          "delay ms",
                                          "reflection points (x, y) px, from the source"};
    std::vector<std::vector<std::string>> rows{header};
    for (const EchoPath& path : echoes.Paths) {
        std::string reflections;
        for (const PixelSpot& spot : path.Reflections()) reflections += (reflections.empty() ? "" : " ") + Pair(spot);
        // Cells follow the order of `header` and must match it in number, because `widths` is
        // sized from the header and indexed by cell.
        rows.push_back({Whole(path.Rank), Whole(path.I), Whole(path.J), Whole(path.Order), Whole(path.Weight),
                        TableNumber(path.ImageX, RoomUnitDecimals), TableNumber(path.ImageY, RoomUnitDecimals),
                        TableNumber(path.Length, PixelDecimals), TableNumber(path.TravelFrames, PixelDecimals),
                        Whole(path.ArrivalFrame), TableNumber(DelayMs(path, roomWidthMetres), DelayDecimals),
                        reflections.empty() ? "-" : reflections});
    }
    // The header counts towards the widths, and no cell exceeds its column's width, so the
    // unsigned subtraction in the padding cannot wrap. With a width of 4, set by "rank", a rank of
    // 7 gets three spaces before it.
    std::vector<std::size_t> widths(header.size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        // Numbers right-aligned; the last column, of varying length, starts flush and is not padded.
        for (std::size_t c = 0; c + 1 < row.size(); ++c)
            line += std::string(widths[c] - row[c].size() + (c == 0 ? 0 : 2), ' ') + row[c];
        line += "  " + row.back();
        text += line + '\n';
    }
    return text;
}

// Writes reals through Exact, so a spreadsheet gets the full values and not the rounded ones of
// the text table. Cells need no quoting: they hold only numbers, and to_chars uses a point
// whatever the locale.
std::string EchoTableCsv(const EchoScene& echoes, double roomWidthMetres) {
    const std::size_t most = MostReflections(echoes);
    std::string text =
        "rank,i,j,order,weight,image_x,image_y,length_px,travel_frames,arrival_frame,delay_ms,reflections";
    // Names count from 1, while the row loop below indexes from 0. With `most` at 2 the header has
    // 12 + 4 = 16 columns.
    for (std::size_t k = 1; k <= most; ++k)
        text += ",reflection_" + std::to_string(k) + "_x,reflection_" + std::to_string(k) + "_y";
    text += '\n';
    for (const EchoPath& path : echoes.Paths) {
        std::span<const PixelSpot> reflections = path.Reflections();
        text += Whole(path.Rank) + ',' + Whole(path.I) + ',' + Whole(path.J) + ',' + Whole(path.Order) + ',' +
                Whole(path.Weight) + ',' + Exact(path.ImageX) + ',' + Exact(path.ImageY) + ',' + Exact(path.Length) +
                ',' + Exact(path.TravelFrames) + ',' + Whole(path.ArrivalFrame) + ',' +
                Exact(DelayMs(path, roomWidthMetres)) + ',' + Whole(static_cast<std::int64_t>(reflections.size()));
        // Shorter paths are filled with empty cells to keep all rows equally long: with `most` at
        // 3, a path with one reflection writes its x and y, then ",," twice.
        for (std::size_t k = 0; k < most; ++k)
            text += k < reflections.size() ? ',' + Exact(reflections[k].X) + ',' + Exact(reflections[k].Y)
                                           : std::string(",,");
        text += '\n';
    }
    return text;
}
