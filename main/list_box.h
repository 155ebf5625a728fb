// The list box of the area chooser and of the search's results: a shadowed
// frame from row 3 to ScreenLines - 5, one text per row from column 4, the
// scroll column at 73, "< O K >" and "< Annuler >" under the list. Both
// screens draw their rows here and read the mouse and the keys the same way.
#pragma once

#include <string>
#include <string_view>

#include "common/list_input.h"

constexpr int kListBoxTop = 4, kListBoxTextCol = 4, kListBoxTextWidth = 69;

// Where one run of a list box stands.
struct ListBox {
  int current = 1;     // the selected row, from 1
  int top = 0;         // rows above the first visible one
  int thumb = 0;       // row of the thumb last drawn
  int clicks = 0;      // presses counted towards a double click
  double down_at = 0;  // clock at the last poll that saw the left button down
};

enum class ListBoxAction { kNone, kMove, kOk, kCancel };

// Rows the list shows at most.
int ListBoxRows();

// The box, empty: its shadowed frame, the buttons and blank list rows.
void DrawListBox();

// Visible row k (from 0): the text, cut or padded to the row, reversed when
// `selected`, then the scroll column's track.
void DrawListBoxRow(int k, std::string_view text, bool selected);

// The arrows and the thumb of a list of `count` rows showing `visible` of
// them, when it has more than the box shows.
void DrawListBoxScroll(ListBox& b, int count, int visible);

// What the input of one poll does to a list box of `count` rows: Enter, a
// double click or "< O K >" is OK; Escape, the right button, "< Annuler >"
// or the menu row cancel; a click on a row selects it; the scroll column,
// the arrows, the pages, Home and End move.
ListBoxAction ListBoxPoll(ListBox& b, const ListInput& in, int count);
