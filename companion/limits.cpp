/*
 * Connects the environment's session limits to the console: ArmHandedLimits leaves the console
 * untouched when there are none, otherwise installs both notices and EndOnLimit, which leaves by
 * throwing ProgramEnd instead of returning.
 */
#include "companion/limits.h"

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/term/handover.h"

namespace vore {

void ArmHandedLimits() {
  SessionLimits limits;
  if (!SessionLimitsFromEnv(limits)) return;
  limits.notice = " Il vous reste 1 minute "_cp;
  limits.idle_notice = " Sans activité : fin dans 1 minute "_cp;
  limits.on_end = EndOnLimit;
  Con().SetLimits(limits);
}

void EndOnLimit() {
  Console& c = Con();
  c.SetNotice(" Temps écoulé "_cp);
  c.WaitSeconds(2);
  c.SetNotice("");
  throw ProgramEnd{c.EndedByIdle() ? kExitIdleLimit : kExitTimeLimit, "", false};
}

}  // namespace vore
