/*
 * Lets form files and scripts create, set up and drive real Qt controls through published members
 * and events. A face is a component that wraps one widget: values travel down through the
 * descriptor's getters and setters, which reach the widget with Of, and events travel up through
 * lambdas that look for a script handler at the moment of the event and pass the face as sender.
 * RegisterScriptForms hands the descriptors built by Faces() to the class registry and the script
 * engine, and installs the factory that gives a script's form its window, so it has to run before
 * a form is read. While a form loads, aligning and the questions about resizing are held back, and
 * Loaded then ends the loading state and aligns once.
 */
#include "controls/script_forms/script_forms.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>

#include "classlib/collection.h"
#include "classlib/exception.h"
#include "classlib/form_reader.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "controls/control_events.h"
#include "controls/event_guard.h"
#include "controls/inspector.h"
#include "controls/script_forms/align.h"
#include "controls/script_forms/canvas_face.h"
#include "controls/script_forms/drag_dock.h"
#include "controls/server_dialog.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_button_edits.h"
#include "controls/xp_buttons.h"
#include "controls/xp_combo_box.h"
#include "controls/xp_dx_combo_box.h"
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

// The answer ShowModal gives for a script's form without opening its window. 0 means there is no
// such answer and the form really runs; in test mode the value is ignored.
int GModalAnswer = 0;
// Name of the dynamic property that holds a face's address, as an integer, on its widget. The
// face's constructor writes it, OfWidget reads it and the destructor empties it again, so the
// three must agree on the name and on the quintptr type.
const char* const kFaceProperty = "quill_face";

// Puts a library control into its loading state before any property is set. TControlFace::Loaded
// ends that state, so a control created through here counts as loading until its face has been
// told that the form is read. Other widgets pass through unchanged.
QWidget* NewWidget(QWidget* w) {
  if (auto* c = qobject_cast<TXPCustomControl*>(w)) c->SetLoading(true);
  return w;
}

// Null for a null widget and for one that has no face, which lets ActivePage read as nil when no
// sheet is active.
TControlFace* FaceOf(QWidget* w) { return TControlFace::OfWidget(w); }

// Both casts are unchecked: the object must be a face and its widget a W or a class derived from
// W. The member lists below depend on this, so a list written for one widget class may only be
// given to faces whose widget has that class as a base.
template <class W>
W* Of(TObject* o) {
  return static_cast<W*>(static_cast<TControlFace*>(o)->Widget());
}

// A boolean counts as 1 or 0, so True written to an integer property arrives as 1. Anything else
// must hold an int64_t; a string or an object makes std::get throw std::bad_variant_access.
int64_t IntOf(const TPropValue& v) {
  if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? 1 : 0;
  return std::get<int64_t>(v);
}
QString TextOf(const TPropValue& v) { return QString::fromStdString(std::get<std::string>(v)); }

// ---- published members over a face's widget of type W ----

template <class W, class G, class S>
TPublishedMember Member(const char* name, const char* type, G get, S set) {
  // Turns two functions over the widget into the two closures over TObject that a descriptor
  // stores. What get returns must convert to one of the value's alternatives without ambiguity,
  // which is why the helpers below first bring their results to int64_t, bool or std::string.
  return {name, TMemberKind::mkProperty, type, [get](TObject* o) { return TPropValue(get(Of<W>(o))); },
          [set](TObject* o, const TPropValue& v) { set(Of<W>(o), v); }};
}

// The braces in int64_t{...} reject a getter whose result would be narrowed, at compile time.
// Writing goes the other way with a cast that keeps the low 32 bits: 4294967301 would reach the
// setter as 5.
template <class W, class G, class S>
TPublishedMember IntMember(const char* name, G get, S set) {
  return Member<W>(name, "Integer", [get](W* w) { return int64_t{get(w)}; },
                   [set](W* w, const TPropValue& v) { set(w, static_cast<int>(IntOf(v))); });
}

// The cast lets a getter return a flag test instead of a bool, as the panel's TabStop does with
// its focus policy. Writing is stricter than for an integer member: the value must hold a bool,
// and a number throws std::bad_variant_access.
template <class W, class G, class S>
TPublishedMember BoolMember(const char* name, G get, S set) {
  return Member<W>(name, "Boolean", [get](W* w) { return static_cast<bool>(get(w)); },
                   [set](W* w, const TPropValue& v) { set(w, std::get<bool>(v)); });
}

// The getter's result is copied into a new string, so it may be returned by value or by reference.
// The setter sees the text only for the length of its call.
template <class W, class G, class S>
TPublishedMember TextMember(const char* name, G get, S set) {
  return Member<W>(name, "String", [get](W* w) { return std::string(get(w)); },
                   [set](W* w, const TPropValue& v) { set(w, std::get<std::string>(v)); });
}

// An enumeration: its ordinal for scripts, one of its names in a form file.
int EnumValue(const TPropValue& v, std::initializer_list<const char*> names) {
  // A value that is not a string is taken as the ordinal as it stands, without a check against the
  // number of names.
  if (!std::holds_alternative<std::string>(v)) return static_cast<int>(IntOf(v));
  int i = 0;
  // A name's place in the list is its value, so the list must follow the order of the enumeration:
  // with dmManual, dmAutomatic the text "dmAutomatic" gives 1.
  for (const char* n : names) {
    if (classlib::SameText(n, std::get<std::string>(v))) return i;
    ++i;
  }
  // A name outside the list is refused here, before the caller has stored anything.
  throw classlib::EConvertError("Invalid property value");
}

// The widget's counterpart of EnumValue, for properties whose setter takes the ordinal. The type
// is published as Integer, so a script reads a number even where the form file wrote a name;
// "ecLowerCase", third in its list, is passed to the setter as 2.
template <class W, class G, class S>
TPublishedMember EnumMember(const char* name, std::initializer_list<const char*> names, G get, S set) {
  // The names are copied because the array behind an initializer_list lives no longer than the
  // call, while the setter below is kept in a descriptor for as long as the library is loaded. The
  // pointers themselves may be kept, since they lead to string literals.
  std::vector<const char*> list(names);
  return Member<W>(name, "Integer", [get](W* w) { return int64_t{static_cast<int>(get(w))}; },
                   [set, list](W* w, const TPropValue& v) {
                     // A number goes to the setter unchecked, so the cast to the real enumeration
                     // in the setter can receive a value that has no name.
                     if (!std::holds_alternative<std::string>(v)) return set(w, static_cast<int>(IntOf(v)));
                     for (size_t i = 0; i < list.size(); ++i)
                       if (classlib::SameText(list[i], std::get<std::string>(v))) return set(w, static_cast<int>(i));
                     throw classlib::EConvertError("Invalid property value");
                   });
}

// A colour: a number, or a colour's name in a form file (clBtnFace).
TColor ColorValue(const TPropValue& v) {
  // A number is the colour itself; only text is looked up.
  if (!std::holds_alternative<std::string>(v)) return static_cast<TColor>(IntOf(v));
  const std::string& name = std::get<std::string>(v);
  // The candidates carry no texts of their own: each is turned into its name by ColorToString and
  // compared with what the form file wrote. A colour can therefore be read by name only if it
  // stands in this list or among the system colours added next.
  std::vector<TColor> named = {rtl::clBlack,  rtl::clMaroon, rtl::clGreen, rtl::clOlive, rtl::clNavy, rtl::clPurple,
                               rtl::clTeal,   rtl::clGray,   rtl::clSilver, rtl::clRed,  rtl::clLime, rtl::clYellow,
                               rtl::clBlue,   rtl::clFuchsia, rtl::clAqua, rtl::clWhite, rtl::clNone, rtl::clDefault};
  for (int i = 0; i < rtl::SysColorCount; ++i) named.push_back(rtl::SysColor(i));
  for (TColor c : named)
    if (classlib::SameText(rtl::ColorToString(c), name)) return c;
  // Reached when no candidate's name matches. Nothing has been set by then, because ColorMember
  // calls the widget's setter with this function's result.
  throw classlib::EConvertError("Invalid property value");
}

// Reads back as a number whether it was written as a name or a number. The setter receives a
// finished TColor and needs no knowledge of names.
template <class W, class G, class S>
TPublishedMember ColorMember(const char* name, G get, S set) {
  return Member<W>(name, "Integer", [get](W* w) { return int64_t{get(w)}; },
                   [set](W* w, const TPropValue& v) { set(w, ColorValue(v)); });
}

// For widgets that have Caption and SetCaption with a QString. Qt converts to and from std::string
// as UTF-8, so text outside ASCII survives the round trip.
template <class W>
TPublishedMember Caption() {
  return TextMember<W>("Caption", [](W* w) { return w->Caption().toStdString(); },
                       [](W* w, const std::string& v) { w->SetCaption(QString::fromStdString(v)); });
}

// Publishes the control's own list by address and has no setter: the property cannot be replaced,
// only the lines in it changed. The pointer belongs to the widget and is good only while the
// widget lives.
template <class W>
TPublishedMember ItemsMember() {
  return {"Items", TMemberKind::mkProperty, "TStrings",
          [](TObject* o) { return TPropValue(static_cast<TObject*>(&Of<W>(o)->Items())); }, {}};
}

// The face's canvas, for drawing handlers.
TPublishedMember CanvasMember();

// ---- events ----

// The events a face publishes, from the one table.
struct TEventLine {
  // String literals made from the macro's arguments, so they last as long as the library and may
  // be kept by pointer.
  const char* Name;
  const char* Type;
};
// The macro is expanded twice in this program part: here into texts for the descriptors, and in
// RegisterScriptForms into member pointers for the script binding. An event added to the macro
// thus gets both its type name and its binding, but a control still shows it only if its list
// names it.
constexpr TEventLine kEventLines[] = {
#define QUILL_FACE_EVENT_LINE(Name, Type) {#Name, #Type},
    QUILL_FACE_EVENTS(QUILL_FACE_EVENT_LINE)
#undef QUILL_FACE_EVENT_LINE
};

// Gives the descriptor entries for the named events in the order asked for. They carry no getter
// or setter, because an event's handler is set through the binding made by RegisterFaceEvent and
// not through the published member.
std::vector<TPublishedMember> Events(std::initializer_list<const char*> names) {
  std::vector<TPublishedMember> out;
  for (const char* n : names) {
    const TEventLine* line = nullptr;
    for (const TEventLine& l : kEventLines)
      if (classlib::SameText(l.Name, n)) line = &l;
    // A misspelt name in one of the lists below ends here. The lists are built when Faces() is
    // first called, so the mistake shows at registration and not when a form happens to use the
    // control.
    if (!line) throw classlib::EInvalidOperation(std::string("No face event ") + n);
    out.push_back({line->Name, TMemberKind::mkEvent, line->Type, {}, {}});
  }
  return out;
}

