// What a frame costs over the headless backend, set against the locked pixel writes it cannot avoid.
#include "app/frame_loop.h"
#include "arithmetic/float_environment.h"
#include "geometry/mirror_images.h"
#include "geometry/path_drawing.h"
#include "platform/headless/headless_control.h"
#include "platform/page_store.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

/// Where the two points stand, as pointer pixels; a negative source column keeps the defaults.
struct Placement {
    const char* Name;
    int SourceX, SourceY;
    int ListenerX, ListenerY;
};

// The defaults draw about 4,250 dots a frame; the two far placements about 4,640, the most any
// placement reaches, and the wall one also walks four crossings on several paths.
constexpr Placement Placements[] = {
    {"defaults", -1, -1, -1, -1},
    {"far_corners", 1, 1, 798, 598},
    {"source_on_wall", 799, 599, 0, 0},
};

/// Frames in one cycle of the phase: every benchmark averages over whole cycles of dot positions.
constexpr int PhaseCycle = 11;

/// A fresh headless run that has reached `placement` the way the program does: by clicks.
void StartRun(const Placement& placement) {
    Scene = SceneState{};
    HeadlessReset();
    HeadlessEndAfterFrame(std::numeric_limits<std::int64_t>::max());
    if (placement.SourceX >= 0) {
        const auto at = [](int v) { return static_cast<std::uint16_t>(v); };
        HeadlessScheduleMouse(1, at(placement.SourceX), at(placement.SourceY), SourceButton);
        HeadlessScheduleMouse(2, at(placement.ListenerX), at(placement.ListenerY), ListenerButtons);
        HeadlessScheduleMouse(3, at(placement.ListenerX), at(placement.ListenerY), 0);
    }
    OpenFrameLoop();
    for (int frame = 0; frame < 3; ++frame) RunOneFrame();
}

void SetDotsCounter(benchmark::State& state, std::int64_t plotsBefore) {
    state.counters["dots"] =
        benchmark::Counter(static_cast<double>(HeadlessPlotCount() - plotsBefore), benchmark::Counter::kAvgIterations);
}

void BenchRebuildImageTable(benchmark::State& state, const Placement& placement) {
    StartRun(placement);
    for (auto _ : state) {
        RebuildImageTable();
        benchmark::DoNotOptimize(Scene.Weight);
    }
}

void BenchDrawReflectedPaths(benchmark::State& state, const Placement& placement) {
    StartRun(placement);
    RebuildImageTable();
    const std::int64_t plotsBefore = HeadlessPlotCount();
    for (auto _ : state) DrawReflectedPaths();
    SetDotsCounter(state, plotsBefore);
}

// What the frame computes between reading the mouse and flipping the pages.
void BenchFrameComputation(benchmark::State& state, const Placement& placement) {
    StartRun(placement);
    const std::int64_t plotsBefore = HeadlessPlotCount();
    for (auto _ : state) {
        RebuildImageTable();
        DrawReflectedPaths();
    }
    SetDotsCounter(state, plotsBefore);
}

// The whole frame: mouse, computation, page flip, the 4 ms pause (which the headless backend does
// not sleep), the clear of a 1.9 MB page and the key check.
void BenchRunOneFrame(benchmark::State& state, const Placement& placement) {
    StartRun(placement);
    const std::int64_t plotsBefore = HeadlessPlotCount();
    for (auto _ : state) benchmark::DoNotOptimize(RunOneFrame());
    SetDotsCounter(state, plotsBefore);
}

struct RecordedPlot {
    std::int16_t X, Y;
};

/// Every PlotPixel call of one phase cycle, frame by frame.
struct CycleRecording {
    std::vector<RecordedPlot> Plots;
    std::vector<std::size_t> FrameEnds;
};

void RecordPlot(std::int16_t x, std::int16_t y, std::uint32_t, void* recording) {
    static_cast<CycleRecording*>(recording)->Plots.push_back({x, y});
}

/// How a floor benchmark writes one recorded dot.
using DotWriter = void (*)(std::int16_t x, std::int16_t y, std::uint32_t colour);

