#include "controls/script_forms/script_forms.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>

#include "classlib/exception.h"
#include "controls/event_guard.h"
#include "controls/server_dialog.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_buttons.h"
#include "controls/xp_combo_box.h"
#include "controls/xp_edit.h"
#include "controls/xp_ext_panel.h"
#include "controls/xp_list_box.h"
#include "controls/xp_progress_bar.h"
#include "controls/xp_scroll_bar.h"
#include "controls/xp_tree_list.h"
#include "rtl/message_dialogs.h"
#include "script/binding.h"
#include "script/registry.h"
#include "script/script_unit.h"

namespace controls {

using classlib::TMemberKind;
using classlib::TObject;
using classlib::TPropValue;
using classlib::TPublishedMember;

namespace {

int GModalAnswer = 0;
const char* const kFaceProperty = "quill_face";

QWidget* NewWidget(QWidget* w) {
  if (auto* c = qobject_cast<TXPCustomControl*>(w)) c->SetLoading(true);
  return w;
}

TControlFace* FaceOf(QWidget* w) {
  return w ? reinterpret_cast<TControlFace*>(w->property(kFaceProperty).value<quintptr>()) : nullptr;
}

template <class W>
W* Of(TObject* o) {
  return static_cast<W*>(static_cast<TControlFace*>(o)->Widget());
}

// A published member over the face's widget of type W.
template <class W, class G, class S>
TPublishedMember Member(const char* name, const char* type, G get, S set) {
  return {name, TMemberKind::mkProperty, type, [get](TObject* o) { return TPropValue(get(Of<W>(o))); },
          [set](TObject* o, const TPropValue& v) { set(Of<W>(o), v); }};
}

int64_t IntOf(const TPropValue& v) { return std::get<int64_t>(v); }
QString TextOf(const TPropValue& v) { return QString::fromStdString(std::get<std::string>(v)); }

template <class W>
TPublishedMember Caption() {
  return Member<W>("Caption", "String", [](W* w) { return w->Caption().toStdString(); },
                   [](W* w, const TPropValue& v) { w->SetCaption(TextOf(v)); });
}

TPublishedMember ClickEvent() { return {"OnClick", TMemberKind::mkEvent, "TNotifyEvent", {}, {}}; }

// The window of a script's form: a dialog base, so that modal runs follow the dialog bases' test mode.
class TScriptFormWidget : public TFormWithHelp {
 public:
  explicit TScriptFormWidget(script::TCustomForm* form) : FForm(form) {}
  std::string FormClassName() const override { return FForm->ClassName(); }
  void Sync() {
    SetCaption(FForm->Caption);
    if (FForm->ClientWidth > 0 && FForm->ClientHeight > 0) {
      resize(FForm->ClientWidth, FForm->ClientHeight);
    } else if (FForm->Width > 0 && FForm->Height > 0) {
      resize(FForm->Width, FForm->Height);
    }
  }

 private:
  script::TCustomForm* FForm;
};

class TScriptFormWindow : public script::TCustomForm::TWindow {
 public:
  explicit TScriptFormWindow(script::TCustomForm* form) : FWidget(new TScriptFormWidget(form)) {
    FWidget->setObjectName(QString::fromStdString(form->Name()));
  }
  ~TScriptFormWindow() override { delete FWidget.data(); }
  int32_t ShowModal() override {
    FWidget->Sync();
    if (GModalAnswer != 0 && !rtl::InTestMode()) return GModalAnswer;
    return FWidget->ShowModal();
  }
  void Show() override {
    FWidget->Sync();
    FWidget->show();
  }
  void Hide() override { FWidget->hide(); }
  void Loaded() override {
    FWidget->Sync();
    FWidget->Loaded();
  }
  TScriptFormWidget* Widget() const { return FWidget; }

