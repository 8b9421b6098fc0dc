/*
 * Hands every caller the same EngineContext by reference.
 */
#include "engine/context.h"

EngineContext& engine() {
    // The braces zero it, so pool_ready starts false.
    static EngineContext context{};
    return context;
}
