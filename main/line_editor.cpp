// Provisional line editor; the real one replaces it.
#include "main/line_editor.h"

void EditField(std::string& text, int, int, int) {
  text.clear();
}
