#pragma once
// Window tests as a person does them: qhost's windows on a private X server (tests/support/private_display.sh),
// clicked with the mouse and typed at through xdotool. Where the controls are comes from qhost-verbs' widget dump
// (host/qhost/widget_dump.h); screenshots go under <build>/screenshots.

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace platform {
class TProcess;
}

namespace windowtest {

// Empty when the machine has everything the window tests need; else what is missing.
std::string MissingTools();

struct TRect {
  int X = 0, Y = 0, W = 0, H = 0;
  int CenterX() const { return X + W / 2; }
  int CenterY() const { return Y + H / 2; }
  bool Contains(int x, int y) const { return x >= X && y >= Y && x < X + W && y < Y + H; }
  bool Overlaps(const TRect& o) const { return X < o.X + o.W && o.X < X + W && Y < o.Y + o.H && o.Y < Y + H; }
  bool Inside(const TRect& o) const { return X >= o.X && Y >= o.Y && X + W <= o.X + o.W && Y + H <= o.Y + o.H; }
};

struct TWindow {
  int Index = 0;
  std::string Xid, Class, Name, Flags, Title;
  TRect Rect;
  int MinW = 0, MinH = 0;
  bool Has(char flag) const { return Flags.find(flag) != std::string::npos; }
};

struct TWidget {
  int Window = 0;
  std::string Class, Name, Flags, Text;
  TRect Rect;
  int HintW = 0, HintH = 0;  // the size it asks for
  int MinW = 0, MinH = 0;    // the least it takes
  bool Has(char flag) const { return Flags.find(flag) != std::string::npos; }
};

// A view's cell, a menu's item or a tab bar's tab.
struct TItem {
  int Window = 0;
  std::string View;  // the view's, menu's or tab bar's object name
  int Column = 0;
  TRect Rect;
  std::string Flags, Text;
  bool Has(char flag) const { return Flags.find(flag) != std::string::npos; }
};

struct TSnapshot {
  std::vector<TWindow> Windows;
  std::vector<TWidget> Widgets;
  std::vector<TItem> Items, Tabs;
  long Ready = -1;  // the last ready request qhost answered

  const TWindow* WindowTitled(const std::string& title) const;
  const TWindow* WindowOfClass(const std::string& cls) const;
  const TWidget* Widget(const std::string& name) const;
  // The first widget of the class (any, when empty) showing the text.
  const TWidget* WidgetWithText(const std::string& text, const std::string& cls = {}) const;
  const TWidget* Focused() const;
  // The cell of the view showing the text (column 0 unless given).
  const TItem* Item(const std::string& view, const std::string& text, int column = 0) const;
  const TItem* CurrentItem(const std::string& view) const;
  // A row's cell in another column: the cell of that column at the row's height.
  const TItem* Cell(const TItem& row, int column) const;
  const TItem* Tab(const std::string& text) const;
};

TSnapshot ParseDump(const std::string& text);

// One X server for the life of the object.
class TXServer {
 public:
  TXServer();
  ~TXServer();
  const std::string& Display() const { return FDisplay; }  // empty when it did not start

 private:
  std::unique_ptr<platform::TProcess> FProcess;
  std::string FDisplay;
  int FWaiter = 0;  // the process the launcher waits for
};

struct TSessionOptions {
  std::vector<std::string> Arguments;   // qhost's
  std::vector<std::string> Environment;  // NAME=value entries for qhost; DISPLAY and the dump are added
  std::string WorkingDirectory;
  std::string Program;  // empty: <build>/host/qhost
};

// qhost running one window command on the server.
class TSession {
 public:
  TSession(TXServer& server, const TSessionOptions& options);
  ~TSession();

  // What qhost wrote to standard output and error so far.
  const std::string& Output();
  // qhost's process (the program that was started, which qhost becomes when it is a wrapper that execs).
  int Pid() const;
  bool Alive();
  // Waits up to timeoutMs for qhost to end: its exit code (128 + signal when a signal ended it), or
  // nullopt when it still runs (it is left running).
  std::optional<int> WaitForExit(int timeoutMs);

  TSnapshot Snapshot();
  // Waits (polling the dump) until the predicate holds; the last snapshot is kept in Last. The deadlines are
  // generous on purpose: they are only reached when something is wrong, and a loaded machine is slow.
  bool WaitFor(const std::function<bool(const TSnapshot&)>& predicate, int timeoutMs = 30000);
  // Waits until the window shows on the screen (mapped and exposed).
  bool WaitForWindow(const std::string& title, int timeoutMs = 60000);
  // Waits until the window shows, gives it the keyboard and waits until it is active and ready (below): what
  // a test does first with a window it opened. False when it did not get there (Last tells how far it got).
  bool WaitUntilActive(const std::string& title, int timeoutMs = 60000);
  TSnapshot Last;