// The events every focusable control has, and those of a control without keys.
std::vector<TPublishedMember> Usual(std::initializer_list<const char*> more = {}) {
  // The extra names are looked up like the usual ones and follow them in the result.
  std::vector<TPublishedMember> e = Events({"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                            "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"});
  for (auto& m : Events(more)) e.push_back(std::move(m));
  return e;
}

// Puts b after a and removes nothing, so a name that stands in both lists stays twice, in that
// order. ComboMembers has such a case with Text. Both lists are taken by value, which is what
// allows the entries to be moved.
std::vector<TPublishedMember> Join(std::vector<TPublishedMember> a, std::vector<TPublishedMember> b) {
  for (auto& m : b) a.push_back(std::move(m));
  return a;
}

// How a control drags (a tab sheet publishes the mode alone), and a dock site's switch.
std::vector<TPublishedMember> DragMembers(bool withKind = true) {
  // The drag settings are kept on the face and not on the widget, so these entries are written out
  // by hand instead of going through Member, whose functions see only the widget.
  std::vector<TPublishedMember> m = {
      {"DragMode", TMemberKind::mkProperty, "Integer",
       [](TObject* o) { return TPropValue(int64_t{static_cast<TControlFace*>(o)->DragMode}); },
       [](TObject* o, const TPropValue& v) {
         static_cast<TControlFace*>(o)->DragMode = EnumValue(v, {"dmManual", "dmAutomatic"});
       }}};
  // Left out for a tab sheet, whose list calls this with false.
  if (withKind)
    m.push_back({"DragKind", TMemberKind::mkProperty, "Integer",
                 [](TObject* o) { return TPropValue(int64_t{static_cast<TControlFace*>(o)->DragKind}); },
                 [](TObject* o, const TPropValue& v) {
                   static_cast<TControlFace*>(o)->DragKind = EnumValue(v, {"dkDrag", "dkDock"});
                 }});
  return m;
}

TPublishedMember DockSiteMember() {
  // Like the drag settings, a field of the face. Only the extended panel and the page control list
  // it.
  return {"DockSite", TMemberKind::mkProperty, "Boolean",
          [](TObject* o) { return TPropValue(static_cast<TControlFace*>(o)->DockSite); },
          [](TObject* o, const TPropValue& v) { static_cast<TControlFace*>(o)->DockSite = std::get<bool>(v); }};
}

// The drag events, those of a control that docks elsewhere, and those of a dock site.
std::vector<TPublishedMember> DragEvents() { return Events({"OnDragDrop", "OnDragOver", "OnEndDrag", "OnStartDrag"}); }
// The three lists contain one another: dock events include the drag events, and site events
// include the dock events. A face needs just one of them, and joining two would publish the shared
// names twice.
std::vector<TPublishedMember> DockEvents() {
  return Join(DragEvents(), Events({"OnEndDock", "OnStartDock"}));
}
std::vector<TPublishedMember> SiteEvents() {
  return Join(DockEvents(), Events({"OnDockDrop", "OnDockOver", "OnGetSiteInfo", "OnUnDock"}));
}

// ---- the script form's window ----

// The window of a script's form: a dialog base, so that modal runs follow the dialog bases' test mode.
// It gives the form its events: show and hide, activation, resizing, the close with the script's
// CloseQuery and Close, and the form's own mouse and keys.
class TScriptFormWidget : public TFormWithHelp {
 public:
  // The handlers are not copied into the event object: each lambda reads the form's field when the
  // event arrives. A script may therefore assign, replace or clear a handler after the window has
  // been created, and an empty one is skipped.
  explicit TScriptFormWidget(script::TCustomForm* form) : FForm(form), FEvents(new TControlEvents(this)) {
    using script::TCustomForm;
    FEvents->OnClick = [this] { Fire(FForm->OnClick); };
    FEvents->OnDblClick = [this] { Fire(FForm->OnDblClick); };
    FEvents->OnResize = [this] { Fire(FForm->OnResize); };
    FEvents->OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
      if (FForm->OnMouseDown) FForm->OnMouseDown(FForm, b, static_cast<int32_t>(s), x, y);
    };
    FEvents->OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) {
      if (FForm->OnMouseUp) FForm->OnMouseUp(FForm, b, static_cast<int32_t>(s), x, y);
    };
    FEvents->OnMouseMove = [this](TShiftState s, int x, int y) {
      if (FForm->OnMouseMove) FForm->OnMouseMove(FForm, static_cast<int32_t>(s), x, y);
    };
    // keys that reach the form itself: with the focus on the form (the controls' keys it previews there)
    FEvents->OnKeyDown = [this](int& key, TShiftState s) { FormKey(FForm->OnKeyDown, key, s); };
    FEvents->OnKeyUp = [this](int& key, TShiftState s) { FormKey(FForm->OnKeyUp, key, s); };
    // The character is handed on by reference, so a handler can change it or set it to zero
    // directly. The key events above need FormKey for this, because their code has to be narrowed
    // first.
    FEvents->OnKeyPress = [this](char16_t& key) {
      if (OwnKey() && FForm->OnKeyPress) FForm->OnKeyPress(FForm, key);
    };
    // Without tracking, Qt reports mouse moves only while a button is held, and the form's
    // OnMouseMove would miss the rest.
    setMouseTracking(true);
  }
  // Gives the name of the script's form class, since the C++ class of this widget is the same for
  // every script form.
  std::string FormClassName() const override { return FForm->ClassName(); }
  // Copies the form's caption and size to the window. It runs before each showing and once after
  // loading, so a size the window got in some other way is replaced by the form's fields the next
  // time it is shown.
  void Sync() {
    SetCaption(FForm->Caption);
    // The client size is preferred and counts only as a pair. With ClientWidth 400, ClientHeight
    // 0, Width 500 and Height 300 the window becomes 500 by 300; if neither pair is positive its
    // size is left alone.
    if (FForm->ClientWidth > 0 && FForm->ClientHeight > 0) {
      resize(FForm->ClientWidth, FForm->ClientHeight);
    } else if (FForm->Width > 0 && FForm->Height > 0) {
      resize(FForm->Width, FForm->Height);
    }
  }
  // The close: the script's CloseQuery, then its Close, whose action caNone keeps the form open and caFree
  // frees the form once the window has gone.
  bool CloseQuery() override {
    // Starts as true so that a form without an OnCloseQuery handler can be closed. A refusal
    // returns at once, and OnClose is then never called.
    bool canClose = true;
    if (FForm->OnCloseQuery) FForm->OnCloseQuery(FForm, canClose);
    if (!canClose) return false;
    // Without an OnClose handler the action stays caHide, which lets the close go on and keeps the
    // form object.
    int32_t action = script::caHide;
    if (FForm->OnClose) FForm->OnClose(FForm, action);
    if (action == script::caNone) return false;
    // The form is not deleted here, because this call comes from the close handling of the window
    // that belongs to it and control still has to return through the widget.
    if (action == script::caFree) FreeLater();
    return true;
  }

 protected:
  void showEvent(QShowEvent* event) override {
    // The base class goes first, so OnShow runs after its own work for the event is done. The hide
    // and change events below keep the same order.
    TFormWithHelp::showEvent(event);
    Fire(FForm->OnShow);
  }
  void hideEvent(QHideEvent* event) override {
    TFormWithHelp::hideEvent(event);
    Fire(FForm->OnHide);
  }
  void changeEvent(QEvent* event) override {
    TFormWithHelp::changeEvent(event);
    // Qt sends the same event for gaining and for losing activation; the window's state at this
    // moment tells which of the two handlers is meant.
    if (event->type() == QEvent::ActivationChange) Fire(isActiveWindow() ? FForm->OnActivate : FForm->OnDeactivate);
  }
  void closeEvent(QCloseEvent* event) override {
    // During ShowModal the close is left entirely to the base class. Only a window that was opened
    // with Show asks CloseQuery from here.
    if (InModalLoop()) {
      TFormWithHelp::closeEvent(event);
      return;
    }
    if (CloseQuery()) {
      event->accept();
    } else {
      // An ignored close event leaves the window open, which is how a refusal by the script or the
      // action caNone takes effect.
      event->ignore();
    }
  }

 private:
  // For the handlers that receive only their sender, which is the form and not this widget. The
  // test is needed because calling an empty std::function throws.
  void Fire(const std::function<void(TObject*)>& handler) {
    if (handler) handler(FForm);
  }
  // A key the form hears: the form's own, not one a control passed on to it.
  bool OwnKey() const {
    // Qt offers a key that a control did not accept to its parents, so it can arrive here after
    // the control's face has already shown it to a form with KeyPreview. Counting only keys that
    // come while the form itself, or no widget, has the focus keeps the form from hearing such a
    // key twice.
    QWidget* focus = QApplication::focusWidget();
    return !focus || focus == this;
  }
  // Narrows the key to the 16 bits a script handler takes and writes the result back, so a handler
  // that sets it to 0 is heard by the caller. If the key is not the form's own, or there is no
  // handler, the caller's value is not touched.
  void FormKey(const std::function<void(TObject*, uint16_t&, int32_t)>& handler, int& key, TShiftState s) {
    if (!OwnKey() || !handler) return;
    uint16_t k = static_cast<uint16_t>(key);
    handler(FForm, k, static_cast<int32_t>(s));
    key = k;
  }
  void FreeLater() {
    // Shared by the notification and the timer below, because either may outlast the other. It
    // tells the timer whether the form still exists when its turn comes.
    auto alive = std::make_shared<bool>(true);
    script::TCustomForm* form = FForm;
    form->AddDestroyNotification([alive](TObject*) { *alive = false; });
    // A zero timer fires once control is back in the event loop, after the close has returned. Its
    // context is the application and not this widget, since a timer bound to the widget would be
    // dropped if the widget went first. If something else has deleted the form in the meantime,
    // the flag is false and nothing is deleted twice.
    QTimer::singleShot(0, qApp, [alive, form] {
      if (*alive) delete form;
    });
  }
  // Not owned. The window object that owns this widget is made for the form and refers to it in
  // all its events.
  script::TCustomForm* FForm;
  TControlEvents* FEvents;
};

// Connects the script engine's idea of a form's window with the Qt widget. It owns the widget,
// while the form reaches it only through the TWindow interface; WidgetOf looks for exactly this
// class when it needs the widget itself.
class TScriptFormWindow : public script::TCustomForm::TWindow {
 public:
  explicit TScriptFormWindow(script::TCustomForm* form) : FWidget(new TScriptFormWidget(form)) {
    FWidget->setObjectName(QString::fromStdString(form->Name()));
  }
  // The pointer is a QPointer and turns null if Qt has destroyed the widget already, and deleting
  // null does nothing.
  ~TScriptFormWindow() override { delete FWidget.data(); }
  int32_t ShowModal() override {
    // The form's fields are copied first, so a caption or size changed by the script since the
    // last showing is in the window before it appears.
    FWidget->Sync();
    // With an answer set, the call returns before anything is shown, so OnShow, OnClose and the
    // other window events do not run for it. In test mode the answer is passed over and the dialog
    // base's ShowModal decides.
    if (GModalAnswer != 0 && !rtl::InTestMode()) return GModalAnswer;
    return FWidget->ShowModal();
  }
  void Show() override {
    FWidget->Sync();
    FWidget->show();
  }
  void Hide() override { FWidget->hide(); }
  void SetModalResult(int32_t result) override {
    // Outside a modal run the result is dropped, so a script that sets it on a window opened with
    // Show leaves no old result behind for a later ShowModal.
    if (FWidget->InModalLoop()) FWidget->SetModalResult(result);
  }
  // The order matters: the window takes the form's size, then the base class finishes its own
  // loading, and only then are the aligned controls laid out, in an area that has its final size.
  void Loaded() override {
    FWidget->Sync();
    FWidget->Loaded();
    Realign(FWidget);
  }
  TScriptFormWidget* Widget() const { return FWidget; }

 private:
  // Becomes null by itself if the widget is destroyed by Qt, which the destructor relies on.
  QPointer<TScriptFormWidget> FWidget;
};

// The form a face's keys are previewed by: its root form with KeyPreview.
script::TCustomForm* PreviewForm(classlib::TComponent* face) {
  // Looks at the component's owner and not at the widget it is placed on, so a button inside a
  // panel still finds its form. The answer is null when the direct owner is no script form or the
  // form does not preview keys.
  auto* form = dynamic_cast<script::TCustomForm*>(face->Owner());
  return form && form->KeyPreview ? form : nullptr;
}

}  // namespace

// ---- the face base ----

TControlFace::TControlFace(QWidget* widget) : FWidget(widget) {
  // Makes the way back from the widget to the face possible. The address is stored as a plain
  // integer and keeps nothing alive, so the destructor has to empty the property.
  widget->setProperty(kFaceProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  if (auto* c = qobject_cast<TXPCustomControl*>(widget)) {
    // A library control already has an event object, and the face uses that one. The control
    // classes below can then switch off single events in it when the control reports them in a way
    // of its own.
    FEvents = &c->Events();
  } else {
    auto* scrolled = qobject_cast<QAbstractScrollArea*>(widget);
    // In a scroll area the mouse reaches the viewport and not the outer widget, so the event
    // object is told about both. For other widgets there is only the widget itself.
    FEvents = new TControlEvents(widget, scrolled ? scrolled->viewport() : nullptr);
  }
  // a control hears the mouse moving, and a click on it is its own, never its parent's
  auto* area = qobject_cast<QAbstractScrollArea*>(widget);
  // For a widget that is no scroll area both entries are the same widget, and setting the same
  // attributes twice has no further effect.
  for (QWidget* w : {widget, area ? area->viewport() : widget}) {
    w->setMouseTracking(true);
    w->setAttribute(Qt::WA_NoMousePropagation);
  }
  TControlEvents& e = *FEvents;
  // As in the form's window, each lambda asks for the handler only when the event comes. The
  // sender is the face, because the face is the object a script knows.
  e.OnClick = [this] {
    if (OnClick) OnClick(this);
  };
  e.OnDblClick = [this] {
    if (OnDblClick) OnDblClick(this);
  };
  e.OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, static_cast<int32_t>(s), x, y);
  };
  e.OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, static_cast<int32_t>(s), x, y);
  };
  e.OnMouseMove = [this](TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, static_cast<int32_t>(s), x, y);
  };
  e.OnMouseEnter = [this] {
    if (OnMouseEnter) OnMouseEnter(this);
  };
  e.OnMouseLeave = [this] {
    if (OnMouseLeave) OnMouseLeave(this);
  };
  e.OnEnter = [this] {
    if (OnEnter) OnEnter(this);
  };
  e.OnExit = [this] {
    if (OnExit) OnExit(this);
  };
  e.OnResize = [this] {
    if (OnResize) OnResize(this);
  };
  // The two coordinates become one script point. The flag is passed on by reference, so the
  // handler's answer reaches the control's own context menu handling.
  e.OnContextPopup = [this](int x, int y, bool& handled) {
    if (OnContextPopup) OnContextPopup(this, PointToScript({x, y}), handled);
  };
  // A drag has to watch the widget that receives the mouse, which for a scroll area is the
  // viewport.
  WatchDrags(this, area ? area->viewport() : widget);
  // the form's handlers first when it previews keys, then the control's: a handler that clears the key
  // ends it there
  auto key = [this](face::TKeyEvent TControlFace::*own, face::TKeyEvent script::TCustomForm::*preview) {
    // One shape for both key-down and key-up: the two member pointers choose the control's event
    // and the form's event of the same kind. The key is narrowed to a local variable, goes through
    // both handlers and is written back. If the form's handler turns 13 into 0, the control's
    // handler is skipped and the control receives 0.
    return [this, own, preview](int& k, TShiftState s) {
      uint16_t key = static_cast<uint16_t>(k);
      // The form is looked up for each key, so switching KeyPreview on or off works at once.
      if (script::TCustomForm* form = PreviewForm(this))
        if (form->*preview) (form->*preview)(form, key, static_cast<int32_t>(s));
      if (key && this->*own) (this->*own)(this, key, static_cast<int32_t>(s));
      k = key;
    };
  };
  e.OnKeyDown = key(&TControlFace::OnKeyDown, &script::TCustomForm::OnKeyDown);
  e.OnKeyUp = key(&TControlFace::OnKeyUp, &script::TCustomForm::OnKeyUp);
  // The same two steps for characters, without a local copy because the script handler takes the
  // same character type as the event.
  e.OnKeyPress = [this](char16_t& k) {
    if (script::TCustomForm* form = PreviewForm(this))
      if (form->OnKeyPress) form->OnKeyPress(form, k);
    if (k && OnKeyPress) OnKeyPress(this, k);
  };
}

