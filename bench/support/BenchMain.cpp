/*
 * Builds sample text and runs the benchmarks inside a live application object, whose platform must
 * be chosen before it is constructed.
 */
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include "platform/shell/Application.h"

QByteArray BenchLines(qsizetype size) {
    QByteArray line;
    for (int i = 0; i < 78; ++i) line += static_cast<char>('a' + i % 26);
    line += "\r\n";
    QByteArray text;
    text.reserve(size);
    while (text.size() + line.size() <= size) text += line;
    // Whole 80-byte lines only: a size of 200 gives 160 bytes.
    return text;
}

int RunBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char name[] = "quillet";
    char* appArgv[] = {name, nullptr};
    TApplication app(appArgc, appArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs while app still exists; skipped when an argument is unrecognized.
    if (beforeExit) beforeExit();
    return 0;
}
