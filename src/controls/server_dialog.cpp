/*
 * Gives dialogs and embedded views their font, translated texts, help and hot keys from the host
 * application, reached through the rtl interfaces. TFormWithHelp does the shared work: Loaded
 * prepares the controls present by then, and an event filter on the whole widget tree catches F1,
 * hints and controls added later. TServerDialog adds ownership by the host window, theme and
 * remembered bounds, and TServerViewForm offers its keys to the host first. The free functions
 * translate texts, forward keys and route exceptions. InitializeDialogBases and
 * FinalizeDialogBases are counted and must be called in pairs around the use of these forms.
 */
#include "controls/server_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <cstdio>
#include <unistd.h>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "controls/event_guard.h"
#include "controls/external_form_component.h"
#include "controls/form_placement.h"
#include "controls/host_fonts.h"
#include "controls/look.h"
#include "controls/theme_form.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_buttons.h"
#include "rtl/client.h"
#include "rtl/folders.h"
#include "rtl/forms/window_handles.h"
#include "rtl/host_api.h"
#include "rtl/message_dialogs.h"
#include "rtl/progress.h"
#include "rtl/system_utils.h"

namespace controls {

namespace {

// InitCount is the number of InitializeDialogBases calls not yet matched by FinalizeDialogBases.
// The translation flag stays false until the first of them has run.
struct TDialogBasesState {
  int InitCount = 0;
  bool HostHasTranslationData = false;
};
TDialogBasesState& State() {
  static TDialogBasesState state;
  return state;
}

// Help containers: forms, tab sheets (a QTabWidget's pages count as plain tab sheets) and page controls,
// which stand for their active page.
bool IsHelpContainer(QWidget* w) {
  if (qobject_cast<TForm*>(w) || qobject_cast<TWinXPTabSheet*>(w) || qobject_cast<TWinXPPageControl*>(w)) return true;
  // QTabWidget keeps its pages in an inner stacked widget, so a page is recognised by its
  // grandparent, not its parent.
  QWidget* stack = w->parentWidget();
  return stack && qobject_cast<QTabWidget*>(stack->parentWidget());
}

QWidget* ActivePageOf(QWidget* w) {
  // A page control without an active page gives null, so callers must check the result.
  if (auto* pages = qobject_cast<TWinXPPageControl*>(w))
    return pages->GetActivePageIndex() < 0 ? nullptr : pages->GetPage(pages->GetActivePageIndex());
  return w;
}

// Turns a class name into the name used for objects and translation contexts: "TOptionsForm"
// becomes "OptionsForm". The first character goes whatever it is.
std::string WithoutFirst(const std::string& s) { return s.empty() ? s : s.substr(1); }

}  // namespace

bool HostHasTranslationData() { return State().HostHasTranslationData; }

// ---- TFormWithHelp ----

TFormWithHelp::TFormWithHelp(QWidget* parent) : TForm(parent) {
  FHostFontInUse = HostFontEnabled();
  FTranslationEnabled = TranslationEnabled();
  if (FHostFontInUse) {
    FHostFont = font();
    ApplyHostFont(FHostFont);
  }
  HelpKeysEnabled = true;
  // The form filters its own events as well: Qt sends ChildAdded to the parent, so without this a
  // control put directly on the form would be missed.
  installEventFilter(this);
}

TFormWithHelp::~TFormWithHelp() = default;

bool TFormWithHelp::HostFontEnabled() {
  // Without a client, or when the query fails, the form keeps its own font. Only the flag is used
  // here; ApplyHostFont fetches the attributes.
  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return false;
  bool use = false;
  std::string name;
  int32_t size = 0;
  rtl::TFontStyles style = 0;
  rtl::TColor color = 0;
  rtl::TFontCharset charset = 0;
  if (classlib::Failed(client->QuerySystemFont(rtl::eGetFont, use, name, size, style, color, charset))) return false;
  return use;
}

bool TFormWithHelp::TranslationEnabled() { return rtl::ClientAPI_GetUseSystemLocaleLanguage(); }

void TFormWithHelp::ApplyHostFont(QFont& font) {
  rtl::TFontAttributes a;
  a.Name = font.family().toStdString();
  a.Size = font.pointSize();
  a.Style = (font.bold() ? rtl::fsBold : 0) | (font.italic() ? rtl::fsItalic : 0) |
            (font.underline() ? rtl::fsUnderline : 0) | (font.strikeOut() ? rtl::fsStrikeOut : 0);
  rtl::ApplySystemFont(&a);
  font.setFamily(QString::fromStdString(a.Name));
  // QFont reports a point size of -1 when its size was set in pixels, so a size that is not
  // positive must not be written back.
  if (a.Size > 0) font.setPointSize(a.Size);
  font.setBold(a.Style & rtl::fsBold);
  font.setItalic(a.Style & rtl::fsItalic);
  font.setUnderline(a.Style & rtl::fsUnderline);
  font.setStrikeOut(a.Style & rtl::fsStrikeOut);
}

void TFormWithHelp::ApplyHostFontToTree(QWidget* control) {
  if (!FHostFontInUse || !control) return;
  // Set on each widget in turn, because a widget with a font of its own would not take the
  // parent's.
  control->setFont(FHostFont);
  for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) ApplyHostFontToTree(child);
}

