/*
 * Orders the nodes of a tree list by a list of sort columns, which header clicks edit. Each node's
 * sort values become a linked chain, one record per sort column, and two chains are walked in step
 * until a value differs. Ties fall through to the column texts and then to the creation order.
 */
#include "controls/tree_list_sort.h"

#include <algorithm>
#include <map>

#include "classlib/sysutils.h"
#include "controls/text_utils.h"

namespace controls {

namespace {
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
}  // namespace

std::unique_ptr<TNodeVariant> MakeNodeVariant(const TTreeListNode* node, const std::vector<TSortColumn>& columns) {
  std::unique_ptr<TNodeVariant> head;
  TNodeVariant* tail = nullptr;
  for (const TSortColumn& c : columns) {
    auto v = std::make_unique<TNodeVariant>();
    v->Node = node;
    v->Value = node->Text(c.Column);
    v->Descending = c.Descending;
    TNodeVariant* raw = v.get();
    if (tail)
      tail->Next = std::move(v);
    else
      head = std::move(v);
    tail = raw;
  }
  // Without sort columns one record with an empty value is still made, because the comparison
  // reaches the node through it and the fallback on texts needs that node.
  if (!head) {
    head = std::make_unique<TNodeVariant>();
    head->Node = node;
  }
  return head;
}

int CompareSortValues(const TNodeVariant* a, const TNodeVariant* b) {
  for (; a && b; a = a->Next.get(), b = b->Next.get()) {
    if (a->Value == b->Value) continue;
    int r = Sign(CompareNatural(a->Value, b->Value));
    // Reversal applies per column and only here; the tie-breaking in CompareNodeTexts stays
    // ascending.
    if (a->Descending) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

int CompareNodeTexts(const TTreeListNode& a, const TTreeListNode& b) {
  for (int column = 0; column < a.ValueCount(); ++column) {
    int r = Sign(classlib::CompareText(a.Text(column), b.Text(column)));
    if (r != 0) return r;
  }
  // Equal everywhere: creation order, which stays the same from run to run (addresses do not).
  return a.Serial() > b.Serial() ? 1 : a.Serial() < b.Serial() ? -1 : 0;
}

int CompareTreeListNodes(const TNodeVariant* a, const TNodeVariant* b) {
  if (a == b) return 0;
  int r = CompareSortValues(a, b);
  return r != 0 ? r : CompareNodeTexts(*a->Node, *b->Node);
}

void ClickSortColumn(std::vector<TSortColumn>& columns, int column, bool shift) {
  auto it = std::find_if(columns.begin(), columns.end(), [column](const TSortColumn& c) { return c.Column == column; });
  if (shift) {
    if (it != columns.end())
      it->Descending = !it->Descending;
    else
      columns.push_back({column, false});
    return;
  }
  // Descending only when this column is already the sole one and ascending. With columns 1 and 2
  // active, a click on 2 leaves 2 ascending, and the next click turns it round.
  bool descending = columns.size() == 1 && it != columns.end() && !it->Descending;
  columns = {{column, descending}};
}

void SortTreeListNodes(TXPTreeListModel& model, const std::vector<TSortColumn>& columns) {
  // Chains are built on a node's first comparison and reused for the rest of the sort, so its
  // texts are not fetched again for each comparison of sort values.
  std::map<const TTreeListNode*, std::unique_ptr<TNodeVariant>> values;
  auto value = [&](const TTreeListNode* n) -> const TNodeVariant* {
    auto& v = values[n];
    if (!v) v = MakeNodeVariant(n, columns);
    return v.get();
  };
  model.SortNodes([&](const TTreeListNode* a, const TTreeListNode* b) {
    return CompareTreeListNodes(value(a), value(b)) < 0;
  });
}

}  // namespace controls
