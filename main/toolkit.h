// The screen toolkit of the main program: the mouse check, the two message
// boxes with their "< O k >" wait, and the current-directory probe.
#pragma once

#include <string>

// Returns when a mouse driver is present; otherwise prints the message and
// ends the program.
void MouseReset();
void ShowSystemErrorBox();
void ShowImpossibleBox();
void WaitOkButton(int row, int col);
// Fills `target` with the current directory ("C:\BBS"); leaves the screen
// cleared in 7 on 0.
void ProbeCurrentDirectory(std::string& target);
