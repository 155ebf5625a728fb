// The start checks of vorlix, made before the terminal is set up.
#pragma once

#include <string>

// Why vorlix.cfg or vx_dat.cfg cannot serve (missing, short, a bad line),
// as cp437 text, or "" when both read cleanly. Leaves the state record as it
// was at load.
std::string ConfigProblem();
