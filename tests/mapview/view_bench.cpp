// tests/mapview/view_bench.cpp -- view_bench: what a frame of the turned view costs.
//
// Measures RenderMap at several headings and both ends of the game's zoom range on a
// 40 x 40 map with about a quarter of its pixels transparent, and beside it, in the same
// run and on the same frames, the closed-form renderer and the bare minimum of an inverse
// mapper (map_reference.h); then DrawRotatedSprite at the game's scales and a whole
// DrawFrame with all 201 slots on the screen. After the run it prints the ratios and ends
// with exit code 1 when RenderMap misses its targets by more than the allowed slack:
//     closed form / RenderMap >= 3     and     RenderMap / bare minimum <= 2.5.
// The frame's target (a tenth of a 1/240 s tick) is printed, not enforced; so are the
// targets of the vector paths: the best path at most the bare minimum (which is a scalar
// gather; the limit to aim near is a vector gather of the frame, about 60 % of it), and the
// HD map at k = 4 (1280 x 800) within 1.5 ms. Every path is measured on its own as well
// (BM_RenderMapPath, path 0 scalar, 1 AVX2, 2 AVX-512; skipped where the processor lacks it).
//
// Every case reports the median of its repetitions; the ratios compare processor times. DrawFrame ends with CopyToScreen, which
// on the headless machine moves its virtual clock; the tick limit is turned off here
// unless VW_TICK_LIMIT says otherwise, so long runs are not cut short.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/shell/mainloop.h"
#include "game/view/sine.h"
#include "game/view/view.h"
#include "gfx/text.h"
#include "tests/mapview/map_reference.h"

namespace {

constexpr int32_t FullScale = 65536;
constexpr int32_t HalfScale = 32768;

// Headings measured: both axes' step signs, the axis-aligned cases and odd angles.
constexpr int BenchHeadings[] = {0, 37, 64, 100, 160, 230};
constexpr int BenchScales[] = {HalfScale, FullScale};
static_assert(std::size(BenchHeadings) == 6, "six headings");

// Each case runs this often; its median counts.
constexpr int Repetitions = 5;

// How far the targets may be missed before the run counts as failed (timing noise).
constexpr double Slack = 1.3;
constexpr double SpeedupOverClosedForm = 3.0;
constexpr double CostOverBareMinimum = 2.5;

// The frame every case draws into.
std::vector<uint8_t> benchFrame(mapref::BackBufferBytes);
// The 64 KiB table the bare minimum reads.
std::vector<uint8_t> bareTable(65536);

// The realistic map: 40 x 40 cells of mixed tiles, 15% empty; 12% of the texels are 0,
// so about 25% of the pixels stay transparent.
void SetUpScene() {
    std::mt19937 random(2024);
    BuildSineTable();
    mapref::FillRandomSheet(random, 0.12);
    mapref::SetRandomMap(random, 40, 40, 0.15, false);
    for (uint8_t& byte : bareTable)
        byte = uint8_t(random());
    drawTarget = benchFrame.data();
}

void PlaceForCase(const benchmark::State& state) {
    mapref::PlaceShip(Angle(state.range(0)), 123456, -654321);
}

void BM_RenderMap(benchmark::State& state) {
    PlaceForCase(state);
    drawTarget = benchFrame.data();
    for (auto _ : state) {
        RenderMap(int32_t(state.range(1)));
        benchmark::ClobberMemory();
    }
}

void BM_ClosedForm(benchmark::State& state) {
    PlaceForCase(state);
    drawTarget = benchFrame.data();
    for (auto _ : state) {
        mapref::ClosedFormRenderMap(int32_t(state.range(1)));
        benchmark::ClobberMemory();
    }
}

void BM_BareMinimum(benchmark::State& state) {
    PlaceForCase(state);
    drawTarget = benchFrame.data();
    for (auto _ : state) {
        mapref::BareMinimumMap(int32_t(state.range(1)), bareTable.data());
        benchmark::ClobberMemory();
    }
}

void MapCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"heading", "z"});
    for (int h : BenchHeadings)
        for (int z : BenchScales)
            b->Args({h, z});
    b->Unit(benchmark::kMicrosecond);
    b->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
}

BENCHMARK(BM_RenderMap)->Apply(MapCases);

void BM_RenderMapPath(benchmark::State& state) {
    const MapPath path = MapPath(state.range(0));
    if (!MapPathAvailable(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    mapref::PlaceShip(Angle(state.range(1)), 123456, -654321);
    drawTarget = benchFrame.data();
    for (auto _ : state) {
        RenderMapWith(path, int32_t(state.range(2)));
        benchmark::ClobberMemory();
    }
}

void PathCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"path", "heading", "z"});
    for (int path = 0; path < 3; ++path)
        for (int h : BenchHeadings)
            for (int z : BenchScales)
                b->Args({path, h, z});
    b->Unit(benchmark::kMicrosecond);
    b->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
}
BENCHMARK(BM_RenderMapPath)->Apply(PathCases);

// The HD view's map at k times the resolution with the best path.
std::vector<uint8_t> hdFrame(size_t(320 * 6) * size_t(200 * 6));

