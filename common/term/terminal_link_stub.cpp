// Until the door's stream back end is built, a terminal link is taken
// note of and the terminal back end runs on the controlling terminal.
#include "common/term/terminal.h"

void SetTerminalLink(const TerminalLink& link) {
  (void)link;
}