// The floor: the same pixel writes as the placement's frames, with nothing computed, each one either
// clipped, locked and stored on the page (PagesPlot), or handed to the backend as the frame hands
// it, one PlotPixel call a dot, which is the part of a frame that no drawing code can avoid.
void BenchFloor(benchmark::State& state, const Placement& placement, DotWriter write) {
    StartRun(placement);
    CycleRecording cycle;
    HeadlessSetPlotHook(&RecordPlot, &cycle);
    for (int frame = 0; frame < PhaseCycle; ++frame) {
        RebuildImageTable();
        DrawReflectedPaths();
        cycle.FrameEnds.push_back(cycle.Plots.size());
    }
    HeadlessSetPlotHook(nullptr, nullptr);

    std::size_t frame = 0;
    std::int64_t writes = 0;
    for (auto _ : state) {
        const std::size_t begin = frame == 0 ? 0 : cycle.FrameEnds[frame - 1];
        const std::size_t end = cycle.FrameEnds[frame];
        for (std::size_t k = begin; k < end; ++k) write(cycle.Plots[k].X, cycle.Plots[k].Y, DotColour);
        writes += static_cast<std::int64_t>(end - begin);
        frame = (frame + 1) % PhaseCycle;
    }
    state.counters["dots"] = benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
}

void BenchLockAndStoreFloor(benchmark::State& state, const Placement& placement) {
    BenchFloor(state, placement, &PagesPlot);
}
void BenchPlotPixelFloor(benchmark::State& state, const Placement& placement) {
    BenchFloor(state, placement, &PlotPixel);
}

/// The two floors every frame benchmark is set against.
constexpr const char* FloorNames[] = {"LockAndStoreFloor", "PlotPixelFloor"};
/// The benchmarks whose cost is set against the floor of the same placement.
constexpr const char* ComparedNames[] = {"FrameComputation", "DrawReflectedPaths", "RunOneFrame"};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

/// The console report, followed by each benchmark's CPU time as a multiple of its placement's floor:
/// the median of the repetitions when --benchmark_repetitions asks for several.
class FloorRatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal: a report piped to a file stays plain text.
    FloorRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With --benchmark_report_aggregates_only only the aggregates arrive here.
            if (run.run_type == Run::RT_Iteration)
                CpuTimes[run.run_name.str()].push_back(run.GetAdjustedCPUTime());
            else if (run.aggregate_name == "median")
                MedianCpuTimes[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override {
        std::ostream& out = GetOutputStream();
        for (const char* floorName : FloorNames) {
            bool header = false;
            for (const Placement& placement : Placements) {
                const double floorTime = CpuTime(std::string(floorName) + "/" + placement.Name);
                if (floorTime <= 0) continue;
                for (const char* name : ComparedNames) {
                    const double time = CpuTime(std::string(name) + "/" + placement.Name);
                    if (time <= 0) continue;
                    if (!header) {
                        out << "\nCPU time over " << floorName << " of the same placement:\n";
                        header = true;
                    }
                    out << "  " << name << "/" << placement.Name << ": " << std::fixed << std::setprecision(2)
                        << time / floorTime << " x\n";
                }
            }
        }
        ConsoleReporter::Finalize();
    }

private:
    /// CPU time per iteration of the named benchmark, or 0 when it did not run.
    double CpuTime(const std::string& name) const {
        if (const auto median = MedianCpuTimes.find(name); median != MedianCpuTimes.end()) return median->second;
        if (const auto runs = CpuTimes.find(name); runs != CpuTimes.end()) return Median(runs->second);
        return 0;
    }

    std::map<std::string, std::vector<double>> CpuTimes;
    std::map<std::string, double> MedianCpuTimes;
};

void RegisterAll() {
    using Bench = void (*)(benchmark::State&, const Placement&);
    const struct {
        const char* Name;
        Bench Function;
    } benches[] = {
        {"RebuildImageTable", &BenchRebuildImageTable}, {"DrawReflectedPaths", &BenchDrawReflectedPaths},
        {"FrameComputation", &BenchFrameComputation},   {"RunOneFrame", &BenchRunOneFrame},
        {FloorNames[0], &BenchLockAndStoreFloor},       {FloorNames[1], &BenchPlotPixelFloor},
    };
    for (const Placement& placement : Placements) {
        for (const auto& bench : benches) {
            const std::string name = std::string(bench.Name) + "/" + placement.Name;
            benchmark::RegisterBenchmark(name.c_str(), bench.Function, placement)->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The program's rounding and precision; its traps stay off here, where library code runs too.
    EstablishFloatingPointEnvironment();
    MaskFloatingPointTraps();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
