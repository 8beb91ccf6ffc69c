#pragma once
// The tree list's default node order: the nodes' values in the sort columns (natural order, descending
// columns reversed), then every column's text with case ignored, then creation order. No Qt here.

#include <memory>
#include <string>
#include <vector>

#include "controls/tree_list_model.h"

namespace controls {

// A node's value in one sort column and the record of the next sort column (nil at the end).
struct TNodeVariant {
  const TTreeListNode* Node = nullptr;
  std::string Value;
  bool Descending = false;
  std::unique_ptr<TNodeVariant> Next;
};

struct TSortColumn {
  int Column = 0;
  bool Descending = false;
  friend bool operator==(const TSortColumn&, const TSortColumn&) = default;
};

// The chain of a node's sort values.
std::unique_ptr<TNodeVariant> MakeNodeVariant(const TTreeListNode* node, const std::vector<TSortColumn>& columns);

int CompareSortValues(const TNodeVariant* a, const TNodeVariant* b);
int CompareNodeTexts(const TTreeListNode& a, const TTreeListNode& b);
// -1, 0 or 1 (0 only for the same record).
int CompareTreeListNodes(const TNodeVariant* a, const TNodeVariant* b);

// A header click on a column: alone it sorts by that column (again: the other way round); with Shift it adds
// the column to the sort columns (again: that column the other way round).
void ClickSortColumn(std::vector<TSortColumn>& columns, int column, bool shift);
void SortTreeListNodes(TXPTreeListModel& model, const std::vector<TSortColumn>& columns);

}  // namespace controls