// Covers the descendants only; the caller installs the filter on the object itself. Qt moves a
// filter that is installed twice instead of calling it twice, so a control seen by both ChildAdded
// and Loaded is handled once.
void TFormWithHelp::WatchChildren(QObject* object) {
  for (QObject* child : object->children()) {
    if (child->isWidgetType()) {
      child->installEventFilter(this);
      WatchChildren(child);
    }
  }
}

void TFormWithHelp::Loaded() {
  // The object name is also the form's help key, see GetHelpKeyName, so a form without one takes
  // its class name.
  if (objectName().isEmpty()) setObjectName(QString::fromStdString(WithoutFirst(FormClassName())));
  TranslateFormTexts(this);
  ApplyHostFontToTree(this);
  WatchChildren(this);
  TForm::Loaded();
}

int TFormWithHelp::ShowModal() {
  // In test mode nothing is shown: the dialog's class and caption go to stdout and the process
  // ends with exit code 1.
  if (rtl::InTestMode()) {
    std::string line = "Running modal dialog " + FormClassName() + " " + Caption() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    rtl::TerminateWithExitCode(1);
  }
  return TForm::ShowModal();
}

// Forms and other controls are looked up in different help files, and each file has its own id map
// so that their entries do not mix.
void TFormWithHelp::SelectHelpMaps(QWidget* control, THelpIdMap*& map, std::string& file) {
  if (qobject_cast<TForm*>(control)) {
    map = &FFormMap;
    file = FormHelpFileName();
  } else {
    map = &FControlMap;
    file = ControlHelpFileName();
  }
}

std::string TFormWithHelp::GetHelpKeyName(QWidget* control) { return control->objectName().toStdString(); }

// Returns 0 when there is no topic. The key is the object name with a prefix, such as
// "Dlg_Options" for a control named "Options". For a null control the form's help file is still
// filled in.
int TFormWithHelp::GetHelpTopic(QWidget* control, std::string& topic, std::string& file) {
  THelpIdMap* map = nullptr;
  SelectHelpMaps(control ? control : this, map, file);
  if (!control) return 0;
  return LookupHelpId("Dlg_" + GetHelpKeyName(control), "", topic, file, *map);
}

// Looks for the topic that best fits the control: first its nearest enclosing container, then, if
// that has no topic, the containers inside it, and last the form itself. A control lying directly
// on the form starts from the form's first container child, so F1 there describes the visible
// page.
void TFormWithHelp::ShowControlHelp(QWidget* control) {
  std::string topic, file;
  auto findContainerChild = [this, &topic, &file](QWidget* parent) {
    std::function<QWidget*(QWidget*)> search = [&](QWidget* p) -> QWidget* {
      for (QWidget* child : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!IsHelpContainer(child)) continue;
        // A page without a topic is searched further down; the deepest container reached is
        // returned even if it has no topic either. An empty page control ends the search with
        // null.
        QWidget* c = ActivePageOf(child);
        if (c && GetHelpTopic(c, topic, file) == 0) {
          if (QWidget* inner = search(c)) return inner;
        }
        return c;  // only the first container of each level is looked at
      }
      return nullptr;
    };
    return search(parent);
  };
  QWidget* container = control;
  while (container && !IsHelpContainer(container)) container = container->parentWidget();
  if (!container || container == this) container = findContainerChild(this);
  if (container) container = ActivePageOf(container);
  if (container && GetHelpTopic(container, topic, file) == 0) {
    if (QWidget* inner = findContainerChild(container)) container = inner;
  }
  if (!container) container = this;
  // Looked up again because the searches above have overwritten topic and file, perhaps with those
  // of another container.
  int number = GetHelpTopic(container, topic, file);
  if (number == 0 && container != this) number = GetHelpTopic(this, topic, file);
  if (number)
    ShowHelpTopic(classlib::ChangeFileExt(file, ".chm"), topic, false);
  else
    ShowWinHelpPopup(QCursor::pos().x(), QCursor::pos().y(), HelpSink().HelpFileToUse("qelmaster.hlp"), 1);
}

