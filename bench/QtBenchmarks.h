// The main part of a benchmark program whose code needs a Qt application: windows on the
// offscreen platform.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

inline void RunQtBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