 private:
  QPointer<TScriptFormWidget> FWidget;
};

// The faces, one class per control a form file may name.
class TButtonFace : public TControlFace {
 public:
  TButtonFace() : TControlFace(NewWidget(new TXPBitBtn)) { Hook(); }
  void Hook() {
    Of<TXPBitBtn>(this)->OnClick = [this] {
      if (OnClick) OnClick(this);
    };
  }
};

class TCheckBoxFace : public TControlFace {
 public:
  TCheckBoxFace() : TControlFace(NewWidget(new TXPCheckBox)) {
    Of<TXPCheckBox>(this)->OnClick = [this] {
      if (OnClick) OnClick(this);
    };
  }
};

class TEditFace : public TControlFace {
 public:
  TEditFace() : TControlFace(NewWidget(new TCustomXPEdit)) {}
};

class TLabelFace : public TControlFace {
 public:
  TLabelFace() : TControlFace(new QLabel) {}
};

class TPanelFace : public TControlFace {
 public:
  TPanelFace() : TControlFace(new QFrame) { static_cast<QFrame*>(Widget())->setFrameShape(QFrame::StyledPanel); }
};

class TPageControlFace : public TControlFace {
 public:
  TPageControlFace() : TControlFace(NewWidget(new TWinXPPageControl)) {}
};

class TTabSheetFace : public TControlFace {
 public:
  TTabSheetFace() : TControlFace(NewWidget(new TWinXPTabSheet)) {}

