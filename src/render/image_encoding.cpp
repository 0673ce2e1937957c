// PNG and animated GIF encodings of pages (0xRRGGBB pixels, row by row), built in memory.
#include "render/image_encoding.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

namespace {

// Turns pages of packed pixels into PNG and GIF bytes through libpng and giflib. EncodePng does
// its work in one call: it gathers the colours, then writes either indices with a colour map or
// plain RGB samples. The GIF side runs over several calls that share a GifAnimation: GifBegin
// opens the encoder, GifAddFrame turns pixels into palette indices, and GifEnd closes it, while
// giflib's output gathers in Bytes. A GIF call that fails once the encoder is open also closes it
// and empties Bytes.
constexpr std::size_t MaxPaletteEntries = 256;

std::uint8_t Red(std::uint32_t colour) { return static_cast<std::uint8_t>(colour >> 16); }
std::uint8_t Green(std::uint32_t colour) { return static_cast<std::uint8_t>(colour >> 8); }
std::uint8_t Blue(std::uint32_t colour) { return static_cast<std::uint8_t>(colour); }

std::string ColourName(std::uint32_t colour) {
    char name[16];
    std::snprintf(name, sizeof name, "#%06X", colour & 0xFFFFFFu);
    return name;
}

// The colours of the page in order of first appearance, or an empty list past 256.
std::vector<std::uint32_t> PaletteOf(const std::uint32_t* pixels, std::size_t count) {
    std::vector<std::uint32_t> palette;
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t colour = pixels[k] & 0xFFFFFFu;
        // Comparing with the previous pixel first spares the linear search of the palette for most
        // of a flat page.
        if (k > 0 && colour == (pixels[k - 1] & 0xFFFFFFu)) continue;  // runs of one colour are the rule
        if (std::find(palette.begin(), palette.end(), colour) != palette.end()) continue;
        // The 257th distinct colour ends the scan, since an index must fit in one byte; EncodePng
        // takes the empty list as the sign to write RGB.
        if (palette.size() == MaxPaletteEntries) return {};
        palette.push_back(colour);
    }
    return palette;
}

std::string PngResult(png_image& image, const char* what) {
    std::string error = std::string("PNG encoder failed ") + what + ": " + image.message;
    png_image_free(&image);
    return error;
}

// giflib hands over its output here; UserData is the Bytes vector that GifBegin passed to
// EGifOpen. Returning the full count tells giflib that the write succeeded.
int GifWriteToMemory(GifFileType* file, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(file->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

// The code comes by value, so callers may pass gif.File->Error: it is read before GifAbandon
// closes the file that holds it.
std::string GifFailure(GifAnimation& gif, const char* what, int code) {
    GifAbandon(gif);
    return std::string("GIF encoder failed ") + what + ": " + GifErrorString(code);
}

}  // namespace

std::string EncodePng(const std::uint32_t* pixels, int width, int height, std::vector<std::uint8_t>& png) {
    // Both sides are widened before the product, so a large page does not overflow int.
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> palette = PaletteOf(pixels, count);
    png_image image{};
    // libpng refuses an image whose version field does not match its own constant.
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    std::vector<std::uint8_t> samples;
    std::vector<std::uint8_t> colourMap;
    if (!palette.empty()) {
        // With at most 16 entries libpng packs the indices into 1, 2 or 4 bits.
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = static_cast<png_uint_32>(palette.size());
        for (std::uint32_t colour : palette)
            colourMap.insert(colourMap.end(), {Red(colour), Green(colour), Blue(colour)});
        samples.resize(count);
        // The palette was built from these same pixels, so each search succeeds and the index is
        // at most 255.
        for (std::size_t k = 0; k < count; ++k)
            samples[k] = static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), pixels[k] & 0xFFFFFFu) -
                                                   palette.begin());
    } else {
        image.format = PNG_FORMAT_RGB;
        samples.reserve(count * 3);
        for (std::size_t k = 0; k < count; ++k)
            samples.insert(samples.end(), {Red(pixels[k]), Green(pixels[k]), Blue(pixels[k])});
    }
    png_alloc_size_t size = 0;
    const void* map = colourMap.empty() ? nullptr : colourMap.data();
    // With a null buffer libpng only reports through size how many bytes the PNG needs. The row
    // stride of 0 means rows packed without gaps.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, map))
        return PngResult(image, "sizing");
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, samples.data(), 0, map))
        return PngResult(image, "writing");
    // The writing call sets size to the bytes it really wrote, so the vector ends where the PNG
    // does.
    png.resize(size);
    png_image_free(&image);
    return "";
}

