// The notice a terminal gets instead of the screen when it is smaller than
// the screen in use: it names the size needed and the size now, centred on
// what the terminal can show. Pure: it writes into a string.
#pragma once

#include <string>

#include "common/term/term_render.h"

// The notice's text in UTF-8: "Agrandissez la fenêtre : 80 × 25
// nécessaires, 80 × 24 actuellement", then on a line of its own the way out
// that still works meanwhile, "Échap : quitter".
std::string SmallTerminalText(int need_cols, int need_rows, int cols, int rows);

// The bytes that clear a terminal of `rows` x `cols` cells and show `utf8`
// centred on it, a line for each "\n", broken at blanks into lines that
// fit. In cp437 the characters it lacks ("×") become their nearest letter.
std::string SmallTerminalFrame(const std::string& utf8, int rows, int cols, Charset charset);
