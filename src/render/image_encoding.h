// PNG and animated GIF encodings of pages (0xRRGGBB pixels, row by row), built in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GifFileType;

/// A PNG of the page: palette-based with the fewest bits that hold its colours when it has at most
/// 256, RGB otherwise. No time or other varying chunk, so equal pages give equal bytes.
/// Returns "" or what went wrong.
std::string EncodePng(const std::uint32_t* pixels, int width, int height, std::vector<std::uint8_t>& png);

/// An animated GIF that loops forever, every frame a whole page in one fixed palette.
struct GifAnimation {
    GifFileType* File = nullptr;
    std::vector<std::uint8_t> Bytes;     ///< encoded bytes not yet taken by the caller
    std::vector<std::uint32_t> Palette;  ///< 0xRRGGBB, at most 256
    int Width = 0, Height = 0;
    int DelayCs = 0;                ///< display time of every frame, hundredths of a second
    std::vector<std::uint8_t> Row;  ///< palette indices of one row, reused
};

/// Starts the animation: screen size, global palette and the loop-forever extension.
std::string GifBegin(GifAnimation& gif, int width, int height, std::span<const std::uint32_t> palette, int delayCs);
/// Appends one frame; a pixel whose colour the palette lacks is an error.
std::string GifAddFrame(GifAnimation& gif, const std::uint32_t* pixels);
/// Writes the trailer into Bytes.
std::string GifEnd(GifAnimation& gif);
/// Frees the encoder after an error, keeping nothing.
void GifAbandon(GifAnimation& gif);