std::string GifBegin(GifAnimation& gif, int width, int height, std::span<const std::uint32_t> palette, int delayCs) {
    if (palette.empty() || palette.size() > MaxPaletteEntries) return "GIF palette needs 1 to 256 colours";
    // Bytes starts empty but later writes only append, so a caller may take what is there between
    // frames.
    gif.Bytes.clear();
    gif.Palette.assign(palette.begin(), palette.end());
    gif.Width = width;
    gif.Height = height;
    gif.DelayCs = delayCs;
    gif.Row.assign(static_cast<std::size_t>(width), 0);
    int code = 0;
    // giflib keeps the address of gif.Bytes until the file is closed, so the GifAnimation must not
    // be moved or copied elsewhere in the meantime.
    gif.File = EGifOpen(&gif.Bytes, &GifWriteToMemory, &code);
    if (gif.File == nullptr) return GifFailure(gif, "opening", code);
    // Selects GIF89a, which the loop and frame delay extensions need. It must come before the
    // screen descriptor, because the version is part of the header written there.
    EGifSetGifVersion(gif.File, true);

    // A GIF colour table has a power of two entries; the ones past the palette stay black and unused.
    int bits = 1;
    while ((1u << bits) < palette.size()) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (map == nullptr) return GifFailure(gif, "making the palette", D_GIF_ERR_NOT_ENOUGH_MEM);
    for (int k = 0; k < map->ColorCount; ++k) {
        std::uint32_t colour = k < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(k)] : 0;
        map->Colors[k] = GifColorType{Red(colour), Green(colour), Blue(colour)};
    }
    int status = EGifPutScreenDesc(gif.File, width, height, bits, 0, map);
    // giflib has made its own copy of the map by now, so it is freed before the status check and
    // neither outcome leaks it.
    GifFreeMapObject(map);
    if (status == GIF_ERROR) return GifFailure(gif, "writing the screen", gif.File->Error);

    // The application extension that browsers read as "repeat forever" (a loop count of 0).
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The 1 is the sub-block's identifier; the two zeros are the loop count, low byte first.
    static const GifByteType loopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.File, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.File, sizeof netscape, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.File, sizeof loopForever, loopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif.File) == GIF_ERROR)
        return GifFailure(gif, "writing the loop extension", gif.File->Error);
    return "";
}

std::string GifAddFrame(GifAnimation& gif, const std::uint32_t* pixels) {
    GraphicsControlBlock control{};
    // The control block has to precede the image descriptor it applies to. Leaving the old frame
    // in place is enough, because the next one covers the whole page.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = gif.DelayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif.File, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif.File, 0, 0, gif.Width, gif.Height, false, nullptr) == GIF_ERROR)
        return GifFailure(gif, "starting a frame", gif.File->Error);
    for (int y = 0; y < gif.Height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(gif.Width);
        for (int x = 0; x < gif.Width; ++x) {
            std::uint32_t colour = row[x] & 0xFFFFFFu;
            auto found = std::find(gif.Palette.begin(), gif.Palette.end(), colour);
            if (found == gif.Palette.end()) {
                // The descriptor and perhaps some rows are already written, so the frame cannot be
                // taken back and the whole animation is given up.
                GifAbandon(gif);
                return "colour " + ColourName(colour) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") is not in the GIF palette";
            }
            gif.Row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(found - gif.Palette.begin());
        }
        if (EGifPutLine(gif.File, gif.Row.data(), gif.Width) == GIF_ERROR)
            return GifFailure(gif, "writing a row", gif.File->Error);
    }
    return "";
}

std::string GifEnd(GifAnimation& gif) {
    int code = 0;
    // Closing writes the trailer through GifWriteToMemory, so Bytes is a complete GIF only after
    // this call.
    int status = EGifCloseFile(gif.File, &code);
    gif.File = nullptr;  // closed even when it fails
    if (status == GIF_ERROR) {
        gif.Bytes.clear();
        return std::string("GIF encoder failed closing: ") + GifErrorString(code);
    }
    return "";
}

void GifAbandon(GifAnimation& gif) {
    if (gif.File != nullptr) {
        int code = 0;
        EGifCloseFile(gif.File, &code);
        gif.File = nullptr;
    }
    // Cleared after closing, because closing may itself append to Bytes. With no open file this is
    // all that happens, so a second call does no harm.
    gif.Bytes.clear();
}
