// The transfer time of an entry at the configured speed.
#pragma once

#include <string>

// `text` receives the time text (" 1mn 25s"), `rate` the characters per
// second of CpsChoice.
void TransferTimeText(float& entry, std::string& text, float& rate);
// The same for a size of the caller's own (an entry not in the tables).
void TransferTimeOfSize(double size, std::string& text, float& rate);
