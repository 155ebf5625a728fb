// The session limits vorlix hands to vx_vore in a door run: the same
// notice a minute before the end, "Temps écoulé" for 2 s at the end, and
// an ending whose status tells vorlix the session is over.
#pragma once

namespace vore {

// Arms the limits passed in the environment, if any (call once the console
// is installed).
void ArmHandedLimits();

// The end on a limit: the notice for 2 s, then the program ends with
// kExitTimeLimit or kExitIdleLimit.
[[noreturn]] void EndOnLimit();

}  // namespace vore
