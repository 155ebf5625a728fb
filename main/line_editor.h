// The one-line typed input field: overwrite mode, the characters of the
// field's kind, a blinking underscore cursor.
#pragma once

#include <string>

// `text` holds the kind word ("fic", or "efic" followed by the initial
// content); on return it holds the edited text without trailing blanks, or
// "" after Escape. The field is `width` cells from (row, column).
void EditField(std::string& text, int column, int row, int width);
