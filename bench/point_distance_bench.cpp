// SPDX-License-Identifier: MIT
// point_distance against the double path it falls back from, the C library's
// hypotf and the float-only formula, all over the same inputs and in the same
// loop: one call per input, each result kept.
#include "point_distance.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Points {
    float x1, y1, x2, y2;
};

// Abscissae of any scale from 2^-60 to 2^60, ordinates of the same scale or
// up to 2^30 below it, so that a sum keeps both squares or little of the
// smaller one. Few enough points for the first-level cache.
const std::vector<Points>& inputs()
{
    static const std::vector<Points> points = [] {
        std::mt19937_64 random(0x5eed'be4c'0001U);
        std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
        std::uniform_int_distribution<int> scale(-60, 60);
        std::uniform_int_distribution<int> spread(0, 30);
        std::vector<Points> result(4096);
        for (Points& p : result) {
            const int first = scale(random);
            const int second = first - spread(random);
            p = {std::ldexp(unit(random), first), std::ldexp(unit(random), second),
                 std::ldexp(unit(random), first), std::ldexp(unit(random), second)};
        }
        return result;
    }();
    return points;
}

template <typename Distance> void time_distance(benchmark::State& state, Distance distance)
{
    const std::vector<Points>& points = inputs();
    for (auto _ : state) {
        for (const Points& p : points) {
            float result = distance(p.x1, p.y1, p.x2, p.y2);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void BM_point_distance(benchmark::State& state) { time_distance(state, point_distance); }

void BM_double_path(benchmark::State& state)
{
    time_distance(state, [](float x1, float y1, float x2, float y2) {
        const float dx = x1 - x2;
        const float dy = y1 - y2;
        return static_cast<float>(
            std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    });
}

void BM_hypotf(benchmark::State& state)
{
    time_distance(state,
                  [](float x1, float y1, float x2, float y2) { return hypotf(x1 - x2, y1 - y2); });
}

void BM_naive_sqrtf(benchmark::State& state)
{
    time_distance(state, [](float x1, float y1, float x2, float y2) {
        const float dx = x1 - x2;
        const float dy = y1 - y2;
        return std::sqrt(dx * dx + dy * dy);
    });
}

} // namespace

BENCHMARK(BM_point_distance);
BENCHMARK(BM_double_path);
BENCHMARK(BM_hypotf);
BENCHMARK(BM_naive_sqrtf);

BENCHMARK_MAIN();
