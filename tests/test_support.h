// Shared fixture pieces: a fresh scene and headless platform, a recorder of PlotPixel calls, the
// surface's size in the forms tests use, and pictures compared with a message that says where.
#pragma once

#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"
#include "test_surface.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/// "" when two pages hold the same pixels, else how many differ and the first of them.
inline std::string PictureDifference(const std::uint32_t* actual, const std::uint32_t* expected) {
    int differing = 0, first = -1;
    for (int k = 0; k < SurfacePixels; ++k) {
        if (actual[k] == expected[k]) continue;
        if (differing++ == 0) first = k;
    }
    if (differing == 0) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%d pixels differ, first (%d, %d) = 0x%06X, expected 0x%06X", differing,
                  first % SurfaceWidth, first / SurfaceWidth, static_cast<unsigned>(actual[first]),
                  static_cast<unsigned>(expected[first]));
    return text;
}

struct Plot {
    std::int16_t X, Y;
    std::uint32_t Colour;
    bool operator==(const Plot&) const = default;
};

/// The first index at which two dot lists differ, for failure messages.
inline std::string FirstDifference(const std::vector<Plot>& actual, const std::vector<Plot>& expected) {
    for (std::size_t k = 0; k < std::min(actual.size(), expected.size()); ++k)
        if (!(actual[k] == expected[k]))
            return "dot " + std::to_string(k) + " at (" + std::to_string(actual[k].X) + ", " +
                   std::to_string(actual[k].Y) + "), expected (" + std::to_string(expected[k].X) + ", " +
                   std::to_string(expected[k].Y) + ")";
    return std::to_string(actual.size()) + " dots, expected " + std::to_string(expected.size());
}

/// A xorshift generator spelled out here, so that every machine and library draws the same cases.
struct SpelledOutRandom {
    std::uint64_t State = 0x9E3779B97F4A7C15u;
    std::uint64_t Next() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return State;
    }
    /// Uniform in [low, high), from the top 53 bits.
    double Uniform(double low, double high) {
        return low + (high - low) * (static_cast<double>(Next() >> 11) * 0x1p-53);
    }
};

/// Collects every PlotPixel call while it lives.
struct PlotRecorder {
    std::vector<Plot> Plots;
    PlotRecorder() { HeadlessSetPlotHook(&PlotRecorder::Record, this); }
    ~PlotRecorder() { HeadlessSetPlotHook(nullptr, nullptr); }
    PlotRecorder(const PlotRecorder&) = delete;
    PlotRecorder& operator=(const PlotRecorder&) = delete;
    static void Record(std::int16_t x, std::int16_t y, std::uint32_t colour, void* self) {
        static_cast<PlotRecorder*>(self)->Plots.push_back({x, y, colour});
    }
};

/// The scene as the program starts it, and a headless window open on page 0.
inline void FreshScene() {
    Scene = SceneState{};
    HeadlessReset();
}

/// The scene at the default positions with phase 0, as just before the first frame draws.
inline void DefaultPositions() {
    Scene.SourceX = SourceDefaultX;
    Scene.SourceY = SourceDefaultY;
    Scene.ListenerX = ListenerDefaultX;
    Scene.ListenerY = ListenerDefaultY;
    Scene.Phase = 0.0;
}