bool TFormWithHelp::HandleHelpKey(QWidget* sender, int key, TShiftState shift) {
  if (!HelpKeysEnabled || key != vkF1) return false;
  // Makes HelpEvent swallow the next WhatsThis event, so that one key press does not bring up help
  // twice.
  FF1Handled = true;
  if (shift & (ssShift | ssCtrl | ssAlt))
    ForwardKeyToHostHotkeys(key, shift);
  else
    ShowControlHelp(sender ? sender : this);
  // F1 counts as handled even if the host had no hot key for the combination.
  return true;
}

// Tries the name under the container's object name first, then under its class name. For a form
// object "Options1" of class "TOptions" that means "Options1", then "Options"; when both names
// match, the second lookup is skipped.
int TFormWithHelp::LookupContextHelpId(const std::string& name, QWidget* container) {
  std::string topic, file = ControlHelpFileName();
  std::string containerName = container->objectName().toStdString();
  int number = LookupHelpId(name, containerName, topic, file, FControlMap);
  std::string className = WithoutFirst(qobject_cast<TForm*>(container) ? qobject_cast<TForm*>(container)->FormClassName()
                                                                        : container->metaObject()->className());
  if (number <= 0 && !classlib::SameText(containerName, className)) number = LookupHelpId(name, className, topic, file, FControlMap);
  return number;
}

void TFormWithHelp::ShowContextHelp(QWidget* control, TPoint position) {
  rtl::ResetHostStatusBar();
  if (!control) return;
  // Starts at the parent, so a form passed as the control is looked up within the form around it,
  // or within this one if there is none.
  QWidget* container = control->parentWidget();
  while (container && !qobject_cast<TForm*>(container)) container = container->parentWidget();
  if (!container) container = this;
  int number = LookupContextHelpId(control->objectName().toStdString(), container);
  QWidget* parent = control->parentWidget();
  // A control without an id of its own takes its parent's, unless the parent is the form already
  // used as the container.
  if (number == 0 && parent && parent != container) number = LookupContextHelpId(parent->objectName().toStdString(), container);
  ShowWinHelpPopup(position.X, position.Y, ControlHelpFileName(), number);
}

// Unlike ShowControlHelp it does nothing when the control has no topic, and it passes true as the
// last argument of ShowHelpTopic.
void TFormWithHelp::PushHelpTopic(QWidget* control) {
  std::string topic, file;
  if (GetHelpTopic(control, topic, file)) ShowHelpTopic(classlib::ChangeFileExt(file, ".chm"), topic, true);
}

bool TFormWithHelp::eventFilter(QObject* watched, QEvent* event) {
  return GuardEvent([&] { return FilterEvent(watched, event); });
}

bool TFormWithHelp::FilterEvent(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning true ends the key here; otherwise Qt could offer it to the parent widgets, which
    // have the same filter, and help would open again.
    if (key->key() == Qt::Key_F1 && HandleHelpKey(static_cast<QWidget*>(watched), vkF1, ShiftFromQt(key->modifiers())))
      return true;
  }
  // A hint about to show over one of the form's controls: its help topic goes to the host's dynamic-help
  // panel; the hint itself shows as it would.
  if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
    auto* control = static_cast<QWidget*>(watched);
    if (!control->toolTip().isEmpty() && control->window() == this) PushHelpTopic(control);
  }
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) {
      // A control put on the form later gets the host font and the help key too.
      child->installEventFilter(this);
      // The new control may already have children, for which no ChildAdded will arrive any more.
      WatchChildren(child);
      ApplyHostFontToTree(static_cast<QWidget*>(child));
      // With the host's translation in use and no host font, the host may rewrite the control's fonts.
      if (HostHasTranslationData() && FTranslationEnabled && !FHostFontInUse)
        UpdateFontsThroughHost(static_cast<QWidget*>(child));
    }
  }
  return TForm::eventFilter(watched, event);
}

