// The transfer time of an entry at the configured speed.
#pragma once

#include <string>

// `text` receives the time text (" 1mn 25s"), `rate` the characters per
// second of CpsChoice.
void TransferTimeText(float& entry, std::string& text, float& rate);
// The same for a size of the caller's own (an entry not in the tables).
void TransferTimeOfSize(double size, std::string& text, float& rate);
// The same at a rate of the caller's own; returns t, the seconds the time
// text stands for.
float TransferTimeAtRate(double size, float rate, std::string& text);
// The characters per second of a door caller's line: a tenth of the drop
// file's speed in bits per second when it gives one (a start bit, eight
// data bits, a stop bit), else the configured rate of CpsChoice.
float CallerRate(int bits_per_second);
