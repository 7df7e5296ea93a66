#pragma once

#include "core/numbers.h"
#include "core/random_draw.h"

// The list state every command works on; static for the whole run.
extern TNumberArray Numbers;
// Length of the current list, 0 .. MaxNumbers.
extern int NumberCount;
// Rough milliseconds: the ticker adds 10 per tick.
extern int ElapsedMs;
// The generator of Fill's values, seeded once at start-up.
extern RandomGenerator Generator;
