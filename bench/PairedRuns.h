#pragma once
// The one way every benchmark compares our side with its peer. Both sides warm up once, untimed
// and equally; then they alternate, in a shuffled order, over repetitions. A repetition's ratio is
// our time over the peer's for the same number of calls, and the printed figure is the median of
// those ratios with their spread, so one lucky or unlucky moment of a busy machine moves neither:
//
//   ratio NAME MEDIAN min=.. max=.. ours=..ms peer=..ms reps=N
//
// A pair run on one CPU is named NAME_1t and has every thread of the process, both sides' and any
// worker's, on that CPU, and is timed by the processor time of the process (the clock's ratio is
// printed beside it); a pair run on all CPUs keeps its plain name, is timed by the clock, and says
// in the notes how many threads each side may use.
//
// A run with SNIPWELL_VECTOR_PATHS narrowed ("256", "none") names its pairs NAME_256 or NAME_none
// (after _1t); where the processor lacks the width asked, a pair is not run and says so:
//
//   unrun NAME_1t_256: the processor lacks AVX2 (it has sse2 ...)
//
// A pair that reports its vector width ends its ratio line with the widths its side ran and the
// processor's vector features: `width=256 processor=sse2,ssse3,...`.

#include "bench/BenchNotes.h"
#include "bench/SingleCpu.h"
#include "platform/environment.h"
#include "platform/row_bands.h"
#include "platform/vector_widths.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace pairedruns {

// The least any pair repeats, and what most do.
constexpr int fewestRepetitions = 7;
constexpr int usualRepetitions = 9;

enum class Cpus { all, one };

// One side of a pair. `run` is timed; `prepare`, when given, runs untimed before every call of
// `run` (a fresh window, an emptied folder). A side that fails throws; the pair is then reported
// as an error rather than as a ratio.
struct Side {
    std::function<void()> run;
    std::function<void()> prepare = {};
};

struct Pair {
    std::string name;
    Side ours;
    Side peer;
    // Called once after the warm-ups, when both sides have made their output: empty when the
    // outputs agree (exactly, or within the tolerance the benchmark states), else what differs.
    std::function<std::string()> check = {};
    int repetitions = usualRepetitions;
    // A repetition makes as many calls of each side as fill about this long, at least one.
    double leastRepetitionMs = 60;
    // What each side may use when run on all CPUs, for the notes ("ours 8 threads, peer 1").
    std::string threads = {};
    // Whether the ratio line says which vector widths our side's pixel loops ran.
    bool reportsVectorWidth = false;
};

struct Result {
    bool measured = false;
    double median = 0;
    double fewest = 0;
    double most = 0;
};

namespace detail {

using Clock = std::chrono::steady_clock;

// A call's time on the clock and the processor time the whole process spent in it.
struct Spent {
    double wallMs = 0;
    double processorMs = 0;
};

inline double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

inline Spent timedCall(const Side& side)
{
    if (side.prepare)
        side.prepare();
    const double processorStart = processorMs();
    const auto start = Clock::now();
    side.run();
    const auto end = Clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), processorMs() - processorStart};
}

