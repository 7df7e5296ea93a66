/*
 * Defines the shared list state, which starts empty and zeroed.
 */
#include "app/list_state.h"

TNumberArray Numbers{};
int NumberCount = 0;
int ElapsedMs = 0;
RandomGenerator Generator;