TControlFace::~TControlFace() {
  // a widget still here was never placed into a window that took it along
  if (FWidget) {
    // From here on OfWidget gives null for this widget, so code that runs while the widget is
    // being destroyed cannot find a face that is half gone.
    FWidget->setProperty(kFaceProperty, QVariant());
    if (FEvents) {
      // Destroying a widget can move the focus and so report an exit. The lambdas hold a pointer
      // to this face, whose derived part no longer exists at this point, so the events that could
      // still come are disconnected first.
      FEvents->OnClick = nullptr;
      FEvents->OnEnter = FEvents->OnExit = nullptr;
    }
    delete FWidget.data();
  }
}

TControlFace* TControlFace::OfWidget(QWidget* widget) {
  // A widget without the property gives an invalid QVariant, whose value is 0, and so a null face.
  // Parents are not searched: a mouse position over a child without a face has no answer here.
  return widget ? reinterpret_cast<TControlFace*>(widget->property(kFaceProperty).value<quintptr>()) : nullptr;
}

void TControlFace::SetAlign(int value) {
  // Setting the same value again returns before anything is moved.
  if (value == FAlign) return;
  FAlign = value;
  // The value is kept on the widget too, because Realign is given a parent widget and has to work
  // from the widgets it finds there.
  SetWidgetAlign(FWidget, value);
  if (auto* splitter = dynamic_cast<TAlignedSplitter*>(FWidget.data())) splitter->AlignChanged(value);
  // During loading the siblings may not exist yet and sizes are still changing, so the layout
  // waits for Loaded. Afterwards a new alignment moves the control and its siblings at once.
  if (!Loading() && FWidget) Realign(FWidget->parentWidget());
}

void TControlFace::SetParentComponent(classlib::TComponent* parent) {
  // For a form this can create the window, since WidgetOf asks the form for one. Controls can thus
  // be placed while their form is being read and before it is shown.
  QWidget* host = WidgetOf(parent);
  // A parent without a widget, such as a timer, is refused before the face's parent or its widget
  // has been changed.
  if (!host) throw classlib::EInvalidOperation("Control '" + Name() + "' has no parent window");
  FParent = parent;
  FWidget->setObjectName(QString::fromStdString(Name()));
  PlaceOn(host);
}

// The step a derived face replaces when setting a parent is not enough; the tab sheet does so to
// enter its page control.
void TControlFace::PlaceOn(QWidget* parent) {
  FWidget->setParent(parent);
  // Qt hides a widget when its parent changes, so without this call a placed control would stay
  // invisible. If the form is not shown yet, the control appears together with it.
  FWidget->show();
}

void TControlFace::Loaded() {
  classlib::TComponent::Loaded();
  // Ends the state that NewWidget began, so that the control can act on the properties it was
  // given while loading.
  if (auto* c = qobject_cast<TXPCustomControl*>(FWidget.data())) c->Loaded();
  // Makes up for the layout that SetAlign and SetBounds left out during loading. A control without
  // alignment keeps the bounds it was read with.
  if (FAlign != alNone && FWidget) Realign(FWidget->parentWidget());
}

void TControlFace::SetBounds(int left, int top, int width, int height) {
  QWidget* w = FWidget;
  // The script is asked only about a change of size, and not while the form is being read. Moving
  // a control to another place with the same width and height calls neither resize handler.
  if (!Loading() && (width != w->width() || height != w->height())) {
    int32_t newWidth = width, newHeight = height;
    bool resize = true;
    // The handler can change the wanted size as well as refuse it, and the limits below apply to
    // what it leaves.
    if (OnCanResize) OnCanResize(this, newWidth, newHeight, resize);
    // A refusal drops the whole call, so a new position given together with the refused size is
    // not taken either.
    if (!resize) return;
    // All four limits start at 0, and a maximum of 0 means no limit. The maximum is applied first
    // and the minimum last, so the minimum wins when they contradict: a width of 500 with a
    // maximum of 300 and a minimum of 350 becomes 350.
    if (OnConstrainedResize) {
      int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
      OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
      if (maxWidth > 0) newWidth = std::min(newWidth, maxWidth);
      if (maxHeight > 0) newHeight = std::min(newHeight, maxHeight);
      newWidth = std::max(newWidth, minWidth);
      newHeight = std::max(newHeight, minHeight);
    }
    width = newWidth;
    height = newHeight;
  }
  // A negative size, which scripts can produce by subtraction, becomes 0 before Qt sees it.
  w->setGeometry(left, top, std::max(0, width), std::max(0, height));
  // An aligned control's place is worked out from its parent and siblings, so after a change the
  // layout runs again and can replace the position just set.
  if (FAlign != alNone && !Loading()) Realign(w->parentWidget());
}

// The one translation from a component to the widget that stands for it: a face gives its own
// widget, a form gives its window, created if necessary. Any other component gives null, which
// SetParentComponent turns into an error.
QWidget* WidgetOf(classlib::TComponent* component) {
  if (auto* face = dynamic_cast<TControlFace*>(component)) return face->Widget();
  if (auto* form = dynamic_cast<script::TCustomForm*>(component))
    if (auto* window = dynamic_cast<TScriptFormWindow*>(form->EnsureWindow())) return window->Widget();
  return nullptr;
}

namespace {

// Faces whose controls paint: the canvas their drawing handlers draw on.
class TPaintingFace : public TControlFace {
 public:
  using TControlFace::TControlFace;
  // One object for the face's whole life, so a script can keep a reference to it. It is tied to
  // the control's real canvas by a TScope only while a drawing handler runs.
  TCanvasFace Canvas;
};

TPublishedMember CanvasMember() {
  // The cast is unchecked, so this entry belongs only in the lists of faces derived from
  // TPaintingFace: the list box, the combo box and the extended panel.
  return {"Canvas", TMemberKind::mkProperty, "TCanvas",
          [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TPaintingFace*>(o)->Canvas)); }, {}};
}

// A list's owner-drawn items, drawn by the script's OnDrawItem.
template <class W>
void HookDrawItem(TPaintingFace* face, W* list) {
  list->OnDrawItem = [face](TCustomXPListBox*, TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state) {
    // Tested before the scope is made, so an item without a handler leaves the face's canvas
    // alone. With a handler, the scope ties the canvas for this one item and lets go when the
    // handler returns, also when it leaves by an exception.
    if (!face->OnDrawItem) return;
    TCanvasFace::TScope scope(face->Canvas, canvas);
    face->OnDrawItem(face, index, RectToScript(rect), static_cast<int32_t>(state));
  };
}

// ---- the faces, one class per control a form file may name ----

class TButtonFace : public TControlFace {
 public:
  TButtonFace() : TControlFace(NewWidget(new TXPBitBtn)) {
    Events().OnClick = nullptr;  // the button's own click
    // The control's click takes the place of the mouse click that the base class had connected.
    // With both connected, a press of the mouse could run the script's handler twice.
    Of<TXPBitBtn>(this)->OnClick = [this] {
      if (OnClick) OnClick(this);
    };
  }
};

class TCheckBoxFace : public TControlFace {
 public:
  TCheckBoxFace() : TControlFace(NewWidget(new TXPCheckBox)) {
    // Done for the same reason as in the button's face: the check box reports its clicks itself.
    Events().OnClick = nullptr;
    Of<TXPCheckBox>(this)->OnClick = [this] {
      if (OnClick) OnClick(this);
    };
  }
};

class TUpDownFace : public TControlFace {
 public:
  // The ordinary OnClick from the base class stays connected here, so a script can hear the
  // control's click as well as which half was pressed.
  TUpDownFace() : TControlFace(NewWidget(new TXPUpDown)) {
    Of<TXPUpDown>(this)->OnUpClick = [this] {
      if (OnUpClick) OnUpClick(this);
    };
    Of<TXPUpDown>(this)->OnDownClick = [this] {
      if (OnDownClick) OnDownClick(this);
    };
  }
};

// The edits: their change, and the button of those that have one (its click replaces the button's own
// action only while the script handles it).
class TEditFace : public TControlFace {
 public:
  // Takes over the edit it is given, since the base class deletes the widget if no window took it
  // along. Derived edits use this same face: the casts below find out what the widget is and
  // connect only the events it has.
  explicit TEditFace(TCustomXPEdit* edit = new TCustomXPEdit) : TControlFace(NewWidget(edit)) {
    edit->OnChange = [this] {
      if (OnChange) OnChange(this);
    };
    if (auto* b = qobject_cast<TXPCustomButtonEdit*>(edit))
      b->OnButtonClick = [this, b] {
        // Decided at each click, so assigning a handler switches the built-in action off and
        // clearing the handler brings it back.
        if (OnButtonClick)
          OnButtonClick(this);
        else
          b->ButtonClick();
      };
    if (auto* d = qobject_cast<TXPDropFilesEdit*>(edit))
      d->OnDropFiles = [this](QWidget*) {
        if (OnDropFiles) OnDropFiles(this);
      };
  }
};

class TLabelFace : public TControlFace {
 public:
  // A plain Qt label and no library control, so it has no loading state and gets its event object
  // from the base class's constructor.
  TLabelFace() : TControlFace(new QLabel) {}
};

class TPanelFace : public TControlFace {
 public:
  TPanelFace() : TControlFace(new QFrame) { static_cast<QFrame*>(Widget())->setFrameShape(QFrame::StyledPanel); }
};

// The splitter: aligned to the left unless the form file says otherwise.
class TSplitterFace : public TControlFace {
 public:
  // The alignment is set before any property is read, so an Align in the form file simply replaces
  // it.
  TSplitterFace() : TControlFace(new TAlignedSplitter) {
    SetAlign(alLeft);
    Of<TAlignedSplitter>(this)->OnMoved = [this] {
      if (OnMoved) OnMoved(this);
    };
  }
};

class TPageControlFace : public TControlFace {
 public:
  // Both events name the face as sender and not the QObject that the page control passes. In
  // OnChanging the flag goes through by reference, which is what lets a script keep the current
  // page.
  TPageControlFace() : TControlFace(NewWidget(new TWinXPPageControl)) {
    auto* pages = Of<TWinXPPageControl>(this);
    pages->OnChange = [this](QObject*) {
      if (OnChange) OnChange(this);
    };
    pages->OnChanging = [this](QObject*, bool& allow) {
      if (OnChanging) OnChanging(this, allow);
    };
  }
};

class TTabSheetFace : public TControlFace {
 public:
  TTabSheetFace() : TControlFace(NewWidget(new TWinXPTabSheet)) {
    auto* sheet = Of<TWinXPTabSheet>(this);
    sheet->OnShow = [this](QObject*) {
      if (OnShow) OnShow(this);
    };
    sheet->OnHide = [this](QObject*) {
      if (OnHide) OnHide(this);
    };
  }

