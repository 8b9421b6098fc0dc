#include "engine/context.h"

#include <type_traits>

// Trivial, so that it is constant-initialized: no static constructor can find it unset.
static_assert(std::is_trivially_default_constructible_v<EngineContext>);
EngineContext engine_context{};
