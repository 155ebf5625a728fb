// The spine of vorlix: the start sequence with its error trap and restart
// point, the main menu bar and its loop, quitting.
#pragma once

#include <string>
#include <string_view>

#include "common/errors.h"

// The program entry: never returns. It ends through QuitProgram (a
// ProgramEnd), the mouse check, or a failure the trap no longer serves.
[[noreturn]] void StartUp();

// The main menu loop: draws the bar and the desk, waits for an item, acts.
[[noreturn]] void MainMenu();
void DrawMainMenu();

// What one pass of the menu loop picked from the key text and the mouse.
// `downloads`: the door offers "Télécharger" (T, or a click where
// Configuration stands in normal mode).
enum class MenuAction { None, Quit, File, Area, Tools, Config, Help, Search, News, Download };
MenuAction PickMenuAction(std::string_view key, int buttons, int row, int col, bool door,
                          bool downloads = false);

// Erases the area file, puts the screen back to 80 by 25 in 7 on 0, runs
// "vx_logo" and ends the program with `status` (a door's limit has its own).
[[noreturn]] void QuitProgram(int status = kExitQuit);

// Re-creates the tag list file with its four start lines.
void InitTagList();

// Removes the area file from HomeDir, quietly (the program is being made
// to quit).
void EraseAreaFile();
