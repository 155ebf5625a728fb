// The start checks of vorlix, made before the terminal is set up.
#pragma once

#include <string>

// Why vorlix.cfg or vx_dat.cfg cannot serve (missing, short, a bad line),
// as cp437 text, or "" when both read cleanly. Leaves the state record as it
// was at load.
std::string ConfigProblem();

// Why the tag list file or the area file (V.TagListName, V.AreaFileName:
// "tagList" and "tmp", or a node's own) cannot be written in the start folder (another user's file,
// a read-only file or folder, a symbolic link), as cp437 text naming the file and the reason, or
// "" when both can.
std::string WorkFilesProblem();
