#pragma once

// Runs a sequence of statements on one connection inside one transaction, with
// the outcome of one commit per statement: when step i fails, the steps before
// it stay done and the steps after it never run.

#include "store/engine.h"

#include <functional>

namespace zettors
{

struct BatchResult {
    int done = 0; // steps that completed (and are committed)
    EngineError error;
};

// step(i) runs the statements of item i and returns false on failure, with the
// connection's error() describing it.
BatchResult runBatch(Connection &db, int count, const std::function<bool(int)> &step);

} // namespace zettors