 protected:
  // A sheet joins its page control instead of being reparented and shown like other controls:
  // which sheet is visible is for the page control to decide, and a plain show() would not ask it.
  void PlaceOn(QWidget* parent) override { Of<TWinXPTabSheet>(this)->SetParentControl(parent); }
};

class TProgressBarFace : public TControlFace {
 public:
  TProgressBarFace() : TControlFace(NewWidget(new TXPProgressBar)) {}
};

class TScrollBarFace : public TControlFace {
 public:
  TScrollBarFace() : TControlFace(NewWidget(new TCustomXPScrollBar)) {
    auto* bar = Of<TCustomXPScrollBar>(this);
    bar->OnChange = [this] {
      if (OnChange) OnChange(this);
    };
    // The position goes to the script in a copy of the script's integer type and comes back
    // afterwards, so a handler can correct it while the user scrolls. Without a handler it is left
    // as it was.
    bar->OnScroll = [this](TScrollCode code, int& position) {
      if (!OnScroll) return;
      int32_t p = position;
      OnScroll(this, static_cast<int32_t>(code), p);
      position = p;
    };
  }
};

class TListBoxFace : public TPaintingFace {
 public:
  TListBoxFace() : TPaintingFace(NewWidget(new TXPListBox)) {
    auto* list = Of<TXPListBox>(this);
    // Read by WatchDrags to choose between the press and the first move as the start of an
    // automatic drag.
    FDragOnMove = true;  // a press first selects, as without dragging
    Events().OnClick = nullptr;  // the list's own click and double click
    Events().OnDblClick = nullptr;
    list->OnClick = [this] {
      if (OnClick) OnClick(this);
    };
    list->OnDblClick = [this] {
      if (OnDblClick) OnDblClick(this);
    };
    list->OnClickCheck = [this] {
      if (OnClickCheck) OnClickCheck(this);
    };
    list->OnSelectionChanged = [this] {
      if (OnSelectionChanged) OnSelectionChanged(this);
    };
    // Connects the list's drawing to this face's canvas. It matters only for an owner-drawn style
    // set through the Style property.
    HookDrawItem(this, list);
  }
};

class TComboBoxFace : public TPaintingFace {
 public:
  // Serves the combo box it is given or a new one. The drop-down events come from the combo's
  // model and the change comes from the widget, so both are connected below.
  explicit TComboBoxFace(TXPCustomComboBox* combo = new TXPComboBox) : TPaintingFace(NewWidget(combo)) {
    Events().OnClick = nullptr;  // the combo's click: a new current item
    TXPComboBoxModel& m = combo->Combo();
    combo->OnChange = [this] {
      if (OnChange) OnChange(this);
    };
    m.OnClick = [this] {
      if (OnClick) OnClick(this);
    };
    m.OnDropDown = [this] {
      if (OnDropDown) OnDropDown(this);
    };
    m.OnCloseUp = [this] {
      if (OnCloseUp) OnCloseUp(this);
    };
    m.OnSelect = [this] {
      if (OnSelect) OnSelect(this);
    };
    // the buttons' handlers replace the drop-down and the second button's action only while assigned
    m.OnButtonClick = [this, combo] {
      // Asked at each click. Without a script handler the button opens the list as usual; with
      // one, opening it is up to the script.
      if (OnButtonClick)
        OnButtonClick(this);
      else
        combo->Combo().DropDownRequest();
    };
    m.OnButton2Click = [this, combo] {
      // The second button has a default action only if the model holds one; with neither a handler
      // nor an action the click does nothing.
      if (OnButton2Click)
        OnButton2Click(this);
      else if (combo->Combo().Button2Action)
        combo->Combo().Button2Action();
    };
    // The items are painted by the list that drops down, so the drawing hook goes there and not to
    // the combo itself, while the handler still receives the combo's face as sender.
    HookDrawItem(this, combo->PopupList());
  }
};

// A panel's bitmap: the picture as it came (an indexed one keeps its colour table), the panel showing a copy.
class TBitmapData : public TBitmapFace {
 public:
  explicit TBitmapData(TXPExtPanel* panel) : FPanel(panel) {}
  // Gives back the picture that was set and does not ask the panel, so whatever the panel does
  // with its copy is not seen here.
  QImage Image() const override { return FImage; }
  void SetImage(const QImage& image) override {
    FImage = image;
    FPanel->SetBitmap(image);
  }

 private:
  // Not owned; it is the widget of the face that holds this object.
  TXPExtPanel* FPanel;
  QImage FImage;
};

class TExtPanelFace : public TPaintingFace {
 public:
  // The panel gets the face's address before the face is fully constructed, which works because
  // its constructor only stores the pointer. It must not use the face before painting begins.
  TExtPanelFace() : TPaintingFace(NewWidget(new TFacePanel(this))) {}
  // Members are initialised after the base class, so Of already finds the widget made in the
  // constructor's initialiser list.
  TBitmapData Bitmap{Of<TXPExtPanel>(this)};

 private:
  // The panel paints itself unless the script's OnPaint does.
  class TFacePanel : public TXPExtPanel {
   public:
    explicit TFacePanel(TExtPanelFace* face) : FFace(face) {}

   protected:
    void Paint(TCanvas& canvas) override {
      // Either the panel's own painting or the script's, never both: with a handler assigned,
      // background, border and caption are left to the script.
      if (!FFace->OnPaint) return TXPExtPanel::Paint(canvas);
      TCanvasFace::TScope scope(FFace->Canvas, canvas);
      FFace->OnPaint(FFace);
    }

   private:
    TExtPanelFace* FFace;
  };
};

// ---- what a form file gives the grid's controls: columns and rows as collections, nodes as lists ----

// An item's published members over its own fields.
template <class T, class V>
TPublishedMember ItemField(const char* name, const char* type, V T::*field) {
  // One function for all simple fields of a collection item, with the kind of value chosen at
  // compile time from the field's type. Strings and booleans pass as they are and everything else
  // goes through int64_t.
  return {name, TMemberKind::mkProperty, type,
          [field](TObject* o) {
            const V& v = static_cast<T*>(o)->*field;
            if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, bool>)
              return TPropValue(v);
            else
              return TPropValue(int64_t{static_cast<int64_t>(v)});
          },
          [field](TObject* o, const TPropValue& v) {
            auto* item = static_cast<T*>(o);
            if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, bool>)
              item->*field = std::get<V>(v);
            else
              item->*field = static_cast<V>(IntOf(v));
            // Called after every write, even if the value is the same, so whoever watches the item
            // sees the field with its new content.
            item->Changed();
          }};
}

// For fields that hold an enumeration as a plain int. A name gives its place in the list, so
// "tckDropDown" stores 2; a number is stored as it is.
template <class T>
TPublishedMember ItemEnum(const char* name, std::initializer_list<const char*> names, int T::*field) {
  std::vector<const char*> list(names);
  return {name, TMemberKind::mkProperty, "Integer",
          [field](TObject* o) { return TPropValue(int64_t{static_cast<T*>(o)->*field}); },
          [field, list](TObject* o, const TPropValue& v) {
            auto* item = static_cast<T*>(o);
            if (!std::holds_alternative<std::string>(v)) {
              item->*field = static_cast<int>(IntOf(v));
            } else {
              auto it = std::find_if(list.begin(), list.end(),
                                     [&](const char* n) { return classlib::SameText(n, std::get<std::string>(v)); });
              // Thrown before the field is written, so a wrong name leaves the item as it was and
              // reports no change.
              if (it == list.end()) throw classlib::EConvertError("Invalid property value");
              item->*field = static_cast<int>(it - list.begin());
            }
            item->Changed();
          }};
}

template <class T>
TPublishedMember ItemLines(const char* name, classlib::TStringList T::*field) {
  // The item's own list is handed out for changes in place. There is no setter, and no call to
  // Changed is made from here when lines are added to it.
  return {name, TMemberKind::mkProperty, "TStrings",
          [field](TObject* o) { return TPropValue(static_cast<TObject*>(&(static_cast<T*>(o)->*field))); }, {}};
}

// A column of the tree list: its header, width and what its editor is.
class TTreeListColumnItem : public classlib::TCollectionItem {
 public:
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override { return StaticClass(); }
  std::string Caption;
  int Width = 0;  // 0: the view's own
  // Kind and CharCase are plain integers because ItemEnum takes a pointer to an int field; they
  // are cast to their enumerations when the columns are handed to the tree.
  int Kind = tckText;
  bool ReadOnly = false, Sorted = false, CaseSensitive = true;
  int CharCase = ecNormal;
  int MaxLength = 0;
  classlib::TStringList Items;  // a pick column's
};

