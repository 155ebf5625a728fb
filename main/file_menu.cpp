// Provisional File menu; the real one replaces it.
#include "main/file_menu.h"

void ShowFileMenu() {}
