#include "manager/forms/options_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "classlib/classlib.h"
#include "manager/forms/option_page_form.h"
#include "toolchain/project.h"

namespace manager {

namespace {

controls::TXPBitBtn* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new controls::TXPBitBtn(parent);
  b->setObjectName(name);
  b->SetCaption(caption);
  b->setMinimumSize(96, 25);
  return b;
}

}  // namespace

TQKOptionsDialog::TQKOptionsDialog(QWidget* owner, TQKFormEmbOptions* page)
    : controls::TServerDialog(owner), Page(page) {
  setObjectName("QKOptionsDialog");
  SetCaption("Options");
  resize(780, 540);
  auto* layout = new QVBoxLayout(this);
  Panel1 = new controls::TXPExtPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->SetKind(controls::epkBackground);
  auto* pageLayout = new QVBoxLayout(Panel1);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel1, 1);
  // The page first: Tab goes through it before the buttons below it.
  if (Page) {
    Page->setParent(Panel1);
    pageLayout->addWidget(Page);
    Page->show();
    if (toolchain::TProject* project = Page->Page().Project)
      SetCaption("Options for " + project->GetProjectName());
  }

  auto* buttons = new QHBoxLayout;
  Button_Defaults = Button(this, "Button_Defaults", "Set to Defaults");
  Button_OK = Button(this, "Button_OK", "&OK");
  Button_Cancel = Button(this, "Button_Cancel", "&Cancel");
  buttons->addWidget(Button_Defaults);
  buttons->addStretch();
  buttons->addWidget(Button_OK);
  buttons->addWidget(Button_Cancel);
  layout->addLayout(buttons);
  Button_OK->SetDefault(true);
  // OK closes only once the page took its values, so the click sets the result itself.
  Button_OK->OnClick = [this] { Button_OKClick(); };
  Button_Cancel->SetCancel(true);
  Button_Cancel->SetModalResult(classlib::mrCancel);
  Button_Defaults->OnClick = [this] { Button_DefaultsClick(); };
  // OK is the default button (Return anywhere takes the page as it stands), yet the focus starts on the
  // page's first control, as a dialog's does: a space or a key typed first must not close the window.
  if (Page) Page->Tree_Group->setFocus();
}

void TQKOptionsDialog::Button_OKClick() {
  try {
    if (Page) Page->Apply();
  } catch (const std::exception& e) {
    // The values stay in the page for the user to mend; nothing closes.
    controls::HandleApplicationException(e);
    return;
  }
  SetModalResult(classlib::mrOk);
}

void TQKOptionsDialog::Button_DefaultsClick() {
  if (Page) Page->SetDefaults();
}

}  // namespace manager