// Builds the descriptor on the first call and returns the same address ever after, so the address
// can serve as the identity of the class.
const classlib::TClass* TTreeListColumnItem::StaticClass() {
  static const classlib::TClass c = [] {
    classlib::TClass k;
    k.Name = "TXPTreeListColumn";
    k.Parent = classlib::TCollectionItem::StaticClass();
    // Lets a collection that knows only this descriptor create its own items, as the Columns
    // collection does.
    k.Factory = [] { return new TTreeListColumnItem; };
    using C = TTreeListColumnItem;
    // The name lists of Kind and CharCase must keep the order of their enumerations, because the
    // position is what gets stored.
    k.Members = {ItemField("Caption", "String", &C::Caption),
                 ItemField("Width", "Integer", &C::Width),
                 ItemEnum<C>("Kind", {"tckText", "tckPick", "tckDropDown"}, &C::Kind),
                 ItemField("ReadOnly", "Boolean", &C::ReadOnly),
                 ItemField("Sorted", "Boolean", &C::Sorted),
                 ItemField("CaseSensitive", "Boolean", &C::CaseSensitive),
                 ItemEnum<C>("CharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}, &C::CharCase),
                 ItemField("MaxLength", "Integer", &C::MaxLength),
                 ItemLines("Items", &C::Items)};
    return k;
  }();
  return &c;
}

// The tree list's top-level nodes as a form file lists them: each a row of column texts (one text alone
// for a single column).
class TTreeListNodesList : public classlib::TObject, public classlib::IFormList {
 public:
  static const classlib::TClass* StaticClass() {
    static const classlib::TClass c = [] {
      classlib::TClass k;
      k.Name = "TXPTreeListNodes";
      k.Parent = classlib::TObject::StaticClass();
      // Only the number of nodes is published, read from the model each time. The nodes themselves
      // come in through ReadFormList.
      k.Members = {{"Count", TMemberKind::mkProperty, "Integer",
                    [](TObject* o) { return TPropValue(int64_t{static_cast<TTreeListNodesList*>(o)->FTree->Model().Count()}); },
                    {}}};
      return k;
    }();
    return &c;
  }
  const classlib::TClass* ClassType() const override { return StaticClass(); }
  explicit TTreeListNodesList(TXPTreeList* tree) : FTree(tree) {}
  void ReadFormList(const std::vector<classlib::TFormValue>& items) override {
    // The rows are collected here first and touch the tree only when all of them have been read.
    std::vector<std::vector<std::string>> rows;
    for (const classlib::TFormValue& item : items) {
      std::vector<std::string> row;
      // A single text is a row with one cell and a list is a row with one cell per text. The items
      // "a" and ("b" "c") thus give two rows, the first with one cell and the second with two; an
      // empty list gives a row without cells.
      if (item.Kind == classlib::TFormValue::fvString) {
        row.push_back(item.Text);
      } else if (item.Kind == classlib::TFormValue::fvList) {
        for (const classlib::TFormValue& text : item.List) {
          // Lists inside a row's list are refused, as are numbers, so this form has no way of
          // writing child nodes.
          if (text.Kind != classlib::TFormValue::fvString) throw classlib::EConvertError("Invalid property value");
          row.push_back(text.Text);
        }
      } else {
        throw classlib::EConvertError("Invalid property value");
      }
      rows.push_back(std::move(row));
    }
    // nothing changes unless the whole list is good
    TXPTreeListModel& m = FTree->Model();
    // What the form file lists replaces the nodes that were there; reading a second list does not
    // add to the first. The null parent in AddNode puts each row at the top level.
    m.Clear();
    for (auto& row : rows) m.AddNode(nullptr, std::move(row));
    FTree->NodesChanged();
  }

 private:
  // Not owned; the face that holds this list also holds the tree.
  TXPTreeList* FTree;
};

class TTreeListFace : public TControlFace {
 public:
  // Created with the class of its items, so that a form file or a script's Add can make new
  // columns.
  classlib::TCollection Columns{TTreeListColumnItem::StaticClass()};
  TTreeListNodesList Nodes{Of<TXPTreeList>(this)};

  // The tree does not pass through NewWidget. Its columns are built whenever the collection
  // reports a change, also while the form is still loading.
  TTreeListFace() : TControlFace(new TXPTreeList) {
    auto* tree = Of<TXPTreeList>(this);
    // Rebuilds the columns from the whole collection each time it is called, without working out
    // which item changed. The captions go first because they set the number of columns, and the
    // widths and settings that follow address columns by index.
    Columns.OnUpdate = [this, tree] {
      QStringList captions;
      for (int i = 0; i < Columns.Count(); ++i)
        captions << QString::fromStdString(static_cast<TTreeListColumnItem*>(Columns.Items(i))->Caption);
      tree->SetColumns(captions);
      // A header that is being updated works out the place of every section again at each resize, which
      // makes thousands of columns (a generated form file) take their widths in quadratic time: they go in
      // with the view's updates off, and it is drawn once after.
      const bool updates = tree->updatesEnabled();
      tree->setUpdatesEnabled(false);
      // Puts the view's updates back when the lambda ends, also if a setting throws. It restores
      // the earlier value instead of turning updates on, so a caller that had them off still has
      // them off.
      struct TRestore {
        QWidget* Tree;
        bool Updates;
        ~TRestore() { Tree->setUpdatesEnabled(Updates); }
      } restore{tree, updates};
      for (int i = 0; i < Columns.Count(); ++i) {
        auto* c = static_cast<TTreeListColumnItem*>(Columns.Items(i));
        // Only a positive width is applied; with 0 the section keeps the size the view gave it.
        if (c->Width > 0) tree->header()->resizeSection(i, c->Width);
        TTreeListColumnSettings settings;
        settings.Kind = static_cast<TTreeListColumnKind>(c->Kind);
        settings.ReadOnly = c->ReadOnly;
        settings.Sorted = c->Sorted;
        settings.CaseSensitive = c->CaseSensitive;
        settings.CharCase = static_cast<TEditCharCase>(c->CharCase);
        settings.MaxLength = c->MaxLength;
        // The settings receive a copy of the lines, so a change to the item's list shows in the
        // editor only after the next rebuild.
        settings.Items = c->Items.ToVector();
        tree->SetColumnSettings(i, settings);
      }
    };
    TXPTreeListModel& m = tree->Model();
    m.OnEditedAndChanged = [this](TTreeListNode* node) {
      if (OnEditedAndChanged) OnEditedAndChanged(this, node);
    };
    // The flag comes from the model and goes to the script by reference: without a handler the
    // model's own choice stands. The two selection questions that follow work the same way.
    m.OnCanChangeCellContents = [this](TTreeListNode* node, int column, bool& allow) {
      if (OnCanChangeCellContents) OnCanChangeCellContents(this, node, column, allow);
    };
    m.OnCanDeleteSelection = [this](bool& allow) {
      if (OnCanDeleteSelection) OnCanDeleteSelection(this, allow);
    };
    m.OnCanOverwriteSelection = [this](bool& allow) {
      if (OnCanOverwriteSelection) OnCanOverwriteSelection(this, allow);
    };
    // The text is passed by reference and the script may replace it. In the write event below it
    // is constant, since there the script only takes it over.
    m.OnReadCellData = [this](TTreeListNode* node, int column, std::string& data) {
      if (OnReadCellData) OnReadCellData(this, node, column, data);
    };
    m.OnWriteCellData = [this](TTreeListNode* node, int column, const std::string& data) {
      if (OnWriteCellData) OnWriteCellData(this, node, column, data);
    };
    m.OnUpdateNodeFromColumnStrings = [this](TTreeListNode* node, const std::vector<std::string>& items, int column) {
      if (!OnUpdateNodeFromColumnStrings) return;
      // Built for this one call and gone after it, so a handler has to copy the texts it wants to
      // keep and must not store the list object.
      classlib::TStringList list;
      for (const std::string& s : items) list.Add(s);
      OnUpdateNodeFromColumnStrings(this, node, &list, column);
    };
    // The tree is the context of the connection, so it ends with the tree and the captured pointer
    // is not used after that.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, tree,
                     [this, tree](const QModelIndex& now, const QModelIndex& before) {
                       TTreeListNode* node = tree->ItemModel().NodeOf(now);
                       TTreeListNode* old = tree->ItemModel().NodeOf(before);
                       // Qt reports a change of the current cell, also one between two columns of
                       // the same row. Comparing the nodes lets only a change of row through. The
                       // script gets the old node first and the new one second, the reverse of
                       // Qt's order; either can be null when there was or is no current row.
                       if (node != old && OnChangeNode) OnChangeNode(this, old, node);
                     });
  }
};

class TGridComboFace : public TControlFace {
 public:
  TGridComboFace() : TControlFace(NewWidget(new TXPDXCombobox)) {
    Of<TXPDXCombobox>(this)->OnChange = [this] {
      if (OnChange) OnChange(this);
    };
  }
};

// A row of the inspector: a category starts a group that the rows after it join.
class TInspectorRowItem : public classlib::TCollectionItem {
 public:
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override { return StaticClass(); }
  std::string Caption, Value, Hint;
  int Kind = irkText;
  bool ReadOnly = false;
  classlib::TStringList Items;  // a pick row's
};

// Published as TInspectorRow, although the C++ class is another one than the model's
// TInspectorRow. As with the tree's columns, the names of Kind follow the enumeration, so
// "irkPopup" is stored as 5.
const classlib::TClass* TInspectorRowItem::StaticClass() {
  static const classlib::TClass c = [] {
    classlib::TClass k;
    k.Name = "TInspectorRow";
    k.Parent = classlib::TCollectionItem::StaticClass();
    k.Factory = [] { return new TInspectorRowItem; };
    using R = TInspectorRowItem;
    k.Members = {ItemField("Caption", "String", &R::Caption),
                 ItemField("Value", "String", &R::Value),
                 ItemField("Hint", "String", &R::Hint),
                 ItemEnum<R>("Kind", {"irkCategory", "irkText", "irkMemo", "irkPick", "irkCheck", "irkPopup"}, &R::Kind),
                 ItemField("ReadOnly", "Boolean", &R::ReadOnly),
                 ItemLines("Items", &R::Items)};
    return k;
  }();
  return &c;
}

class TInspectorFace : public TControlFace {
 public:
  classlib::TCollection Rows{TInspectorRowItem::StaticClass()};

  TInspectorFace() : TControlFace(new TInspector) {
    auto* inspector = Of<TInspector>(this);
    // Throws the model's rows away and builds them again from the collection, so a pointer to a
    // model row does not outlast a change to Rows. The texts then start again from the items'
    // Value.
    Rows.OnUpdate = [this, inspector] {
      TInspectorModel& m = inspector->Model();
      // Paired with EndUpdate after the loop, so that the model takes the clearing and all the new
      // rows as one change.
      m.BeginUpdate();
      m.Clear();
      TInspectorRow* category = nullptr;
      for (int i = 0; i < Rows.Count(); ++i) {
        auto* r = static_cast<TInspectorRowItem*>(Rows.Items(i));
        const auto kind = static_cast<TInspectorRowKind>(r->Kind);
        // Only the latest category is remembered, and a category itself has no parent, so groups
        // do not nest. The rows text A, category B, text C, category D, text E put A at the top
        // level, C under B and E under D.
        TInspectorRow* row = m.AddRow(kind == irkCategory ? nullptr : category, kind, r->Caption);
        row->SetText(r->Value);
        row->Hint = r->Hint;
        // A row shows a hint exactly when it has one; the form file has no switch of its own for
        // this.
        row->ShowHint = !r->Hint.empty();
        row->SetReadOnly(r->ReadOnly);
        row->Items = r->Items.ToVector();
        if (kind == irkCategory) {
          // Groups start open after every rebuild, including one the user had closed before.
          row->Expanded = true;
          category = row;
        }
      }
      m.EndUpdate();
      inspector->RowsChanged();
    };
  }
};

// ---- the descriptors: each face under the control's own class name ----

// The descriptors go with the library: a module unloaded by its host leaves none behind.
std::vector<std::unique_ptr<classlib::TClass>>& FaceDescriptors() {
  // Each descriptor has its own allocation, so its address stays the same while the vector grows.
  // Faces() and the factories keep such addresses.
  static std::vector<std::unique_ptr<classlib::TClass>> descriptors;
  return descriptors;
}

// Makes the descriptor of one control. The factory given here must create a TControlFace, because
// the result is cast to one without a check.
classlib::TClass* Face(const char* name, std::function<TObject*()> factory, std::vector<TPublishedMember> members,
                       const classlib::TClass* parent = nullptr) {
  auto* c = FaceDescriptors().emplace_back(std::make_unique<classlib::TClass>()).get();
  c->Name = name;
  c->Parent = parent ? parent : TControlFace::StaticClass();
  // The factory has to know its own descriptor, since one C++ class can stand for several control
  // names: TEditFace serves the plain edit, the button edit and the two file edits. SetFaceClass
  // tells each new object under which of them it was created.
  c->Factory = [c, factory = std::move(factory)] {
    TObject* o = factory();
    static_cast<TControlFace*>(o)->SetFaceClass(c);
    return o;
  };
  c->Members = std::move(members);
  return c;
}

// What the edits publish, on the edit base.
std::vector<TPublishedMember> EditMembers() {
  using E = TCustomXPEdit;
  // Written for the edit base class, so the same entries serve every control derived from it.
  // Selection, length limit and letter case belong to the edit's model; the rest goes through the
  // widget.
  return {TextMember<E>("Text", [](E* w) { return w->Text(); }, [](E* w, const std::string& v) { w->SetText(v); }),
          BoolMember<E>("ReadOnly", [](E* w) { return w->ReadOnly(); }, [](E* w, bool v) { w->SetReadOnly(v); }),
          BoolMember<E>("AutoSize", [](E* w) { return w->AutoSize(); }, [](E* w, bool v) { w->SetAutoSize(v); }),
          BoolMember<E>("AutoSelect", [](E* w) { return w->Model().AutoSelect; },
                        [](E* w, bool v) { w->Model().AutoSelect = v; }),
          BoolMember<E>("HideSelection", [](E* w) { return w->Model().HideSelection; },
                        [](E* w, bool v) { w->Model().HideSelection = v; }),
          BoolMember<E>("HotTrack", [](E* w) { return w->HotTrack(); }, [](E* w, bool v) { w->SetHotTrack(v); }),
          BoolMember<E>("Transparent", [](E* w) { return w->Transparent(); },
                        [](E* w, bool v) { w->SetTransparent(v); }),
          BoolMember<E>("OEMConvert", [](E* w) { return w->OEMConvert(); }, [](E* w, bool v) { w->SetOEMConvert(v); }),
          IntMember<E>("MaxLength", [](E* w) { return w->Model().MaxLength; },
                       [](E* w, int v) { w->Model().MaxLength = v; }),
          EnumMember<E>("CharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"},
                        [](E* w) { return w->Model().CharCase(); },
                        [](E* w, int v) { w->Model().SetCharCase(static_cast<TEditCharCase>(v)); }),
          EnumMember<E>("BorderStyle", {"bsNone", "bsSingle"}, [](E* w) { return w->BorderStyle(); },
                        [](E* w, int v) { w->SetBorderStyle(static_cast<TBorderStyle>(v)); }),
          IntMember<E>("SelStart", [](E* w) { return w->Model().SelStart(); },
                       [](E* w, int v) { w->Model().SetSelStart(v); }),
          IntMember<E>("SelLength", [](E* w) { return w->Model().SelLength(); },
                       [](E* w, int v) { w->Model().SetSelLength(v); })};
}

std::vector<TPublishedMember> ButtonEditMembers() {
  using B = TXPCustomButtonEdit;
  // Adds the button's switch to what each edit has. The combo box starts from this list too.
  return Join(EditMembers(), {BoolMember<B>("ShowButton", [](B* w) { return w->ShowButton(); },
                                            [](B* w, bool v) { w->SetShowButton(v); })});
}

