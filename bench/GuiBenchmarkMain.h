#pragma once
// The run of a benchmark binary whose code decodes or draws through Qt: the registered
// benchmarks inside a GUI application.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

inline int runGuiBenchmarks(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
