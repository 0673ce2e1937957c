// Shared fixture pieces: a fresh scene and headless platform, and a recorder of PlotPixel calls.
#pragma once

#include "platform/headless/headless_control.h"
#include "scene/scene_state.h"

#include <cstdint>
#include <vector>

struct Plot {
    std::int16_t X, Y;
    std::uint32_t Colour;
    bool operator==(const Plot&) const = default;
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
