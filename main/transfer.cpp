// Provisional transfer time; the real one replaces it.
#include "main/transfer.h"

void TransferTimeText(float&, std::string& text, float& rate) {
  text = " 1s";
  rate = 1;
}