bool TFormWithHelp::event(QEvent* event) {
  return GuardEvent([&] { return HelpEvent(event); });
}

bool TFormWithHelp::HelpEvent(QEvent* event) {
  if (event->type() == QEvent::WhatsThis && HelpKeysEnabled) {
    // After an F1 that HandleHelpKey has answered, the event only clears the flag, so the next
    // request for context help works again.
    if (!FF1Handled) {
      QPoint p = QCursor::pos();
      QWidget* under = QApplication::widgetAt(p);
      // The widget under the cursor may be missing or belong to another window; the form then
      // stands in for it.
      ShowContextHelp(under && isAncestorOf(under) ? under : this, {p.x(), p.y()});
    }
    FF1Handled = false;
    return true;
  }
  return TForm::event(event);
}

// ---- TServerDialog ----

TServerDialog::TServerDialog(QWidget* parent) : TFormWithHelp(parent) { setWindowFlag(Qt::Dialog, true); }

void TServerDialog::Loaded() {
  // The window flags are passed along with the new parent, because setParent with a parent alone
  // would reset them and embed the dialog in the host window.
  if (OwnedByHostWindow() && !parentWidget()) {
    // The host's main window owns the dialog; without a host it stays unowned.
    if (QWidget* host = rtl::WidgetOfHandle(rtl::GetHostMainWindowHandle())) setParent(host, windowFlags() | Qt::Dialog);
  }
  TFormWithHelp::Loaded();
  // Must be read before the style is replaced by bsDialog: afterwards it is the only sign that the
  // dialog can be resized, and BoundsRemembered relies on it.
  FSizeable = BorderStyle() == bsSizeable;
  if (FSizeable) SetBorderStyle(bsDialog);
  setWindowFlag(Qt::WindowContextHelpButtonHint, ShowsContextHelpButton());
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, !FSizeable);
  if (GetLookMode() == 2) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(rtl::clBtnFace));
    setPalette(pal);
  }
  SetBorderIcons(DialogBorderIcons());
  ApplyHostFontToTree(this);
  ApplyDialogTheme(this);
  // Centring comes first, so it holds for dialogs without remembered bounds and a restored
  // placement can replace it.
  CentreOnActiveMonitor();
  RestoreDialogBounds();
}

bool TServerDialog::BoundsRemembered() const {
  auto* self = const_cast<TServerDialog*>(this);
  return self->RemembersBounds() && (FSizeable || BorderStyle() == bsSizeable || BorderStyle() == bsSizeToolWin);
}

void TServerDialog::RestoreDialogBounds() {
  // Stored under the class name, so dialogs of one class share a single placement.
  if (BoundsRemembered()) LoadFormPlacement(this, FormClassName(), true, true);
}

void TServerDialog::StoreDialogBounds() {
  if (BoundsRemembered()) SaveFormPlacement(this, FormClassName(), true, true);
}

bool TServerDialog::CloseQuery() {
  bool allowed = TFormWithHelp::CloseQuery();
  // A refused close leaves the stored placement as it was.
  if (allowed) StoreDialogBounds();
  return allowed;
}

// The qualified name selects the free function; without it the method would call itself.
void TServerDialog::CentreOnActiveMonitor() { controls::CentreOnActiveMonitor(this); }

void TServerDialog::showEvent(QShowEvent* event) {
  TFormWithHelp::showEvent(event);
  PushHelpTopic(this);
}

// Finds the widget that Tab would reach next. If that is a panel holding an external form, the
// focus is handed to that form's first tab stop; in other cases the base class moves it.
bool TServerDialog::focusNextPrevChild(bool next) {
  QWidget* from = focusWidget() ? focusWidget() : this;
  QWidget* candidate = next ? from->nextInFocusChain() : from->previousInFocusChain();
  // The focus chain is a ring, so coming back to the start means that there is no other tab stop.
  while (candidate && candidate != from && !(candidate->focusPolicy() & Qt::TabFocus && candidate->isEnabled() &&
                                             candidate->isVisible() && isAncestorOf(candidate)))
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
  if (auto* panel = qobject_cast<TExternalFormComponent*>(candidate)) {
    if (panel->ExternalForm()) {
      classlib::OleCheck(panel->ExternalForm()->FocusFirstTabStop());
      return true;
    }
  }
  return TFormWithHelp::focusNextPrevChild(next);
}

