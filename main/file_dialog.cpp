// Provisional file search dialog; the real one replaces it.
#include "main/file_dialog.h"

void SearchListingFile() {}
