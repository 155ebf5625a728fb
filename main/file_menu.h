// The File menu of the main menu bar: the remembered listings, the file
// search dialog, printing the tag list file, quitting.
#pragma once

void ShowFileMenu();