// The mean of a number of calls.
inline Spent timedCalls(const Side& side, int calls)
{
    Spent total;
    for (int call = 0; call < calls; ++call) {
        const Spent spent = timedCall(side);
        total.wallMs += spent.wallMs;
        total.processorMs += spent.processorMs;
    }
    return {total.wallMs / calls, total.processorMs / calls};
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline void print(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// On all CPUs the clock is the measure, as the person waiting sees it. On one CPU it is the
// processor time of the process, which with every thread on that CPU is the clock's time less the
// slices other programs of a busy machine took from it; the clock's ratio is printed beside it.
inline Result measure(const Pair& pair, const std::string& name, Cpus cpus)
{
    winstub::forgetVectorWidthsRan();
    // The warm-ups are timed only to choose how many calls fill a repetition; they count nowhere.
    const double warmOurs = timedCall(pair.ours).wallMs;
    const double warmPeer = timedCall(pair.peer).wallMs;
    if (pair.check) {
        const std::string difference = pair.check();
        if (!difference.empty()) {
            print("error " + name + ": the outputs differ: " + difference);
            return {};
        }
    }
    const double slower = std::max({warmOurs, warmPeer, 1e-3});
    const int calls = std::clamp(int(std::ceil(pair.leastRepetitionMs / slower)), 1, 100000);
    const int repetitions = std::max(pair.repetitions, fewestRepetitions);
    const bool byProcessor = cpus == Cpus::one;
    // Seeded by the name, so a run is repeatable and the order does not follow the pair's place.
    std::mt19937 order(uint32_t(std::hash<std::string>()(name)));
    std::vector<double> ratios, wallRatios, oursMs, peerMs;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        Spent ours, peer;
        if (order() & 1) {
            ours = timedCalls(pair.ours, calls);
            peer = timedCalls(pair.peer, calls);
        } else {
            peer = timedCalls(pair.peer, calls);
            ours = timedCalls(pair.ours, calls);
        }
        const double oursTime = byProcessor ? ours.processorMs : ours.wallMs;
        const double peerTime = byProcessor ? peer.processorMs : peer.wallMs;
        ratios.push_back(oursTime / std::max(peerTime, 1e-9));
        wallRatios.push_back(ours.wallMs / std::max(peer.wallMs, 1e-9));
        oursMs.push_back(oursTime);
        peerMs.push_back(peerTime);
    }
    Result result{true, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end())};
    char line[512];
    std::snprintf(line, sizeof line, "ratio %s %.3f min=%.3f max=%.3f ours=%.2fms peer=%.2fms reps=%d",
                  name.c_str(), result.median, result.fewest, result.most, median(oursMs), median(peerMs),
                  repetitions);
    std::string text = line;
    if (byProcessor) {
        std::snprintf(line, sizeof line, " processor_time wall=%.3f", median(wallRatios));
        text += line;
    }
    if (pair.reportsVectorWidth) {
        std::string features = winstub::processorVectorFeatures();
        std::replace(features.begin(), features.end(), ' ', ',');
        text += " width=" + winstub::vectorWidthsText(winstub::vectorWidthsRan()) + " processor=" + features;
    }
    print(text);
    return result;
}

} // namespace detail

// The threads our row-band loops may use here, for the notes of a threaded pair.
inline std::string rowBandThreads()
{
    // The row bands' own ceiling is eight threads.
    return std::to_string(std::min<int64_t>(8, winstub::usableProcessors()));
}

// The name's ending for the vector widths SNIPWELL_VECTOR_PATHS allows, and what the processor
// lacks for them (empty when it runs them).
inline std::string vectorPathsSuffix()
{
    switch (winstub::Environment::current().vectorPaths) {
    case winstub::VectorPaths::none:
        return "_none";
    case winstub::VectorPaths::upTo256Bits:
        return "_256";
    case winstub::VectorPaths::all:
        break;
    }
    return "";
}

inline std::string lackedForVectorPaths()
{
    if (winstub::Environment::current().vectorPaths != winstub::VectorPaths::upTo256Bits)
        return "";
    return winstub::processorLacks(winstub::VectorWidth::bits256);
}

// Runs a pair on every CPU the process may use (NAME) or with the whole process on one (NAME_1t).
inline Result run(const Pair& pair, Cpus cpus)
{
    const std::string name = pair.name + (cpus == Cpus::one ? "_1t" : "") + vectorPathsSuffix();
    // SNIPWELL_BENCH_PAIRS=part runs only the pairs whose name contains it.
    if (const char* only = std::getenv("SNIPWELL_BENCH_PAIRS"); only && name.find(only) == std::string::npos)
        return {};
    if (const std::string lacked = lackedForVectorPaths(); !lacked.empty()) {
        detail::print("unrun " + name + ": the processor lacks " + lacked + " (it has "
                      + winstub::processorVectorFeatures() + ")");
        return {};
    }
    std::optional<SingleCpu> pinned;
    if (cpus == Cpus::one)
        pinned.emplace();
    else if (!pair.threads.empty())
        benchnotes::reportLine("threads " + name + " " + pair.threads);
    try {
        return detail::measure(pair, name, cpus);
    } catch (const std::exception& error) {
        detail::print("error " + name + ": " + error.what());
    } catch (...) {
        detail::print("error " + name + ": failed");
    }
    return {};
}

// The pair on every CPU and on one; the first result is the threaded one.
inline std::pair<Result, Result> runBothWays(const Pair& pair)
{
    const Result threaded = run(pair, Cpus::all);
    return {threaded, run(pair, Cpus::one)};
}

// `growth LABEL R1 R2 ...`: how a ratio moves with the input's size; an unmeasured size shows "-".
inline void reportGrowth(const std::string& label, const std::vector<Result>& results)
{
    std::string line = "growth " + label;
    for (const Result& result : results) {
        char figure[32];
        std::snprintf(figure, sizeof figure, " %.3f", result.median);
        line += result.measured ? figure : " -";
    }
    benchnotes::reportLine(line);
}

} // namespace pairedruns