  // xdotool: a click (button 1 left, 3 right) at a screen point, a double click, keys by their X names
  // ("Tab", "shift+Tab", "ctrl+f", "a"). Each is done when the call returns: wait for what it does
  // through the dump.
  void Click(int x, int y, int button = 1);
  void Click(const TRect& rect, int button = 1) { Click(rect.CenterX(), rect.CenterY(), button); }
  void DoubleClick(int x, int y);
  void Key(const std::string& keys);
  // Types the text at the focus; a blank goes as the key "space" (xdotool's commands are words).
  void Type(const std::string& text);
  // Several xdotool commands in one run (the words of its command line), for the monkeys.
  void Xdotool(const std::vector<std::string>& words);
  void FocusWindow(const TWindow& window);
  void ResizeWindow(const TWindow& window, int w, int h);
  // Waits until qhost says it is ready (host/qhost/widget_dump.h): it has taken every event sent before and
  // its windows stand still. Last is the snapshot that says so. False when qhost ended or did not answer
  // within timeoutMs.
  bool Settle(int timeoutMs = 30000);

  // The screen area as raw RGB bytes, and a PNG under <build>/screenshots.
  std::string Grab(const TRect& rect);
  void Screenshot(const std::string& name, const TRect* rect = nullptr);

 private:
  std::string ReadDump();
  void RunTool(const std::vector<std::string>& argv);
  bool StartXdotool();
  // Closes the session's xdotool's input and reaps it (killed when it does not end).
  void EndXdotool();
  TXServer& FServer;
  // The session's xdotool, reading commands and answering.
  int FXdotool = 0, FToXdotool = -1, FFromXdotool = -1;
  std::string FDumpFile, FOutput;
  long FReadyRequests = 0;
  std::unique_ptr<platform::TProcess> FProcess;
  std::optional<int> FExit;
};

// The leaf controls of a window that overlap, lie outside the window, or are cut: smaller than the least
// they take, or (the classes in `whole`: labels, buttons, edits) smaller than they ask to be. One line each,
// empty when the layout holds. Only widgets whose class is listed count (panels and splitters hold others
// and overlap them by nature).
std::vector<std::string> LayoutFaults(const TSnapshot& snapshot, int window, const std::vector<std::string>& classes,
                                      const std::vector<std::string>& whole);

// The controls whose room a window must give (labels, buttons, edits, lists, views), and those among them
// whose text must show whole.
extern const std::vector<std::string> cLeafControls, cWholeControls;

// Shrinks the window (by its title, what is open over it closed first) to its minimum size, with a screenshot before and after (<name>.png,
// <name>-minimum.png): what LayoutFaults finds then. A line saying so when the window is not there or does
// not take the size.
std::vector<std::string> AtMinimumSize(TSession& session, const std::string& title, const std::string& screenshot);

// Escape closes what is open over the window (by its title): its drop-downs and dialogs.
void CloseWhatIsOver(TSession& session, const std::string& title);

// What is open over the window closed (above); then the window's button showing
// `cancel` (with or without the accelerator's "&") is clicked. qhost's exit code; nullopt when qhost had
// already ended, the window or its button is not there, or qhost does not end.
std::optional<int> CloseWithCancel(TSession& session, const std::string& title, const std::string& cancel);

// ---- monkeys ----

struct TMonkeyOptions {
  unsigned Seed = 1;
  int Events = 200;
  // Rectangles never clicked (the buttons that end the window under test).
  std::vector<TRect> Avoid;
  // The window under test (its title or object name): the clicks go to it unless a popup or a modal window
  // opened after it is on top. The monkey ends early when it closes.
  std::string Window;
};

// Random clicks inside the topmost window of qhost (a popup, a dialog opened over the window under test,
// else that window) and random keys, never Return or Escape in the window under test itself (they would end
// it), never a click on the window's own caption bar (the themed look's close button), never Space on a
// button to avoid, and nothing that renames or deletes files while a file dialog
// shows. Empty when qhost lived through it; else what happened.
std::string RunMonkey(TSession& session, const TMonkeyOptions& options);

// The seed to run with: QUILL_MONKEY_SEED when set (to replay a failure), else the given one.
unsigned MonkeySeed(unsigned fallback);
int MonkeyEvents(int fallback);

}  // namespace windowtest
