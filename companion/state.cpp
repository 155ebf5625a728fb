#include "companion/state.h"

namespace vore {

CompanionState VX;

}  // namespace vore
