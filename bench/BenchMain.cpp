// The main of every benchmark program: the engine's loads are told the processors the program
// may run on, as the game's main tells them, so a run confined to a few processors (taskset)
// measures what the game would do there; then Google Benchmark runs as its own main would.
#include <benchmark/benchmark.h>

#include "engine/core/WorkerThreads.h"
#include "platform/Processors.h"

int main(int argc, char** argv) {
    Core::setUsableProcessors(Platform::usableProcessorCount());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
