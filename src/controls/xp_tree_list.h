#pragma once
// TXPTreeList: the tree list on a QTreeView, with our own item model over TXPTreeListModel and a delegate
// that paints the cell-block selection in the four styles.

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include "controls/tree_list_model.h"

namespace controls {

using rtl::TColor;

class TXPTreeItemModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TXPTreeItemModel(TXPTreeListModel& data, QObject* parent = nullptr);
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  TTreeListNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TTreeListNode* node, int column) const;
  void SetHeaders(const QStringList& headers) { FHeaders = headers; }
  void Reset();

 private:
  TXPTreeListModel& FData;
  QStringList FHeaders;
};

class TXPTreeList;

class TXPTreeListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TXPTreeListDelegate(TXPTreeList* list);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  TXPTreeList* FList;
};

class TXPTreeList : public QTreeView {
  Q_OBJECT
 public:
  explicit TXPTreeList(QWidget* parent = nullptr);

  TXPTreeListModel& Model() { return FData; }
  TXPTreeItemModel& ItemModel() { return FItems; }
  void SetColumns(const QStringList& headers);
  // Nodes were added or removed in the model: the view follows.
  void NodesChanged();

  TSelectionDrawStyle SelectionDrawStyle() const { return FData.SelectionDrawStyle; }
  void SetSelectionDrawStyle(TSelectionDrawStyle value);
  bool RectangularSelection() const { return FData.RectangularSelection; }
  void SetRectangularSelection(bool value);
  TColor BorderColor() const { return FData.BorderColor; }
  void SetBorderColor(TColor value);
  void SetShowOddRowColor(bool value);
  void SetOddRowColor(TColor value);

  // The grid's copy of the selected nodes: the block as tab-separated text on the clipboard.
  bool CopySelectionAsText();
  QImage RenderToImage();

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SyncSelectionToView();
  void DragAutoScroll();
  int VisualColumnAt(int x) const;
  TXPTreeListModel FData;
  TXPTreeItemModel FItems;
  TXPTreeListDelegate FDelegate;
  QTimer FScrollTimer;
  bool FSyncing = false;
};

}  // namespace controls