std::vector<TPublishedMember> ExtPanelMembers() {
  using P = TXPExtPanel;
  // TabStop appears here as well as on the face base, with a different meaning when off: here the
  // panel then takes no focus at all, while the base still allows a click to give it. Bitmap and
  // Canvas belong to the face, so their entries cast the object itself and fit no other face.
  return {Caption<P>(),
          EnumMember<P>("Kind",
                        {"epkBackground", "epkBitmap", "epkGradient", "epkSimple", "epkMSMoney", "epkWavy",
                         "epkGradientWithBitmap", "epkVerticalWavy"},
                        [](P* w) { return w->Kind(); }, [](P* w, int v) { w->SetKind(static_cast<TXPExtPanelKind>(v)); }),
          ColorMember<P>("Color", [](P* w) { return w->Color(); }, [](P* w, TColor v) { w->SetColor(v); }),
          BoolMember<P>("UseDefaultColor", [](P* w) { return w->UseDefaultColor(); },
                        [](P* w, bool v) { w->SetUseDefaultColor(v); }),
          BoolMember<P>("Transparent", [](P* w) { return w->Transparent(); }, [](P* w, bool v) { w->SetTransparent(v); }),
          IntMember<P>("BorderWidth", [](P* w) { return w->BorderWidth(); }, [](P* w, int v) { w->SetBorderWidth(v); }),
          BoolMember<P>("ShowBorder", [](P* w) { return w->ShowBorder(); }, [](P* w, bool v) { w->SetShowBorder(v); }),
          ColorMember<P>("BorderColor", [](P* w) { return w->BorderColor(); },
                         [](P* w, TColor v) { w->SetBorderColor(v); }),
          BoolMember<P>("ShowTop", [](P* w) { return w->ShowTop(); }, [](P* w, bool v) { w->SetShowTop(v); }),
          BoolMember<P>("ShowBottom", [](P* w) { return w->ShowBottom(); }, [](P* w, bool v) { w->SetShowBottom(v); }),
          BoolMember<P>("ShowLeft", [](P* w) { return w->ShowLeft(); }, [](P* w, bool v) { w->SetShowLeft(v); }),
          BoolMember<P>("ShowRight", [](P* w) { return w->ShowRight(); }, [](P* w, bool v) { w->SetShowRight(v); }),
          ColorMember<P>("BeginColor", [](P* w) { return w->BeginColor(); }, [](P* w, TColor v) { w->SetBeginColor(v); }),
          ColorMember<P>("EndColor", [](P* w) { return w->EndColor(); }, [](P* w, TColor v) { w->SetEndColor(v); }),
          EnumMember<P>("GradientStyle", {"gsLeftToRight", "gsTopToBottom", "gsTopShadow"},
                        [](P* w) { return w->GradientStyle(); },
                        [](P* w, int v) { w->SetGradientStyle(static_cast<TGradientPanelStyle>(v)); }),
          {"Bitmap", TMemberKind::mkProperty, "TBitmap",
           [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TExtPanelFace*>(o)->Bitmap)); }, {}},
          BoolMember<P>("BitmapTransparent", [](P* w) { return w->BitmapTransparent(); },
                        [](P* w, bool v) { w->SetBitmapTransparent(v); }),
          EnumMember<P>("Alignment", {"taLeftJustify", "taRightJustify", "taCenter"},
                        [](P* w) { return w->Alignment(); },
                        [](P* w, int v) { w->SetAlignment(static_cast<TTextAlignment>(v)); }),
          EnumMember<P>("Layout", {"tlTop", "tlCenter", "tlBottom"}, [](P* w) { return w->Layout(); },
                        [](P* w, int v) { w->SetLayout(static_cast<TTextLayout>(v)); }),
          BoolMember<P>("Stretch", [](P* w) { return w->Stretch(); }, [](P* w, bool v) { w->SetStretch(v); }),
          BoolMember<P>("TabStop", [](P* w) { return w->focusPolicy() & Qt::TabFocus; },
                        [](P* w, bool v) { w->setFocusPolicy(v ? Qt::StrongFocus : Qt::NoFocus); }),
          CanvasMember()};
}

std::vector<TPublishedMember> TreeListMembers() {
  using T = TXPTreeList;
  // Columns and Nodes are members of the face and not of the tree, so they are reached by casting
  // the object, and this list fits TTreeListFace alone. The odd-row settings are read from the
  // model but written through the view.
  return {{"Columns", TMemberKind::mkProperty, "TCollection",
           [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TTreeListFace*>(o)->Columns)); }, {}},
          {"Nodes", TMemberKind::mkProperty, "TXPTreeListNodes",
           [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TTreeListFace*>(o)->Nodes)); }, {}},
          EnumMember<T>("SelectionDrawStyle", {"sdsDefault", "sdsCellsOnly", "sdsRowColumn", "sdsSpreadsheet"},
                        [](T* w) { return w->SelectionDrawStyle(); },
                        [](T* w, int v) { w->SetSelectionDrawStyle(static_cast<TSelectionDrawStyle>(v)); }),
          BoolMember<T>("RectangularSelection", [](T* w) { return w->RectangularSelection(); },
                        [](T* w, bool v) { w->SetRectangularSelection(v); }),
          ColorMember<T>("BorderColor", [](T* w) { return w->BorderColor(); }, [](T* w, TColor v) { w->SetBorderColor(v); }),
          ColorMember<T>("OddRowColor", [](T* w) { return w->Model().OddRowColor; },
                         [](T* w, TColor v) { w->SetOddRowColor(v); }),
          BoolMember<T>("ShowOddRowColor", [](T* w) { return w->Model().ShowOddRowColor; },
                        [](T* w, bool v) { w->SetShowOddRowColor(v); }),
          EnumMember<T>("BorderStyle", {"bsNone", "bsSingle"}, [](T* w) { return w->BorderStyle(); },
                        [](T* w, int v) { w->SetBorderStyle(static_cast<TBorderStyle>(v)); }),
          EnumMember<T>("LookAndFeel", {"lfStandard", "lfFlat", "lfUltraFlat"}, [](T* w) { return w->LookAndFeel(); },
                        [](T* w, int v) { w->SetLookAndFeel(static_cast<TTreeListLookAndFeel>(v)); }),
          BoolMember<T>("DrawTransparent", [](T* w) { return w->DrawTransparent(); },
                        [](T* w, bool v) { w->SetDrawTransparent(v); }),
          BoolMember<T>("ShowGrid", [](T* w) { return w->ShowGrid(); }, [](T* w, bool v) { w->SetShowGrid(v); }),
          BoolMember<T>("ShowRoot", [](T* w) { return w->ShowRoot(); }, [](T* w, bool v) { w->SetShowRoot(v); }),
          BoolMember<T>("ShowLines", [](T* w) { return w->ShowLines(); }, [](T* w, bool v) { w->SetShowLines(v); })};
}

std::vector<TPublishedMember> ListBoxMembers() {
  using L = TXPListBox;
  // A negative AutoCompleteDelay is raised to 0 before it becomes unsigned; without that, -5 would
  // turn into a wait of 4294967291. Model-level settings are reached with Model(), while Items and
  // the two indexes go through the widget.
  return {ItemsMember<L>(),
          IntMember<L>("ItemIndex", [](L* w) { return w->ItemIndex(); }, [](L* w, int v) { w->SetItemIndex(v); }),
          IntMember<L>("TopIndex", [](L* w) { return w->TopIndex(); }, [](L* w, int v) { w->SetTopIndex(v); }),
          BoolMember<L>("AllowGrayed", [](L* w) { return w->Model().AllowGrayed; },
                        [](L* w, bool v) { w->Model().AllowGrayed = v; }),
          BoolMember<L>("AlphaNumericSorting", [](L* w) { return w->Model().AlphaNumericSorting(); },
                        [](L* w, bool v) { w->Model().SetAlphaNumericSorting(v); }),
          BoolMember<L>("AutoComplete", [](L* w) { return w->Model().AutoComplete; },
                        [](L* w, bool v) { w->Model().AutoComplete = v; }),
          IntMember<L>("AutoCompleteDelay", [](L* w) { return static_cast<int>(w->Model().AutoCompleteDelay); },
                       [](L* w, int v) { w->Model().AutoCompleteDelay = static_cast<unsigned>(std::max(0, v)); }),
          IntMember<L>("Columns", [](L* w) { return w->Model().Columns(); }, [](L* w, int v) { w->Model().SetColumns(v); }),
          BoolMember<L>("ExtendedSelect", [](L* w) { return w->Model().ExtendedSelect; },
                        [](L* w, bool v) { w->Model().ExtendedSelect = v; }),
          IntMember<L>("ItemHeight", [](L* w) { return w->Model().ItemHeightProperty(); },
                       [](L* w, int v) { w->Model().SetItemHeightProperty(v); }),
          BoolMember<L>("MultiSelect", [](L* w) { return w->Model().MultiSelect(); },
                        [](L* w, bool v) { w->Model().SetMultiSelect(v); }),
          EnumMember<L>("ScrollBars",
                        {"pssNone", "pssHorizontal", "pssVertical", "pssBoth", "pssAuto", "pssAutoHorizontal",
                         "pssAutoVertical"},
                        [](L* w) { return w->Model().ScrollBars(); },
                        [](L* w, int v) { w->Model().SetScrollBars(static_cast<TXPScrollStyle>(v)); }),
          BoolMember<L>("Sorted", [](L* w) { return w->Model().Sorted(); }, [](L* w, bool v) { w->Model().SetSorted(v); }),
          EnumMember<L>("Style", {"lbStandard", "lbOwnerDrawFixed"}, [](L* w) { return w->Model().Style(); },
                        [](L* w, int v) { w->Model().SetStyle(static_cast<TXPListBoxStyle>(v)); }),
          BoolMember<L>("UseCheckBoxes", [](L* w) { return w->Model().UseCheckBoxes(); },
                        [](L* w, bool v) { w->Model().SetUseCheckBoxes(v); }),
          EnumMember<L>("BorderStyle", {"bsNone", "bsSingle"}, [](L* w) { return w->BorderStyle(); },
                        [](L* w, int v) { w->SetBorderStyle(static_cast<TBorderStyle>(v)); }),
          CanvasMember()};
}

std::vector<TPublishedMember> ComboMembers() {
  using C = TXPComboBox;
  // Text comes twice: once with the edit members and again here with the combo's own writer, which
  // stands later in the list. The delay is kept from going below 0 as in the list box. Sorting and
  // item height are those of the list inside the combo.
  return Join(ButtonEditMembers(),
              {ItemsMember<C>(),
               IntMember<C>("ItemIndex", [](C* w) { return w->ItemIndex(); }, [](C* w, int v) { w->SetItemIndex(v); }),
               // the combo box's own Text writer (a list style chooses the item)
               TextMember<C>("Text", [](C* w) { return w->Text(); }, [](C* w, const std::string& v) { w->SetText(v); }),
               EnumMember<C>("Style", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed"},
                             [](C* w) { return w->Style(); },
                             [](C* w, int v) { w->SetStyle(static_cast<TXPComboBoxStyle>(v)); }),
               IntMember<C>("DropDownCount", [](C* w) { return w->Combo().DropDownCount(); },
                            [](C* w, int v) { w->Combo().SetDropDownCount(v); }),
               BoolMember<C>("AutoComplete", [](C* w) { return w->Combo().AutoComplete; },
                             [](C* w, bool v) { w->Combo().AutoComplete = v; }),
               IntMember<C>("AutoCompleteDelay", [](C* w) { return static_cast<int>(w->Combo().AutoCompleteDelay); },
                            [](C* w, int v) { w->Combo().AutoCompleteDelay = static_cast<unsigned>(std::max(0, v)); }),
               BoolMember<C>("AutoDropDown", [](C* w) { return w->Combo().AutoDropDown; },
                             [](C* w, bool v) { w->Combo().AutoDropDown = v; }),
               BoolMember<C>("AutoDropWidth", [](C* w) { return w->Combo().AutoDropWidth; },
                             [](C* w, bool v) { w->Combo().AutoDropWidth = v; }),
               BoolMember<C>("CaseSensitive", [](C* w) { return w->Combo().CaseSensitive(); },
                             [](C* w, bool v) { w->Combo().SetCaseSensitive(v); }),
               BoolMember<C>("Sorted", [](C* w) { return w->Combo().List().Sorted(); },
                             [](C* w, bool v) { w->Combo().List().SetSorted(v); }),
               BoolMember<C>("AlphaNumericSorting", [](C* w) { return w->Combo().List().AlphaNumericSorting(); },
                             [](C* w, bool v) { w->Combo().List().SetAlphaNumericSorting(v); }),
               IntMember<C>("ItemHeight", [](C* w) { return w->Combo().List().ItemHeightProperty(); },
                            [](C* w, int v) { w->Combo().List().SetItemHeightProperty(v); }),
               BoolMember<C>("ShowButton2", [](C* w) { return w->ShowButton2(); }, [](C* w, bool v) { w->SetShowButton2(v); }),
               CanvasMember()});
}