 protected:
  void PlaceOn(QWidget* parent) override { Of<TWinXPTabSheet>(this)->SetParentControl(parent); }
};

class TProgressBarFace : public TControlFace {
 public:
  TProgressBarFace() : TControlFace(NewWidget(new TXPProgressBar)) {}
};

class TScrollBarFace : public TControlFace {
 public:
  TScrollBarFace() : TControlFace(NewWidget(new TCustomXPScrollBar)) {}
};

class TListBoxFace : public TControlFace {
 public:
  TListBoxFace() : TControlFace(NewWidget(new TXPListBox)) {}
};

class TComboBoxFace : public TControlFace {
 public:
  TComboBoxFace() : TControlFace(NewWidget(new TXPComboBox)) {}
};

class TExtPanelFace : public TControlFace {
 public:
  TExtPanelFace() : TControlFace(NewWidget(new TXPExtPanel)) {}
};

class TTreeListFace : public TControlFace {
 public:
  TTreeListFace() : TControlFace(new TXPTreeList) {}
};

template <class W>
TPublishedMember IntMember(const char* name, int (W::*get)() const, void (W::*set)(int)) {
  return Member<W>(name, "Integer", [get](W* w) { return int64_t{(w->*get)()}; },
                   [set](W* w, const TPropValue& v) { (w->*set)(static_cast<int>(IntOf(v))); });
}

template <class W>
TPublishedMember ItemsMember() {
  return {"Items", TMemberKind::mkProperty, "TStrings",
          [](TObject* o) { return TPropValue(static_cast<TObject*>(&Of<W>(o)->Items())); }, {}};
}

// Descriptors: each face under the control's own class name.
// The descriptors go with the library: a module unloaded by its host leaves none behind.
std::vector<std::unique_ptr<classlib::TClass>>& FaceDescriptors() {
  static std::vector<std::unique_ptr<classlib::TClass>> descriptors;
  return descriptors;
}

classlib::TClass* Face(const char* name, std::function<TObject*()> factory, std::vector<TPublishedMember> members) {
  auto* c = FaceDescriptors().emplace_back(std::make_unique<classlib::TClass>()).get();
  c->Name = name;
  c->Parent = TControlFace::StaticClass();
  c->Factory = [c, factory = std::move(factory)] {
    TObject* o = factory();
    static_cast<TControlFace*>(o)->SetFaceClass(c);
    return o;
  };
  c->Members = std::move(members);
  return c;
}

std::vector<classlib::TClass*>& Faces() {
  static std::vector<classlib::TClass*> faces = [] {
    std::vector<classlib::TClass*> f;
    f.push_back(Face("TXPBitBtn", [] { return new TButtonFace; },
                     {Caption<TXPBitBtn>(),
                      Member<TXPBitBtn>("ModalResult", "Integer", [](TXPBitBtn* w) { return int64_t{w->ModalResult()}; },
                                        [](TXPBitBtn* w, const TPropValue& v) { w->SetModalResult(static_cast<int>(IntOf(v))); }),
                      Member<TXPBitBtn>("Default", "Boolean", [](TXPBitBtn* w) { return w->Default(); },
                                        [](TXPBitBtn* w, const TPropValue& v) { w->SetDefault(std::get<bool>(v)); }),
                      Member<TXPBitBtn>("Cancel", "Boolean", [](TXPBitBtn* w) { return w->Cancel(); },
                                        [](TXPBitBtn* w, const TPropValue& v) { w->SetCancel(std::get<bool>(v)); }),
                      ClickEvent()}));
    f.push_back(Face("TXPCheckBox", [] { return new TCheckBoxFace; },
                     {Caption<TXPCheckBox>(),
                      Member<TXPCheckBox>("Checked", "Boolean", [](TXPCheckBox* w) { return w->GetChecked(); },
                                          [](TXPCheckBox* w, const TPropValue& v) { w->SetChecked(std::get<bool>(v)); }),
                      ClickEvent()}));
    f.push_back(Face("TXPEdit", [] { return new TEditFace; },
                     {Member<TCustomXPEdit>("Text", "String", [](TCustomXPEdit* w) { return w->Text(); },
                                            [](TCustomXPEdit* w, const TPropValue& v) { w->SetText(std::get<std::string>(v)); })}));
    f.push_back(Face("TLabel", [] { return new TLabelFace; },
                     {Member<QLabel>("Caption", "String", [](QLabel* w) { return w->text().toStdString(); },
                                     [](QLabel* w, const TPropValue& v) { w->setText(TextOf(v)); })}));
    f.push_back(Face("TPanel", [] { return new TPanelFace; },
                     {Member<QFrame>("Caption", "String", [](QFrame* w) { return w->windowTitle().toStdString(); },
                                     [](QFrame* w, const TPropValue& v) { w->setWindowTitle(TextOf(v)); })}));
    f.push_back(Face("TXPProgressBar", [] { return new TProgressBarFace; },
                     {IntMember<TXPProgressBar>("Min", &TXPProgressBar::Min, &TXPProgressBar::SetMin),
                      IntMember<TXPProgressBar>("Max", &TXPProgressBar::Max, &TXPProgressBar::SetMax),
                      IntMember<TXPProgressBar>("Position", &TXPProgressBar::Position, &TXPProgressBar::SetPosition)}));
    f.push_back(Face("TXPScrollBar", [] { return new TScrollBarFace; },
                     {Member<TCustomXPScrollBar>("Min", "Integer", [](TCustomXPScrollBar* w) { return int64_t{w->Min()}; },
                                                 [](TCustomXPScrollBar* w, const TPropValue& v) {
                                                   w->SetParams(w->Position(), static_cast<int>(IntOf(v)), w->Max());
                                                 }),
                      Member<TCustomXPScrollBar>("Max", "Integer", [](TCustomXPScrollBar* w) { return int64_t{w->Max()}; },
                                                 [](TCustomXPScrollBar* w, const TPropValue& v) {
                                                   w->SetParams(w->Position(), w->Min(), static_cast<int>(IntOf(v)));
                                                 }),
                      IntMember<TCustomXPScrollBar>("Position", &TCustomXPScrollBar::Position,
                                                    &TCustomXPScrollBar::SetPosition)}));
    f.push_back(Face("TXPListBox", [] { return new TListBoxFace; },
                     {ItemsMember<TXPListBox>(),
                      IntMember<TXPListBox>("ItemIndex", &TXPListBox::ItemIndex, &TXPListBox::SetItemIndex)}));
    f.push_back(Face("TXPComboBox", [] { return new TComboBoxFace; },
                     {ItemsMember<TXPComboBox>(),
                      Member<TXPComboBox>("ItemIndex", "Integer", [](TXPComboBox* w) { return int64_t{w->ItemIndex()}; },
                                          [](TXPComboBox* w, const TPropValue& v) { w->SetItemIndex(static_cast<int>(IntOf(v))); }),
                      Member<TXPComboBox>("Text", "String", [](TXPComboBox* w) { return w->Text(); },
                                          [](TXPComboBox* w, const TPropValue& v) { w->SetText(std::get<std::string>(v)); })}));
    f.push_back(Face("TXPExtPanel", [] { return new TExtPanelFace; },
                     {IntMember<TXPExtPanel>("BorderWidth", &TXPExtPanel::BorderWidth, &TXPExtPanel::SetBorderWidth),
                      Member<TXPExtPanel>("ShowBorder", "Boolean", [](TXPExtPanel* w) { return w->ShowBorder(); },
                                          [](TXPExtPanel* w, const TPropValue& v) { w->SetShowBorder(std::get<bool>(v)); })}));
    f.push_back(Face("TXPTreeList", [] { return new TTreeListFace; }, {}));
    f.push_back(Face("TWinXPTabSheet", [] { return new TTabSheetFace; }, {Caption<TWinXPTabSheet>()}));
    f.push_back(Face("TWinXPPageControl", [] { return new TPageControlFace; },
                     {{"ActivePage", TMemberKind::mkProperty, "TWinXPTabSheet",
                       [](TObject* o) {
                         return TPropValue(static_cast<TObject*>(FaceOf(Of<TWinXPPageControl>(o)->ActivePage())));
                       },
                       [](TObject* o, const TPropValue& v) {
                         auto* sheet = dynamic_cast<TTabSheetFace*>(std::get<TObject*>(v));
                         Of<TWinXPPageControl>(o)->SetActivePage(
                             sheet ? static_cast<TWinXPTabSheet*>(sheet->Widget()) : nullptr);
                       }}}));
    return f;
  }();
  return faces;
}

// A timer: no control, but form files commonly hold one.
class TTimer : public classlib::TComponent {
 public:
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override { return StaticClass(); }
  TTimer() {
    QObject::connect(&FTimer, &QTimer::timeout, Guarded([this] {
                       if (OnTimer) OnTimer(this);
                     }));
    FTimer.setInterval(1000);
  }
  bool Enabled = true;
  QTimer FTimer;
  std::function<void(TObject*)> OnTimer;
  void Loaded() override {
    classlib::TComponent::Loaded();
    if (Enabled) FTimer.start();
  }
  void SetEnabled(bool value) {
    Enabled = value;
    if (!Loading()) value ? FTimer.start() : FTimer.stop();
  }
};

}  // namespace

QL_DEFINE_CLASS(TTimer, classlib::TComponent, [](classlib::TClass& c) {
  c.Factory = [] { return new TTimer; };
  c.Members = {
      {"Interval", TMemberKind::mkProperty, "Integer",
       [](TObject* o) { return TPropValue(int64_t{static_cast<TTimer*>(o)->FTimer.interval()}); },
       [](TObject* o, const TPropValue& v) { static_cast<TTimer*>(o)->FTimer.setInterval(static_cast<int>(IntOf(v))); }},
      {"Enabled", TMemberKind::mkProperty, "Boolean",
       [](TObject* o) { return TPropValue(static_cast<TTimer*>(o)->Enabled); },
       [](TObject* o, const TPropValue& v) { static_cast<TTimer*>(o)->SetEnabled(std::get<bool>(v)); }},
      {"OnTimer", TMemberKind::mkEvent, "TNotifyEvent", {}, {}},
  };
})

QL_DEFINE_CLASS(TControlFace, classlib::TComponent, [](classlib::TClass& c) {
  c.Members = {
      Member<QWidget>("Left", "Integer", [](QWidget* w) { return int64_t{w->x()}; },
                      [](QWidget* w, const TPropValue& v) { w->move(static_cast<int>(IntOf(v)), w->y()); }),
      Member<QWidget>("Top", "Integer", [](QWidget* w) { return int64_t{w->y()}; },
                      [](QWidget* w, const TPropValue& v) { w->move(w->x(), static_cast<int>(IntOf(v))); }),
      Member<QWidget>("Width", "Integer", [](QWidget* w) { return int64_t{w->width()}; },
                      [](QWidget* w, const TPropValue& v) { w->resize(static_cast<int>(IntOf(v)), w->height()); }),
      Member<QWidget>("Height", "Integer", [](QWidget* w) { return int64_t{w->height()}; },
                      [](QWidget* w, const TPropValue& v) { w->resize(w->width(), static_cast<int>(IntOf(v))); }),
      Member<QWidget>("Enabled", "Boolean", [](QWidget* w) { return w->isEnabled(); },
                      [](QWidget* w, const TPropValue& v) { w->setEnabled(std::get<bool>(v)); }),
      Member<QWidget>("Visible", "Boolean", [](QWidget* w) { return !w->isHidden(); },
                      [](QWidget* w, const TPropValue& v) { w->setVisible(std::get<bool>(v)); }),
  };
})

TControlFace::TControlFace(QWidget* widget) : FWidget(widget) {
  widget->setProperty(kFaceProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

TControlFace::~TControlFace() {
  // a widget still here was never placed into a window that took it along
  if (FWidget) {
    FWidget->setProperty(kFaceProperty, QVariant());
    delete FWidget.data();
  }
}

void TControlFace::SetParentComponent(classlib::TComponent* parent) {
  QWidget* host = WidgetOf(parent);
  if (!host) throw classlib::EInvalidOperation("Control '" + Name() + "' has no parent window");
  FParent = parent;
  FWidget->setObjectName(QString::fromStdString(Name()));
  PlaceOn(host);
}

void TControlFace::PlaceOn(QWidget* parent) {
  FWidget->setParent(parent);
  FWidget->show();
}

void TControlFace::Loaded() {
  classlib::TComponent::Loaded();
  if (auto* c = qobject_cast<TXPCustomControl*>(FWidget.data())) c->Loaded();
}

QWidget* WidgetOf(classlib::TComponent* component) {
  if (auto* face = dynamic_cast<TControlFace*>(component)) return face->Widget();
  if (auto* form = dynamic_cast<script::TCustomForm*>(component))
    if (auto* window = dynamic_cast<TScriptFormWindow*>(form->EnsureWindow())) return window->Widget();
  return nullptr;
}

void SetScriptFormModalAnswer(int modalResult) { GModalAnswer = modalResult; }

void RegisterScriptForms() {
  classlib::RegisterClass(TControlFace::StaticClass());
  for (classlib::TClass* c : Faces()) classlib::RegisterClass(c);
  classlib::RegisterClass(TTimer::StaticClass());
  std::vector<const classlib::TClass*> all(Faces().begin(), Faces().end());
  all.push_back(TControlFace::StaticClass());
  all.push_back(TTimer::StaticClass());
  script::RegisterScriptClasses(all);
  script::bind::RegisterEvent<TControlFace>("OnClick", &TControlFace::OnClick);
  script::bind::RegisterEvent<TTimer>("OnTimer", &TTimer::OnTimer);
  script::SetScriptFormWindowFactory(
      [](script::TCustomForm* form) { return std::make_unique<TScriptFormWindow>(form); });
}

void UnregisterScriptForms() {
  script::SetScriptFormWindowFactory(nullptr);
  for (classlib::TClass* c : Faces()) classlib::UnregisterClass(c);
  classlib::UnregisterClass(TControlFace::StaticClass());
  classlib::UnregisterClass(TTimer::StaticClass());
}

}  // namespace controls
