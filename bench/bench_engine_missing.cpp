// Linked instead of the engine's contender while the engine or the catalogue is not part of the build.
#include "bench/bench_contender.h"

std::unique_ptr<Contender> make_engine_contender() { return nullptr; }