// The grid's combo box publishes nothing; scripts reach what code reaches.
std::vector<TPublishedMember> GridComboMembers() {
  using G = TXPDXCombobox;
  return {ItemsMember<G>(),
          IntMember<G>("ItemIndex", [](G* w) { return w->ItemIndex(); }, [](G* w, int v) { w->SetItemIndex(v); }),
          TextMember<G>("Text", [](G* w) { return w->Text(); }, [](G* w, const std::string& v) { w->SetText(v); }),
          BoolMember<G>("Sorted", [](G* w) { return w->Sorted(); }, [](G* w, bool v) { w->SetSorted(v); }),
          BoolMember<G>("CaseSensitive", [](G* w) { return w->CaseSensitive(); },
                        [](G* w, bool v) { w->SetCaseSensitive(v); }),
          BoolMember<G>("AutoDropWidth", [](G* w) { return w->Combo().AutoDropWidth; },
                        [](G* w, bool v) { w->Combo().AutoDropWidth = v; }),
          BoolMember<G>("DroppedDown", [](G* w) { return w->DroppedDown(); },
                        [](G* w, bool v) {
                          // Acts only on a real change, so setting True on an open list does not
                          // ask it to open again, and setting False on a closed one does not run
                          // the closing.
                          if (v != w->DroppedDown()) v ? w->Combo().DropDownRequest() : w->Combo().CloseUp(false);
                        })};
}

std::vector<TPublishedMember> InspectorMembers() {
  using I = TInspector;
  // Rows is the face's collection, and what is written there reaches the inspector through
  // OnUpdate. DividerPos is a plain field of the model, so the repaint has to be asked for here.
  // RowCount cannot be written.
  return {{"Rows", TMemberKind::mkProperty, "TCollection",
           [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TInspectorFace*>(o)->Rows)); }, {}},
          IntMember<I>("DividerPos", [](I* w) { return w->Model().DividerPos; },
                       [](I* w, int v) {
                         w->Model().DividerPos = v;
                         w->viewport()->update();
                       }),
          {"RowCount", TMemberKind::mkProperty, "Integer",
           [](TObject* o) { return TPropValue(static_cast<int64_t>(Of<I>(o)->Model().AllRows().size())); },
           {}}};
}

