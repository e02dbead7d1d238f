#pragma once

#include <QByteArray>
#include <functional>

// Lines of 78 letters and CR LF, `size` bytes in all: the benchmarks' typical document.
QByteArray BenchLines(qsizetype size);

// A benchmark program's main: the editor's application object on the offscreen platform
// (no screen is needed), then every benchmark asked for. `beforeExit` lets go of what must
// not outlive the application.
int RunBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {});