// ---- TServerViewForm ----

TServerViewForm::TServerViewForm(QWidget* parent) : TFormWithHelp(parent) {}

void TServerViewForm::keyPressEvent(QKeyEvent* event) {
  int vk = VirtualKeyFromQt(event->key());
  TShiftState shift = ShiftFromQt(event->modifiers());
  // Help is tried first: F1 with a modifier is already forwarded there, and its true result keeps
  // the key from being sent to the host twice.
  if (HandleHelpKey(focusWidget(), vk, shift) || ForwardKeyToHostHotkeys(vk, shift)) {
    event->accept();
    return;
  }
  // A key the host did not take is the form's, and from there goes on to the window around the view: Escape
  // and Return are its dialog's.
  TFormWithHelp::keyPressEvent(event);
}

// ---- host services ----

bool ForwardKeyToHostHotkeys(int key, TShiftState shift) {
  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return false;
  IPtr<rtl::IGUIManager> gui;
  if (classlib::Failed(client->GetGUIManager(gui)) || !gui) return false;
  // A host that cannot take the key simply has no hot key for it: nothing the user needs to hear about.
  bool taken = false;
  // The host's buffer collects the key and reports whether it was taken; only then is there a hot
  // key to launch.
  if (classlib::Failed(gui->AddKeyToBuffer(key, shift & ssAlt, shift & ssShift, shift & ssCtrl, taken)) || !taken)
    return false;
  gui->LaunchCurrentHotkey();
  return true;
}

// The lookup key joins the property name and the quoted text, as in Caption.'Open'. Without a
// translation the present hint stays.
void TranslateToHint(QWidget* instance, const std::string& context, const std::string& name, const std::string& text) {
  IPtr<rtl::ITranslationManager> manager = rtl::GetTranslationManager();
  if (!instance || !manager) return;
  std::string translated;
  bool found = false;
  if (classlib::Failed(manager->GetTranslatedProperty(context, name + "." + classlib::QuotedStr(text), translated, found)) ||
      !found)
    return;
  instance->setToolTip(QString::fromStdString(translated));
}

std::string TranslateStreamedText(const std::string& context, const std::string& propertyName,
                                  const std::string& text, QWidget* instance) {
  // With localized dialogs the translation replaces the text, and the original is kept if none is
  // found. Otherwise the text stays as it is and a caption's translation becomes the widget's
  // hint.
  if (rtl::ClientAPI_GetUseLocalizedDialogs()) {
    IPtr<rtl::ITranslationManager> manager = rtl::GetTranslationManager();
    if (!manager) return text;
    std::string translated;
    bool found = false;
    if (classlib::Succeeded(manager->GetTranslatedProperty(context, propertyName + "." + classlib::QuotedStr(text),
                                                           translated, found)) &&
        found)
      return translated;
    return text;
  }
  if (propertyName == "Caption") TranslateToHint(instance, context, "Caption", text);
  return text;
}

void TranslateFormTexts(TForm* form) {
  IPtr<rtl::ITranslationManager> manager = rtl::GetTranslationManager();
  if (!manager) return;
  std::string formContext = WithoutFirst(form->FormClassName());
  // Names the form as the component being translated until the matching call at the end, so no
  // return may be added in between.
  manager->SetComponentToTranslate(formContext);
  auto translate = [&](QWidget* w, const std::string& context, const QString& text, auto setter) {
    std::string result = TranslateStreamedText(context, "Caption", text.toStdString(), w);
    if (result != text.toStdString()) setter(QString::fromStdString(result));
  };
  translate(form, formContext, form->windowTitle(), [form](const QString& t) { form->setWindowTitle(t); });
  for (QWidget* w : form->findChildren<QWidget*>()) {
    std::string context = w->objectName().toStdString();
    // The object name is the translation context, so a widget without a name cannot be looked up.
    if (context.empty()) continue;
    if (auto* b = qobject_cast<TWinXPCustomButtonControl*>(w))
      translate(w, context, b->Caption(), [b](const QString& t) { b->SetCaption(t); });
    else if (auto* a = qobject_cast<QAbstractButton*>(w))
      translate(w, context, a->text(), [a](const QString& t) { a->setText(t); });
    else if (auto* l = qobject_cast<QLabel*>(w))
      translate(w, context, l->text(), [l](const QString& t) { l->setText(t); });
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      translate(w, context, g->title(), [g](const QString& t) { g->setTitle(t); });
  }
  manager->SetComponentToTranslate("");
}