// The descriptors are built on the first call and kept, so registering and unregistering work on
// the same objects. The result is a reference to the one list, and it does not own what it points
// to.
std::vector<classlib::TClass*>& Faces() {
  static std::vector<classlib::TClass*> faces = [] {
    std::vector<classlib::TClass*> f;
    using B = TXPBitBtn;
    // Shared by the button and the check box. It leaves out OnDblClick, which the check box adds
    // for itself.
    const auto buttonEvents = Join(Events({"OnClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseEnter",
                                           "OnMouseLeave", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"}),
                                   DockEvents());
    f.push_back(Face("TXPBitBtn", [] { return new TButtonFace; },
                     Join({Caption<B>(),
                           IntMember<B>("ModalResult", [](B* w) { return w->ModalResult(); },
                                        [](B* w, int v) { w->SetModalResult(v); }),
                           BoolMember<B>("Default", [](B* w) { return w->Default(); }, [](B* w, bool v) { w->SetDefault(v); }),
                           BoolMember<B>("Cancel", [](B* w) { return w->Cancel(); }, [](B* w, bool v) { w->SetCancel(v); }),
                           EnumMember<B>("Kind",
                                         {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                                          "bkAbort", "bkRetry", "bkIgnore", "bkAll"},
                                         [](B* w) { return w->Kind(); },
                                         [](B* w, int v) { w->SetKind(static_cast<TBitBtnKind>(v)); })},
                          Join(DragMembers(), buttonEvents))));
    using K = TXPCheckBox;
    f.push_back(Face("TXPCheckBox", [] { return new TCheckBoxFace; },
                     Join({Caption<K>(),
                           BoolMember<K>("Checked", [](K* w) { return w->GetChecked(); }, [](K* w, bool v) { w->SetChecked(v); }),
                           BoolMember<K>("AllowGrayed", [](K* w) { return w->AllowGrayed(); },
                                         [](K* w, bool v) { w->SetAllowGrayed(v); }),
                           EnumMember<K>("State", {"cbUnchecked", "cbChecked", "cbGrayed"}, [](K* w) { return w->State(); },
                                         [](K* w, int v) { w->SetState(static_cast<TCheckBoxState>(v)); })},
                          Join(DragMembers(), Join(buttonEvents, Events({"OnDblClick"}))))));
    using U = TXPUpDown;
    f.push_back(Face("TXPUpDown", [] { return new TUpDownFace; },
                     Join({BoolMember<U>("Flat", [](U* w) { return w->Flat(); }, [](U* w, bool v) { w->SetFlat(v); }),
                           EnumMember<U>("Kind", {"udkHorizontal", "udkVertical"}, [](U* w) { return w->Kind(); },
                                         [](U* w, int v) { w->SetKind(static_cast<TUpDownKind>(v)); })},
                          Join(DragMembers(), Events({"OnUpClick", "OnDownClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnClick",
                                  "OnDblClick"})))));
    // The plain edit uses the face's default widget. The other edits below hand their own widget
    // to the same face and differ in the members and events they list.
    f.push_back(Face("TXPEdit", [] { return new TEditFace; },
                     Join(Join(EditMembers(), DragMembers()), Join(Usual({"OnChange"}), DockEvents()))));
    f.push_back(Face("TXPButtonEdit", [] { return new TEditFace(new TXPButtonEdit); },
                     Join(Join(ButtonEditMembers(), DragMembers()),
                          Join(Usual({"OnChange", "OnButtonClick"}), DockEvents()))));
    using D = TXPDirectoryEdit;
    f.push_back(Face("TXPDirectoryEdit", [] { return new TEditFace(new TXPDirectoryEdit); },
                     Join(Join(ButtonEditMembers(),
                               {BoolMember<D>("AcceptFiles", [](D* w) { return w->AcceptFiles(); },
                                              [](D* w, bool v) { w->SetAcceptFiles(v); }),
                                TextMember<D>("DialogText", [](D* w) { return w->DialogText; },
                                              [](D* w, const std::string& v) { w->DialogText = v; }),
                                TextMember<D>("InitialDir", [](D* w) { return w->InitialDir; },
                                              [](D* w, const std::string& v) { w->InitialDir = v; }),
                                BoolMember<D>("MultipleDirs", [](D* w) { return w->MultipleDirs; },
                                              [](D* w, bool v) { w->MultipleDirs = v; })}),
                          Join(DragMembers(), Join(Usual({"OnChange", "OnButtonClick", "OnDropFiles"}), DockEvents())))));
    using N = TXPFileNameEdit;
    f.push_back(Face("TXPFileNameEdit", [] { return new TEditFace(new TXPFileNameEdit); },
                     Join(Join(ButtonEditMembers(),
                               {BoolMember<N>("AcceptFiles", [](N* w) { return w->AcceptFiles(); },
                                              [](N* w, bool v) { w->SetAcceptFiles(v); }),
                                TextMember<N>("DefaultExt", [](N* w) { return w->DefaultExt; },
                                              [](N* w, const std::string& v) { w->DefaultExt = v; }),
                                TextMember<N>("Filter", [](N* w) { return w->Filter; },
                                              [](N* w, const std::string& v) { w->Filter = v; }),
                                IntMember<N>("FilterIndex", [](N* w) { return w->FilterIndex; },
                                             [](N* w, int v) { w->FilterIndex = v; }),
                                TextMember<N>("InitialDir", [](N* w) { return w->InitialDir; },
                                              [](N* w, const std::string& v) { w->InitialDir = v; }),
                                TextMember<N>("Title", [](N* w) { return w->Title; },
                                              [](N* w, const std::string& v) { w->Title = v; }),
                                BoolMember<N>("UseSaveDialog", [](N* w) { return w->UseSaveDialog; },
                                              [](N* w, bool v) { w->UseSaveDialog = v; })}),
                          Join(DragMembers(), Join(Usual({"OnChange", "OnButtonClick", "OnDropFiles"}), DockEvents())))));
    // No drag members and no keys: the label lists only the mouse.
    f.push_back(Face("TLabel", [] { return new TLabelFace; },
                     Join({TextMember<QLabel>("Caption", [](QLabel* w) { return w->text().toStdString(); },
                                              [](QLabel* w, const std::string& v) { w->setText(QString::fromStdString(v)); })},
                          Events({"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseEnter",
                                  "OnMouseLeave"}))));
    // Shared by the plain panel and the extended panel. The two resize questions at its end are
    // the ones SetBounds asks.
    const auto panelEvents = Events({"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnEnter",
                                     "OnExit", "OnResize", "OnCanResize", "OnConstrainedResize"});
    // A QFrame has no caption, so the text is kept in its window title, where a script can read it
    // back. A frame inside a window does not show that title.
    f.push_back(Face("TPanel", [] { return new TPanelFace; },
                     Join({TextMember<QFrame>("Caption", [](QFrame* w) { return w->windowTitle().toStdString(); },
                                              [](QFrame* w, const std::string& v) { w->setWindowTitle(QString::fromStdString(v)); })},
                          panelEvents)));
    using SP = TAlignedSplitter;
    // Makes the entry for one on-off field of the splitter. The fields are plain data and the
    // widget does not notice a change to them, so the setter asks for the repaint itself. The
    // member pointer is captured by value, since the entry outlives this function.
    auto splitterFlag = [](const char* name, bool SP::*field) {
      return BoolMember<SP>(name, [field](SP* w) { return w->*field; }, [field](SP* w, bool v) {
        w->*field = v;
        w->update();
      });
    };
    f.push_back(Face("TXPSplitter", [] { return new TSplitterFace; },
                     Join({splitterFlag("DrawNotch", &SP::DrawNotch), splitterFlag("Transparent", &SP::Transparent),
                           splitterFlag("UseDefaultColor", &SP::UseDefaultColor), splitterFlag("Beveled", &SP::Beveled),
                           ColorMember<SP>("Color", [](SP* w) { return w->Color; }, [](SP* w, TColor v) {
                             w->Color = v;
                             w->update();
                           }),
                           IntMember<SP>("MinSize", [](SP* w) { return w->MinSize; }, [](SP* w, int v) { w->MinSize = v; })},
                          Events({"OnMoved"}))));
    using PB = TXPProgressBar;
    f.push_back(Face("TXPProgressBar", [] { return new TProgressBarFace; },
                     Join({IntMember<PB>("Min", [](PB* w) { return w->Min(); }, [](PB* w, int v) { w->SetMin(v); }),
                           IntMember<PB>("Max", [](PB* w) { return w->Max(); }, [](PB* w, int v) { w->SetMax(v); }),
                           IntMember<PB>("Position", [](PB* w) { return w->Position(); }, [](PB* w, int v) { w->SetPosition(v); }),
                           IntMember<PB>("Step", [](PB* w) { return w->Step(); }, [](PB* w, int v) { w->SetStep(v); }),
                           BoolMember<PB>("Smooth", [](PB* w) { return w->Smooth(); }, [](PB* w, bool v) { w->SetSmooth(v); }),
                           EnumMember<PB>("Orientation", {"pbHorizontal", "pbVertical"},
                                          [](PB* w) { return w->Orientation(); },
                                          [](PB* w, int v) { w->SetOrientation(static_cast<TProgressBarOrientation>(v)); })},
                          Join(DragMembers(), Join(Events({"OnMouseDown", "OnMouseMove", "OnMouseUp", "OnEnter", "OnExit",
                                                           "OnContextPopup"}),
                                                   DockEvents())))));
    using S = TCustomXPScrollBar;
    // Min and Max are set through SetParams, which takes position, minimum and maximum together;
    // the setter fills in the two that stay with their current values.
    f.push_back(Face("TXPScrollBar", [] { return new TScrollBarFace; },
                     Join({IntMember<S>("Min", [](S* w) { return w->Min(); },
                                        [](S* w, int v) { w->SetParams(w->Position(), v, w->Max()); }),
                           IntMember<S>("Max", [](S* w) { return w->Max(); },
                                        [](S* w, int v) { w->SetParams(w->Position(), w->Min(), v); }),
                           IntMember<S>("Position", [](S* w) { return w->Position(); }, [](S* w, int v) { w->SetPosition(v); }),
                           EnumMember<S>("Kind", {"sbHorizontal", "sbVertical"}, [](S* w) { return w->Kind(); },
                                         [](S* w, int v) { w->SetKind(static_cast<TScrollBarKind>(v)); })},
                          Events({"OnChange", "OnScroll", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"}))));
    f.push_back(Face("TXPListBox", [] { return new TListBoxFace; },
                     Join(Join(ListBoxMembers(), DragMembers()),
                          Join(Usual({"OnClickCheck", "OnDrawItem", "OnSelectionChanged"}), DockEvents()))));
    f.push_back(Face("TXPComboBox", [] { return new TComboBoxFace; },
                     Join(Join(ComboMembers(), DragMembers()),
                          Join(Usual({"OnChange", "OnButtonClick", "OnButton2Click", "OnCloseUp", "OnDrawItem",
                                      "OnDropDown", "OnSelect"}),
                               DockEvents()))));
    // A dock site, so it has the switch for that and the longest of the three event lists.
    f.push_back(Face("TXPExtPanel", [] { return new TExtPanelFace; },
                     Join(Join(ExtPanelMembers(), Join(DragMembers(), {DockSiteMember()})),
                          Join(Join(panelEvents, Events({"OnPaint", "OnContextPopup"})), SiteEvents()))));
    f.push_back(Face("TXPTreeList", [] { return new TTreeListFace; },
                     Join(TreeListMembers(),
                          Usual({"OnChangeNode", "OnEditedAndChanged", "OnCanChangeCellContents", "OnCanDeleteSelection",
                                 "OnCanOverwriteSelection", "OnReadCellData", "OnWriteCellData",
                                 "OnUpdateNodeFromColumnStrings"}))));
    f.push_back(Face("TXPDXCombobox", [] { return new TGridComboFace; }, Join(GridComboMembers(), Usual({"OnChange"}))));
    f.push_back(Face("TInspector", [] { return new TInspectorFace; }, Join(InspectorMembers(), Usual())));
    // The sheet's drag kind is left out, and with it the dock events: it lists the drag events
    // alone.
    f.push_back(Face("TWinXPTabSheet", [] { return new TTabSheetFace; },
                     Join({Caption<TWinXPTabSheet>(),
                           BoolMember<TWinXPTabSheet>("TabVisible", [](TWinXPTabSheet* w) { return w->TabVisible(); },
                                                      [](TWinXPTabSheet* w, bool v) { w->SetTabVisible(v); })},
                          Join(DragMembers(false),
                               Join(Events({"OnShow", "OnHide", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove",
                                            "OnMouseUp", "OnResize"}),
                                    DragEvents())))));
    // ActivePage translates between the widgets the page control knows and the faces a script
    // knows. Writing nil, or a component that is no tab sheet, clears the active page; a value
    // that is no object at all makes std::get throw.
    f.push_back(Face("TWinXPPageControl", [] { return new TPageControlFace; },
                     Join({{"ActivePage", TMemberKind::mkProperty, "TWinXPTabSheet",
                            [](TObject* o) {
                              return TPropValue(static_cast<TObject*>(FaceOf(Of<TWinXPPageControl>(o)->ActivePage())));
                            },
                            [](TObject* o, const TPropValue& v) {
                              auto* sheet = dynamic_cast<TTabSheetFace*>(std::get<TObject*>(v));
                              Of<TWinXPPageControl>(o)->SetActivePage(
                                  sheet ? static_cast<TWinXPTabSheet*>(sheet->Widget()) : nullptr);
                            }},
                           IntMember<TWinXPPageControl>("TabIndex", [](TWinXPPageControl* w) { return w->TabIndex(); },
                                                        [](TWinXPPageControl* w, int v) { w->SetTabIndex(v); }),
                           DockSiteMember()},
                          Join(DragMembers(), Join(Events({"OnChange", "OnChanging", "OnEnter", "OnExit", "OnMouseDown",
                                                           "OnMouseMove", "OnMouseUp", "OnResize", "OnContextPopup"}),
                                                   SiteEvents())))));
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
    // The handler is looked up at each tick, so it can be assigned before or after the timer
    // starts. The connection ends with the timer, which is a member of this object.
    QObject::connect(&FTimer, &QTimer::timeout, Guarded([this] {
                       if (OnTimer) OnTimer(this);
                     }));
    // One second, in the milliseconds QTimer counts in, unless the form file gives another
    // Interval.
    FTimer.setInterval(1000);
  }
  // The wish and not the state: it is true from the start, but nothing runs until Loaded. This
  // gives the form file time to set Interval or to turn the timer off before the first tick.
  bool Enabled = true;
  QTimer FTimer;
  std::function<void(TObject*)> OnTimer;
  void Loaded() override {
    classlib::TComponent::Loaded();
    if (Enabled) FTimer.start();
  }
  void SetEnabled(bool value) {
    Enabled = value;
    // While loading only the wish is stored. Afterwards, setting True on a running timer starts
    // its interval again from the beginning, as QTimer::start does.
    if (!Loading()) value ? FTimer.start() : FTimer.stop();
  }
};

// A face's event property: set by the event link (the handler) like any member.
template <class F>
void RegisterFaceEvent(const char* name, F TControlFace::*member) {
  // The handler's type is deduced from the member pointer, so this one template serves every
  // signature in the event table.
  script::bind::RegisterEvent<TControlFace>(name, member);
}

}  // namespace

QL_DEFINE_CLASS(TTimer, classlib::TComponent, [](classlib::TClass& c) {
  c.Factory = [] { return new TTimer; };
  // Interval is read from and written to the QTimer itself, so there is no second copy to keep in
  // step. Enabled goes through SetEnabled, so that it respects loading.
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

QL_DEFINE_CLASS(TControlFace, classlib::TControl, [](classlib::TClass& c) {
  // Makes one of the four bounds properties. The index picks the place in the order left, top,
  // width, height, which is the order of both arrays and of SetBounds.
  auto bounds = [](const char* name, int index) {
    return TPublishedMember{name, TMemberKind::mkProperty, "Integer",
                            [index](TObject* o) {
                              QWidget* w = static_cast<TControlFace*>(o)->Widget();
                              const int v[] = {w->x(), w->y(), w->width(), w->height()};
                              return TPropValue(int64_t{v[index]});
                            },
                            [index](TObject* o, const TPropValue& value) {
                              auto* face = static_cast<TControlFace*>(o);
                              QWidget* w = face->Widget();
                              int v[] = {w->x(), w->y(), w->width(), w->height()};
                              // Replaces one value and keeps the other three as they are now.
                              // Setting Width to 80 on a control at 10, 20 with size 50 by 30
                              // calls SetBounds(10, 20, 80, 30), so the resize handlers and the
                              // alignment apply; setting Left leaves the size equal and asks no
                              // resize handler.
                              v[index] = static_cast<int>(IntOf(value));
                              face->SetBounds(v[0], v[1], v[2], v[3]);
                            }};
  };
  // Visible is read as not hidden, because isVisible() is also false while the parent or the form
  // is not shown, and a script asking before the form appears would get the wrong answer.
  c.Members = {
      bounds("Left", 0),
      bounds("Top", 1),
      bounds("Width", 2),
      bounds("Height", 3),
      Member<QWidget>("Enabled", "Boolean", [](QWidget* w) { return w->isEnabled(); },
                      [](QWidget* w, const TPropValue& v) { w->setEnabled(std::get<bool>(v)); }),
      Member<QWidget>("Visible", "Boolean", [](QWidget* w) { return !w->isHidden(); },
                      [](QWidget* w, const TPropValue& v) { w->setVisible(std::get<bool>(v)); }),
      Member<QWidget>("Hint", "String", [](QWidget* w) { return w->toolTip().toStdString(); },
                      [](QWidget* w, const TPropValue& v) { w->setToolTip(TextOf(v)); }),
      {"Align", TMemberKind::mkProperty, "Integer",
       [](TObject* o) { return TPropValue(int64_t{static_cast<TControlFace*>(o)->Align()}); },
       [](TObject* o, const TPropValue& v) {
         // The setter stores the alignment as its ordinal in this list, alTop being 1 and alClient
         // 5. RegisterScriptForms gives scripts constants counted in the same order, so the two
         // lists have to be changed together.
         static_cast<TControlFace*>(o)->SetAlign(
             EnumValue(v, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}));
       }},
      Member<QWidget>("TabStop", "Boolean", [](QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; },
                      [](QWidget* w, const TPropValue& v) {
                        // Without the tab stop the control is passed over by the Tab key but can
                        // still be given the focus with the mouse.
                        w->setFocusPolicy(std::get<bool>(v) ? Qt::StrongFocus : Qt::ClickFocus);
                      }),
  };
})

void SetScriptFormModalAnswer(int modalResult) { GModalAnswer = modalResult; }
int ScriptFormModalAnswer() { return GModalAnswer; }

void RegisterScriptForms() {
  // These registrations let a form file name the classes; the longer list below is for scripts.
  classlib::RegisterClass(TControlFace::StaticClass());
  for (classlib::TClass* c : Faces()) classlib::RegisterClass(c);
  classlib::RegisterClass(TTimer::StaticClass());
  // Scripts also meet objects that no form file creates by name, such as the canvas, tree nodes,
  // collections and a dock's source, so those classes are added for them here.
  std::vector<const classlib::TClass*> all(Faces().begin(), Faces().end());
  all.push_back(TControlFace::StaticClass());
  all.push_back(TTimer::StaticClass());
  all.push_back(TCanvasFace::StaticClass());
  all.push_back(TTreeListNode::StaticClass());
  all.push_back(classlib::TCollection::StaticClass());
  all.push_back(TDragDockObject::StaticClass());
  // The classes are made known to the script engine before the bindings below add properties,
  // methods and events to them.
  script::RegisterScriptClasses(all);
  RegisterCanvasFace();
  // a collection's items, as a form file gave them
  script::bind::TClassBinding<classlib::TCollection>()
      .IndexedPropertyFn(
          "Items", [](classlib::TCollection* c, int32_t i) -> TObject* { return c->Items(i); }, nullptr, true)
      .MethodFn("Add", [](classlib::TCollection* c) -> TObject* { return c->Add(); })
      .MethodFn("Delete", [](classlib::TCollection* c, int32_t i) { c->Delete(i); })
      .MethodFn("Clear", [](classlib::TCollection* c) { c->Clear(); });
  // a tree list's node as its events hand it over
  script::bind::TClassBinding<TTreeListNode>()
      .PropertyFn<int32_t>("Level", [](TTreeListNode* n) { return n->Level(); })
      .PropertyFn<int32_t>("Count", [](TTreeListNode* n) { return n->Count(); })
      .PropertyFn<bool>("HasChildren", [](TTreeListNode* n) { return n->HasChildren(); })
      .PropertyFn<TObject*>("Parent", [](TTreeListNode* n) -> TObject* { return n->Parent(); })
      .IndexedPropertyFn(
          "Items", [](TTreeListNode* n, int32_t i) -> TObject* { return i >= 0 && i < n->Count() ? n->Child(i) : nullptr; })
      .IndexedPropertyFn("Strings", [](TTreeListNode* n, int32_t column) { return n->Text(column); },
                         [](TTreeListNode* n, int32_t column, const std::string& text) { n->SetText(column, text); });
// The second use of the event table: each name is bound to the face's field of the same name, so
// an entry without such a field does not compile.
#define QUILL_FACE_EVENT_REGISTRATION(Name, Type) RegisterFaceEvent(#Name, &TControlFace::Name);
  QUILL_FACE_EVENTS(QUILL_FACE_EVENT_REGISTRATION)
#undef QUILL_FACE_EVENT_REGISTRATION
  script::bind::RegisterEvent<TTimer>("OnTimer", &TTimer::OnTimer);
  // the names of the drag, dock and alignment values, as handlers and form files write them
  int32_t ordinal = 0;
  // The counter starts again at 0 for each group, and the names must stand in the order of the
  // enumerations: dmAutomatic becomes 1, as in TDragMode, and dsDragMove further down becomes 2.
  for (const char* name : {"dmManual", "dmAutomatic"}) script::bind::RegisterConstant(name, script::Variant(ordinal++));
  ordinal = 0;
  for (const char* name : {"dkDrag", "dkDock"}) script::bind::RegisterConstant(name, script::Variant(ordinal++));
  ordinal = 0;
  for (const char* name : {"dsDragEnter", "dsDragLeave", "dsDragMove"})
    script::bind::RegisterConstant(name, script::Variant(ordinal++));
  ordinal = 0;
  for (const char* name : {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
    script::bind::RegisterConstant(name, script::Variant(ordinal++));
  // From now on a script's form gets its window from here. The factory makes one window object per
  // form and hands its ownership to the caller.
  script::SetScriptFormWindowFactory(
      [](script::TCustomForm* form) { return std::make_unique<TScriptFormWindow>(form); });
}

// The factory goes first, so no new window is made while the classes are being withdrawn. The
// descriptors are only taken out of the registry and not destroyed, so faces that still exist keep
// a valid class and a later registration can use the same ones.
void UnregisterScriptForms() {
  script::SetScriptFormWindowFactory(nullptr);
  for (classlib::TClass* c : Faces()) classlib::UnregisterClass(c);
  classlib::UnregisterClass(TControlFace::StaticClass());
  classlib::UnregisterClass(TTimer::StaticClass());
}

}  // namespace controls
