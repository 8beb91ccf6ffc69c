#pragma once
// TQKFormEmbOptions: the option page as a form over TOptionPage (which holds its logic): the group tree,
// the inspector, the description (rich text through TEasyHtmlImporter) and the panel with the toolchain
// choice and the device. The device tree drops down in a stay-on-top window below the device edit.
// TEmbeddedOptionWrapper hands the form to the host for embedding.

#include <QLabel>
#include <QSplitter>
#include <QTextEdit>
#include <map>
#include <memory>
#include <string>

#include "controls/form.h"
#include "controls/inspector.h"
#include "controls/xp_button_edits.h"
#include "controls/xp_combo_box.h"
#include "controls/xp_ext_panel.h"
#include "controls/xp_tree_list.h"
#include "manager/forms/easy_html_importer.h"
#include "manager/option_page.h"
#include "manager/option_page_interfaces.h"
#include "rtl/forms/external_form.h"

namespace manager {

class TQKFormEmbOptions : public controls::TForm {
  Q_OBJECT
 public:
  TQKFormEmbOptions(QWidget* owner, const std::string& documentName, bool isProject);
  ~TQKFormEmbOptions() override;

  TOptionPage& Page() { return FPage; }
  void Populate(toolchain::TProject* project, rtl::IDeviceManager* devices);
  void SelectPage(const std::string& pageName);
  void ShowDevicePanel(bool show);
  // An open edit of the inspector into its row, then Apply.
  void Apply();
  void SetDefaults();
  void OpenDeviceTree();
  void CloseDeviceTree();
  // The views follow the page (tree, choice, device panel).
  void SyncFromPage();

  controls::TXPExtPanel* Panel1;
  QSplitter* XPSplitter1;
  controls::TXPTreeList* Tree_Group;
  controls::TXPExtPanel* Panel_Detail;
  QSplitter* XPSplitter2;
  controls::TInspector* Inspector;
  controls::TXPExtPanel* Panel2;
  QLabel* Label2;
  QTextEdit* EasyRichEdit;
  controls::TXPExtPanel* Panel3;
  QLabel *Label4, *Image1, *Label3, *labelDeviceToolChain, *labelDeviceVendor, *labelDeviceFamily;
  controls::TXPComboBox* Choice_Toolchain;
  controls::TXPButtonEdit* choiceDevice;
  QWidget* DeviceDropDown;  // the stay-on-top window that holds the device tree
  controls::TXPTreeList* treeviewDeviceTree;
  // The inspector's divider as last seen: a release of the mouse with the divider elsewhere tells the rows.
  int DividerPos = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FilterEvent(QObject* watched, QEvent* event);
  void SyncTree();
  void SyncDevicePanel();
  void TreeCurrentChanged();
  void DeviceTreeClicked();
  void InspectorMouseUp();
  // Every row observer gets the values' width (inspector width - divider) for its popup.
  void AdjustPopupWidths();
  TOptionPage FPage;
  TEasyHtmlImporter FImporter;
  std::map<const controls::TTreeListNode*, controls::TTreeListNode*> FViewToPage;
  std::map<const controls::TTreeListNode*, TDeviceTreeNode*> FDeviceNodes;
  bool FSyncing = false;
  // The popup trees of the shown table rows, made when a popup first opens.
  std::map<const TObserver*, std::unique_ptr<controls::TXPTreeList>> FTableViews;
  controls::TXPTreeList* TableView(class TObserverTable& table);
};

class TEmbeddedOptionWrapper : public rtl::TExternalFormOf<IEmbeddedOptionsPage> {
 public:
  explicit TEmbeddedOptionWrapper(TQKFormEmbOptions* form);
  TQKFormEmbOptions* Form() const { return FForm; }

  // IEmbeddedOptionsPage
  HRESULT ApplyOptions() override;
  HRESULT SetDefaults() override;
  HRESULT ShowDevicePanel(bool Show) override;
  void AddDeviceListener(classlib::IInterface* Listener) override;
  HRESULT GetOptionValue(const std::string& Id, std::string& Value) override;
  HRESULT SetOptionValue(const std::string& Id, const std::string& Value) override;

 private:
  TQKFormEmbOptions* FForm;
};

// The manager's page, options dialog and files-with-options view (installed by the module where a widget
// application runs).
void InstallOptionPageForms();
void RemoveOptionPageForms();

}  // namespace manager