std::string ExceptionCodeName(uint32_t code) {
  switch (code) {
    case 0xC0000005: return "Access Violation";
    case 0xC0000006: return "In Page Error";
    case 0xC0000008: return "Invalid Handle";
    case 0xC0000017: return "No Memory";
    case 0xC000001D: return "Illegal Instruction";
    case 0xC0000025: return "Noncontinuable Exception";
    case 0xC0000026: return "Invalid Disposition";
    case 0xC000008C: return "Array Bounds Exceeded";
    case 0xC000008D: return "Float Denormal Operand";
    case 0xC000008E: return "Float Divide By Zero";
    case 0xC000008F: return "Float Inexact Result";
    case 0xC0000090: return "Float Invalid Operation";
    case 0xC0000091: return "Float Overflow";
    case 0xC0000092: return "Float Stack Check";
    case 0xC0000093: return "Float Underflow";
    case 0xC0000094: return "Integer Divide By Zero";
    case 0xC0000095: return "Integer Overflow";
    case 0xC0000096: return "Privileged Instruction";
    case 0xC00000FD: return "Stack Overflow";
    // A code outside the table is shown as eight hex digits: 1 gives "Error (00000001)".
    default: return "Error (" + classlib::IntToHex(code, 8) + ")";
  }
}

bool IsHostReportedException(const classlib::Exception& e) {
  using namespace classlib;
  // Classes derived from these count too. The two names after the loop are matched as text, not by
  // class reference.
  for (const TClass* c : {EExternal::StaticClass(), EHeapException::StaticClass(), EOSError::StaticClass(),
                          EResNotFound::StaticClass(), EListError::StaticClass(), EStringListError::StaticClass(),
                          EInvalidOperation::StaticClass(), EThread::StaticClass()})
    if (e.InheritsFrom(c)) return true;
  return e.InheritsFromName("EOleError") || e.InheritsFromName("EPTStgException");
}

void ReportExceptionToHost(const std::string& message, const std::string& report, uintptr_t address) {
  rtl::ClientAPI_SetErrorInfo(message, report, address);
}

void HandleApplicationException(const std::exception& e) {
  // Null for exceptions from outside classlib, such as those of the standard library; these are
  // shown by their what() text.
  const auto* ce = dynamic_cast<const classlib::Exception*>(&e);
  if (ce && IsHostReportedException(*ce)) {
    // The error details are set before the host handles the exception, so they are in place when
    // it does.
    ReportExceptionToHost(ce->Message(), ce->ClassName() + ": " + ce->Message(), 0);
    rtl::ClientAPI_HandleException(*ce);
    return;
  }
  rtl::ShowError(ce ? ce->Message() : std::string(e.what()));
}

void InitializeDialogBases() {
  // Only the first call does the setup; later ones just raise the count that FinalizeDialogBases
  // takes down.
  if (State().InitCount++ > 0) return;
  // Loaded into another program, the module takes the host's choice of the XP style.
  std::string self = rtl::ApplicationFileName();
  if (!self.empty() && self != rtl::GetServerFileName()) SetUseXPStyle(rtl::ClientAPI_GetPrefUseLuna());
  SetFormSettingsKey(rtl::SpecialKey_SoftwareQuorinAppQel() + "\\Forms");
  SetApplicationHelpHandler([](int context) { CallHtmlHelp(FormHelpFileName(), 15, classlib::IntToStr(context)); });
  // Stays false when there is no translation manager.
  bool has = false;
  if (IPtr<rtl::ITranslationManager> manager = rtl::GetTranslationManager()) manager->HasTranslationData(has);
  State().HostHasTranslationData = has;
}

void FinalizeDialogBases() {
  // Calls beyond the matching number are ignored, so the count never goes below zero. Only the
  // last matching call removes the help handler and the settings key.
  if (State().InitCount == 0 || --State().InitCount > 0) return;
  SetApplicationHelpHandler(nullptr);
  SetFormSettingsKey("");
}

}  // namespace controls
