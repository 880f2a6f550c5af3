// The host's constants and controls of a problem file ("host"): HOST_RCON, HOST_ICON,
// HOST_MSGCTL and HOST_PRIV cells, and the answers of its message gate.
#pragma once

#include "core/problem.hpp"
#include "reading/checker.hpp"
#include "reading/json_events.hpp"

namespace vorax::cli {

// Reads the "host" object `h` at `at` into `host`, each fault said through `c`.
void readHostControls(Checker& c, const Json& h, const Place& at, HostControls& host);

}  // namespace vorax::cli
