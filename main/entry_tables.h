// Reading the area and entry tables by the real-valued indexes the screens
// carry: rounded to the nearest whole number, and an index outside a table
// is the platform's "Subscript out of range", never a stray read.
#pragma once

#include <string>

// The area's text. A failed index empties the area table while the entry
// tables still describe the area extracted before, so an area the table
// does not hold has the empty text.
const std::string& AreaText(float area);
const std::string& EntryName(float entry);
double EntrySize(float entry);
