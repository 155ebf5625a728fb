/*
 * Gathers one pass of mouse and key input and picks out scroll steps and jump keys.
 */
#include "common/list_input.h"

#include "common/term/console.h"
#include "common/text.h"

ListInput ReadListInput(UserState& s) {
  MouseShow();
  // Must run before in.left is set from the buttons it stores.
  MousePoll(s);
  ListInput in;
  in.key = Con().InKey();
  std::string upper = UpperAscii(in.key);
  in.code = upper.empty() ? 0 : static_cast<unsigned char>(upper.back());
  in.left = s.MouseButtons == 1;
  return in;
}

bool ScrollColumnStep(const ListInput& in, const UserState& s, int col) {
  return in.left && s.MouseCol == col && ScrollStepDue();
}

int ListJump(std::string_view key) {
  // The explicit length keeps the leading NUL, at which a plain literal would end.
  if (key == std::string_view("\0G", 2)) return -1;
  if (key == std::string_view("\0O", 2)) return 1;
  return 0;
}
