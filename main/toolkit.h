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
// A one-line report of a failure that did not stop the work (a companion
// that failed, settings that could not be saved): on the last row, in white
// on red, until a key or a click.
void ShowLastRowReport(const std::string& report);
// Fills `target` with the current directory ("C:\BBS"); leaves the screen
// cleared in 7 on 0.
void ProbeCurrentDirectory(std::string& target);