void BM_HdMap(benchmark::State& state) {
    mapref::PlaceShip(Angle(state.range(1)), 123456, -654321);
    const int k = int(state.range(0));
    for (auto _ : state) {
        RenderMapAt(BestMapPath(), int32_t(state.range(2)), k, hdFrame.data());
        benchmark::ClobberMemory();
    }
}
void HdCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"k", "heading", "z"});
    for (int h : {37, 160})
        for (int z : BenchScales)
            b->Args({4, h, z});
    b->Args({3, 37, HalfScale});
    b->Args({6, 37, HalfScale});
    b->Unit(benchmark::kMicrosecond);
    b->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
}
BENCHMARK(BM_HdMap)->Apply(HdCases);
BENCHMARK(BM_ClosedForm)->Apply(MapCases);
BENCHMARK(BM_BareMinimum)->Apply(MapCases);

//-----------------------------------------------------------------------------
// Sprites and the whole frame
//-----------------------------------------------------------------------------

// A ship-like bitmap: a filled diamond with a transparent surround.
uint8_t spriteBitmap[TileBytes];
// Power-up icons for the inventory row.
uint8_t iconSheet[7 * TileBytes];
// The objects' display records and inventory heads.
SpriteRef sprites[ObjectSlots];
InventoryItem sentinels[ObjectSlots];
InventoryItem playerItems[3];

// One tenth of a 1/240 s tick, in microseconds.
constexpr double FrameTarget = 1e6 / 240.0 / 10.0;

void SetUpBitmaps() {
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            spriteBitmap[r * 16 + c] = std::abs(r - 8) + std::abs(c - 8) <= 7 ? uint8_t(32 + r + c) : 0;
    for (int n = 0; n < 7 * TileBytes; ++n)
        iconSheet[n] = uint8_t(n % 5 == 0 ? 0 : 100 + n / TileBytes);
}

void BM_DrawRotatedSprite(benchmark::State& state) {
    SetUpBitmaps();
    drawTarget = benchFrame.data();
    const int32_t scale = int32_t(state.range(0));
    Angle a = 0;
    for (auto _ : state) {
        const SpriteRef sprite{spriteBitmap, HalfSizeFor(a, scale), scale};
        DrawRotatedSprite(160, 100, a, sprite);
        a = Angle(a + 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawRotatedSprite)->ArgName("scale")->Arg(65536)->Arg(98304)
    ->Repetitions(Repetitions)->DisplayAggregatesOnly(true);

// Fills all 201 slots: the player in slot 0 with three power-ups, and 200 ships laid out on a
// 20 x 10 grid of screen positions at the player's heading, every one fully on the screen.
// Returns how many are on the screen after projection.
int SetUpFullTable(Angle heading) {
    SetUpBitmaps();
    std::memset(static_cast<void*>(ObjectTable), 0, sizeof ObjectTable);
    for (int slot = 0; slot < ObjectSlots; ++slot) {
        sprites[slot] = SpriteRef{spriteBitmap, 0, 0};
        sentinels[slot] = InventoryItem{-1, -1, nullptr};
        GameObject& object = ObjectTable[slot];
        object.sprite = &sprites[slot];
        object.inventory = &sentinels[slot];
        object.flags = uint8_t(inUse | collidable);
        object.heading = Angle(slot * 37);
        object.radarColour = uint8_t(slot % 3 == 0 ? 12 : 0);
    }
    mapref::PlaceShip(heading, 123456, -654321);
    ObjectTable[0].heading = heading;
    ObjectTable[0].speed = 900;
    for (int n = 0; n < 3; ++n)
        playerItems[n] = InventoryItem{int16_t(n * 2), 100, n < 2 ? &playerItems[n + 1] : nullptr};
    sentinels[0].next = &playerItems[0];
    PowerUpSheet = iconSheet;

    // Screen offset (u, v) from the centre is (-dX sin h + dY cos h, -dX cos h - dY sin h).
    const double angle = heading * 2.0 * 3.14159265358979 / 256.0;
    for (int n = 0; n < ObjectSlots - 1; ++n) {
        const double u = 14 + (n % 20) * 15 - 160.0;
        const double v = 14 + (n / 20) * 17 - 100.0;
        const double dX = -(u * std::sin(angle) + v * std::cos(angle)) * 256.0;
        const double dY = (u * std::cos(angle) - v * std::sin(angle)) * 256.0;
        ObjectTable[n + 1].posX = ObjectTable[0].posX + WorldCoord(std::lround(dX));
        ObjectTable[n + 1].posY = ObjectTable[0].posY + WorldCoord(std::lround(dY));
    }
    ProjectObjects();
    int shown = 0;
    for (const GameObject& object : ObjectTable)
        shown += (object.flags & onScreen) != 0;
    return shown;
}

void BM_DrawFrame(benchmark::State& state) {
    const int shown = SetUpFullTable(Angle(state.range(0)));
    if (shown != ObjectSlots) {
        state.SkipWithError("not every object is on the screen");
        return;
    }
    drawTarget = benchFrame.data();
    rowWidth = 320;
    SelectFont(8);
    FrameTicks = 4;
    for (auto _ : state) {
        DrawFrame();
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = shown;
}
BENCHMARK(BM_DrawFrame)->ArgName("heading")->Arg(37)->Arg(160)->Unit(benchmark::kMicrosecond)
    ->Repetitions(Repetitions)->DisplayAggregatesOnly(true);

//-----------------------------------------------------------------------------
// Ratios
//-----------------------------------------------------------------------------

// Prints and keeps each case's median time per iteration (µs), keyed "family/args"; the
// other aggregates are left out of the table. A case run without repetitions has no
// median; its single figure stands in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> microseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            // Processor time of the one thread: on a shared machine the wall clock also
            // counts the time others had the core.
            microseconds[key] = run.GetAdjustedCPUTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
};

// The sum over all map cases of one family's times, or 0 when one is missing. prefix goes
// in front of the heading (the path's argument).
double FamilyTotal(const RatioReporter& reporter, const char* family, const std::string& prefix = "") {
    double total = 0;
    for (int h : BenchHeadings) {
        for (int z : BenchScales) {
            const std::string name =
                std::string(family) + "/" + prefix + "heading:" + std::to_string(h) + "/z:" + std::to_string(z);
            const auto found = reporter.microseconds.find(name);
            if (found == reporter.microseconds.end())
                return 0;
            total += found->second;
        }
    }
    return total;
}

// Prints the ratios; false when a RenderMap target is missed beyond the slack.
bool ReportRatios(const RatioReporter& reporter) {
    const double cases = double(std::size(BenchHeadings) * std::size(BenchScales));
    const double render = FamilyTotal(reporter, "BM_RenderMap");
    const double closed = FamilyTotal(reporter, "BM_ClosedForm");
    const double bare = FamilyTotal(reporter, "BM_BareMinimum");
    if (render <= 0 || closed <= 0 || bare <= 0) {
        std::printf("\nratios: not all map cases ran (filtered?); no targets checked\n");
        return true;
    }
    const double speedup = closed / render;
    const double cost = render / bare;
    const bool speedupMet = speedup >= SpeedupOverClosedForm;
    const bool costMet = cost <= CostOverBareMinimum;
    std::printf("\nmean per frame over %d map cases: RenderMap %.1f us, closed form %.1f us, bare minimum %.1f us (medians)\n",
                int(cases), render / cases, closed / cases, bare / cases);
    std::printf("closed form / RenderMap  = %.2f  (target >= %.1f: %s)\n", speedup, SpeedupOverClosedForm,
                speedupMet ? "met" : "MISSED");
    std::printf("RenderMap / bare minimum = %.2f  (target <= %.1f: %s)\n", cost, CostOverBareMinimum,
                costMet ? "met" : "MISSED");
    std::printf("best map path on this processor: %s\n", MapPathName(BestMapPath()));
    constexpr double VectorTarget = 1.0;   // the best path at most the bare (scalar) gather
    for (int path = 0; path < 3; ++path) {
        const double total = FamilyTotal(reporter, "BM_RenderMapPath", "path:" + std::to_string(path) + "/");
        if (total <= 0) {
            std::printf("%-6s path: not measured (not available or filtered)\n", MapPathName(MapPath(path)));
            continue;
        }
        std::printf("%-6s path: %.1f us per frame, / bare minimum = %.2f%s\n", MapPathName(MapPath(path)),
                    total / cases, total / bare,
                    MapPath(path) == BestMapPath()
                        ? (total / bare <= VectorTarget ? "  (target <= 1.0, aim near 0.6: met)"
                                                        : "  (target <= 1.0, aim near 0.6: MISSED)")
                        : "");
    }
    constexpr double HdTarget = 1500.0;   // microseconds for the HD map at k = 4
    for (const auto& [name, microseconds] : reporter.microseconds) {
        if (name.rfind("BM_HdMap/", 0) == 0)
            std::printf("%s: %.1f us%s\n", name.c_str(), microseconds,
                        name.rfind("BM_HdMap/k:4/", 0) == 0
                            ? (microseconds <= HdTarget ? " (target <= 1500 us: met)" : " (target <= 1500 us: MISSED)")
                            : "");
    }
    for (const auto& [name, microseconds] : reporter.microseconds) {
        if (name.rfind("BM_DrawFrame/", 0) == 0)
            std::printf("%s: %.1f us per frame (target < %.1f us, a tenth of a tick: %s)\n", name.c_str(),
                        microseconds, FrameTarget, microseconds < FrameTarget ? "met" : "MISSED");
    }
    const bool withinSlack = speedup * Slack >= SpeedupOverClosedForm && cost <= CostOverBareMinimum * Slack;
    if (!withinSlack)
        std::printf("FAILED: RenderMap misses its targets by more than %.0f%%\n", (Slack - 1) * 100);
    return withinSlack;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("VW_TICK_LIMIT", "0", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SetUpScene();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return ReportRatios(reporter) ? 0 : 1;
}
