#include "tests/support/window_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"

namespace fs = std::filesystem;

namespace windowtest {

namespace {

using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == separator) {
      fields.push_back(field);
      field.clear();
    } else if (line[i] == '\\' && i + 1 < line.size()) {
      const char c = line[++i];
      field += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    } else {
      field += line[i];
    }
  }
  fields.push_back(field);
  return fields;
}

int Int(const std::string& s) { return std::atoi(s.c_str()); }

TRect RectAt(const std::vector<std::string>& f, size_t at) {
  return {Int(f[at]), Int(f[at + 1]), Int(f[at + 2]), Int(f[at + 3])};
}

const std::string kBuild = QUILL_BUILD_DIR;

std::string Drain(platform::TProcess& process, std::string& into) {
  char buffer[4096];
  while (size_t n = process.ReadOutput(buffer, sizeof buffer)) into.append(buffer, n);
  return into;
}

}  // namespace

std::string MissingTools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xauth", "xdotool", "import"})
    if (platform::FindProgram(tool, std::getenv("PATH") ? std::getenv("PATH") : "").empty())
      missing += (missing.empty() ? "" : ", ") + std::string(tool);
  return missing.empty() ? "" : "needs " + missing + " (scripts/install-deps installs them)";
}

// ---- the dump ----

const TWindow* TSnapshot::WindowTitled(const std::string& title) const {
  for (const TWindow& w : Windows)
    if (w.Title == title) return &w;
  return nullptr;
}

const TWindow* TSnapshot::WindowOfClass(const std::string& cls) const {
  for (const TWindow& w : Windows)
    if (w.Class == cls) return &w;
  return nullptr;
}

const TWidget* TSnapshot::Widget(const std::string& name) const {
  for (const TWidget& w : Widgets)
    if (w.Name == name) return &w;
  return nullptr;
}

const TWidget* TSnapshot::WidgetWithText(const std::string& text, const std::string& cls) const {
  for (const TWidget& w : Widgets)
    if (w.Text == text && (cls.empty() || w.Class == cls)) return &w;
  return nullptr;
}

const TWidget* TSnapshot::Focused() const {
  for (const TWidget& w : Widgets)
    if (w.Has('f')) return &w;
  return nullptr;
}

const TItem* TSnapshot::Item(const std::string& view, const std::string& text, int column) const {
  for (const TItem& i : Items)
    if (i.View == view && i.Text == text && i.Column == column) return &i;
  return nullptr;
}

const TItem* TSnapshot::CurrentItem(const std::string& view) const {
  for (const TItem& i : Items)
    if (i.View == view && i.Has('c')) return &i;
  return nullptr;
}

const TItem* TSnapshot::Cell(const TItem& row, int column) const {
  for (const TItem& i : Items)
    if (i.View == row.View && i.Column == column && i.Rect.Y == row.Rect.Y) return &i;
  return nullptr;
}

const TItem* TSnapshot::Tab(const std::string& text) const {
  for (const TItem& t : Tabs)
    if (t.Text == text) return &t;
  return nullptr;
}

TSnapshot ParseDump(const std::string& text) {
  TSnapshot s;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f[0] == "window" && f.size() >= 13) {
      TWindow w;
      w.Index = Int(f[1]);
      w.Xid = f[2];
      w.Class = f[3];
      w.Name = f[4];
      w.Rect = RectAt(f, 5);
      w.MinW = Int(f[9]);
      w.MinH = Int(f[10]);
      w.Flags = f[11];
      w.Title = f[12];
      s.Windows.push_back(w);
    } else if (f[0] == "widget" && f.size() >= 14) {
      TWidget w;
      w.Window = Int(f[1]);
      w.Class = f[2];
      w.Name = f[3];
      w.Rect = RectAt(f, 4);
      w.HintW = Int(f[8]);
      w.HintH = Int(f[9]);
      w.MinW = Int(f[10]);
      w.MinH = Int(f[11]);
      w.Flags = f[12];
      w.Text = f[13];
      s.Widgets.push_back(w);
    } else if (f[0] == "item" && f.size() >= 10) {
      TItem i;
      i.Window = Int(f[1]);
      i.View = f[2];
      i.Column = Int(f[3]);
      i.Rect = RectAt(f, 4);
      i.Flags = f[8];
      i.Text = f[9];
      s.Items.push_back(i);
    } else if (f[0] == "ready" && f.size() >= 2) {
      s.Ready = std::atol(f[1].c_str());
    } else if (f[0] == "tab" && f.size() >= 9) {
      TItem t;
      t.Window = Int(f[1]);
      t.View = f[2];
      t.Rect = RectAt(f, 3);
      t.Flags = f[7];
      t.Text = f[8];
      s.Tabs.push_back(t);
    }
  }
  return s;
}

// ---- the X server ----

TXServer::TXServer() {
  platform::TSpawnOptions options;
  options.Program = QUILL_SOURCE_DIR "/tests/support/private_display.sh";
  // The display and the authority file that the launcher made for its child, which then just waits: once it
  // ends, the launcher takes its server and files away itself.
  options.Arguments = {"-s", "-screen 0 1024x768x24", "sh", "-c",
                       "echo \"$DISPLAY $XAUTHORITY $$\"; exec sleep 100000"};
  options.CaptureOutput = true;
  FProcess = platform::TProcess::Spawn(options);
  std::string output;
  // Many servers starting at once on a loaded machine can take long: the launcher gives Xvfb 120 s.
  const auto end = Clock::now() + std::chrono::seconds(130);
  while (Clock::now() < end && !FProcess->HasEnded()) {
    Drain(*FProcess, output);
    const size_t colon = output.find(':');
    const size_t eol = output.find('\n', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && eol != std::string::npos) {
      std::istringstream words(output.substr(colon, eol - colon));
      std::string authority;
      words >> FDisplay >> authority >> FWaiter;
      FDisplay += " " + authority;
      return;
    }
    Sleep(20);
  }
}

TXServer::~TXServer() {
  if (!FProcess) return;
  if (FWaiter > 0) ::kill(FWaiter, SIGTERM);
  if (!FProcess->WaitForEnd(5000)) FProcess->Stop(2000);
  FProcess->Reap();
}

// ---- the session ----

TSession::TSession(TXServer& server, const TSessionOptions& options) : FServer(server) {
  char folder[] = "/tmp/quill-dump-XXXXXX";
  FDumpFile = std::string(::mkdtemp(folder)) + "/widgets";
  platform::TSpawnOptions spawn;
  spawn.Program = options.Program.empty() ? kBuild + "/host/qhost" : options.Program;
  spawn.Arguments = options.Arguments;
  std::vector<std::string> environment = options.Environment.empty() ? platform::CurrentEnvironment() : options.Environment;
  std::istringstream display(server.Display());
  std::string name, authority;
  display >> name >> authority;
  platform::SetEnvironmentValue(environment, "DISPLAY", name);
  platform::SetEnvironmentValue(environment, "XAUTHORITY", authority);
  platform::SetEnvironmentValue(environment, "QT_QPA_PLATFORM", "xcb");
  platform::SetEnvironmentValue(environment, "QHOST_WIDGET_DUMP", FDumpFile);
  spawn.Environment = environment;
  spawn.WorkingDirectory = options.WorkingDirectory;
  spawn.CaptureOutput = true;
  FProcess = platform::TProcess::Spawn(spawn);
}

TSession::~TSession() {
  if (FProcess && Alive()) FProcess->Stop(2000);
  EndXdotool();
  std::error_code ignored;
  fs::remove_all(fs::path(FDumpFile).parent_path(), ignored);
}

const std::string& TSession::Output() {
  Drain(*FProcess, FOutput);
  return FOutput;
}

int TSession::Pid() const { return FProcess->Pid(); }

bool TSession::Alive() {
  Output();
  return !FExit && !FProcess->HasEnded();
}

std::optional<int> TSession::WaitForExit(int timeoutMs) {
  if (FExit) return FExit;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!FProcess->HasEnded()) {
    Output();
    if (Clock::now() > end) return std::nullopt;
    Sleep(20);
  }
  Output();
  FProcess->Reap();
  FExit = FProcess->ExitCode();
  return FExit;
}

std::string TSession::ReadDump() { return ReadFile(FDumpFile); }

TSnapshot TSession::Snapshot() { return ParseDump(ReadDump()); }

bool TSession::WaitFor(const std::function<bool(const TSnapshot&)>& predicate, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Last = Snapshot();
    if (predicate(Last)) return true;
    if (Clock::now() > end || !Alive()) return false;
    Sleep(25);
  }
}

bool TSession::WaitForWindow(const std::string& title, int timeoutMs) {
  return WaitFor(
      [&](const TSnapshot& s) {
        const TWindow* w = s.WindowTitled(title);
        return w && w->Has('v');
      },
      timeoutMs);
}

bool TSession::WaitUntilActive(const std::string& title, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto left = [&] { return static_cast<int>(std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count())); };
  if (!WaitForWindow(title, left())) return false;
  // Without a window manager nothing else gives it the keyboard; a focus asked for before the server has
  // mapped the window is lost, so it is asked again until the window says it is active.
  for (;;) {
    if (const TWindow* w = Last.WindowTitled(title)) FocusWindow(*w);
    const bool active = WaitFor(
        [&](const TSnapshot& s) {
          const TWindow* w = s.WindowTitled(title);
          return w && w->Has('a');
        },
        std::min(left(), 2000));
    if (active && Settle(left())) {
      const TWindow* w = Last.WindowTitled(title);
      if (w && w->Has('a')) return true;
    }
    if (left() == 0 || !Alive()) return false;
  }
}

bool TSession::Settle(int timeoutMs) {
  // The request goes in whole (renamed over the old one): qhost must never read half a number.
  const long request = ++FReadyRequests;
  const std::string file = FDumpFile + ".ready", temporary = file + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << request << "\n";
  }
  std::error_code failed;
  fs::rename(temporary, file, failed);
  return WaitFor([&](const TSnapshot& s) { return s.Ready >= request; }, timeoutMs);
}

void TSession::RunTool(const std::vector<std::string>& argv) {
  platform::TSpawnOptions spawn;
  spawn.Program = argv[0];
  spawn.Arguments.assign(argv.begin() + 1, argv.end());
  std::vector<std::string> environment = platform::CurrentEnvironment();
  std::istringstream display(FServer.Display());
  std::string name, authority;
  display >> name >> authority;
  platform::SetEnvironmentValue(environment, "DISPLAY", name);
  platform::SetEnvironmentValue(environment, "XAUTHORITY", authority);
  spawn.Environment = environment;
  spawn.CaptureOutput = true;
  auto tool = platform::TProcess::Spawn(spawn);
  std::string ignored;
  for (int waited = 0; !tool->WaitForEnd(50); waited += 50) {
    Drain(*tool, ignored);
    if (waited > 60000) break;  // the destructor stops it
  }
  Drain(*tool, ignored);
}

void TSession::EndXdotool() {
  if (FXdotool <= 0) return;
  ::close(FToXdotool);  // xdotool ends at the end of its input, or has ended
  const auto end = Clock::now() + std::chrono::seconds(2);
  while (::waitpid(FXdotool, nullptr, WNOHANG) == 0) {
    if (Clock::now() > end) {
      ::kill(FXdotool, SIGKILL);
      ::waitpid(FXdotool, nullptr, 0);
      break;
    }
    Sleep(5);
  }
  ::close(FFromXdotool);
  FXdotool = 0;
  FToXdotool = FFromXdotool = -1;
}

bool TSession::StartXdotool() {
  if (FXdotool > 0) return true;
  ::signal(SIGPIPE, SIG_IGN);  // an xdotool that died must not end the test
  std::istringstream display(FServer.Display());
  std::string name, authority;
  display >> name >> authority;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  const std::string dpy = "DISPLAY=" + name, xauth = "XAUTHORITY=" + authority;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execlp("env", "env", dpy.c_str(), xauth.c_str(), "stdbuf", "-oL", "xdotool", "-", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  FXdotool = pid;
  FToXdotool = in[1];
  FFromXdotool = out[0];
  return true;
}

void TSession::Xdotool(const std::vector<std::string>& words) {
  // One xdotool for the session, reading its commands one line at a time: starting one for each event
  // would cost far more than the event. Each command is followed by one that answers, and the answer is
  // awaited: what comes next (a snapshot, the next event) sees what the command did, and no event lands
  // late on a window that has taken the place of the one it was meant for. The answer is the screen's size,
  // a round trip to the server that names no window: the pointer's place would name the window under it,
  // and xdotool ends on the X error when a click has just closed that window (a message box's OK).
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  line += "\ngetdisplaygeometry\n";
  // An xdotool that ended (an X error, a window named that had gone) took nothing more: the command goes to
  // a new one, once, rather than nowhere.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (FXdotool > 0 && ::waitpid(FXdotool, nullptr, WNOHANG) != 0) {
      // Reaped already: only its pipes are left.
      ::close(FToXdotool);
      ::close(FFromXdotool);
      FXdotool = 0;
    }
    if (!StartXdotool()) return;
    // Short lines go into the pipe whole or not at all: a failed write gave xdotool nothing.
    if (::write(FToXdotool, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      EndXdotool();
      continue;
    }
    // The answer: one line. Its end unanswered means xdotool ended while it ran the command (done or
    // not, it is not sent again); it is awaited to its end, so that the next command never goes to it.
    const auto end = Clock::now() + std::chrono::seconds(60);
    char c = 0;
    while (c != '\n') {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p{FFromXdotool, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 || ::read(FFromXdotool, &c, 1) != 1) {
        EndXdotool();
        return;
      }
    }
    return;
  }
}

void TSession::Click(int x, int y, int button) {
  Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void TSession::DoubleClick(int x, int y) {
  Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2", "--delay", "60", "1"});
}

void TSession::Key(const std::string& keys) {
  std::vector<std::string> words{"key", "--delay", "30"};
  std::istringstream split(keys);
  for (std::string k; split >> k;) words.push_back(k);
  Xdotool(words);
}

void TSession::Type(const std::string& text) {
  for (size_t from = 0;;) {
    const size_t blank = text.find(' ', from);
    const std::string word = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
    if (!word.empty()) Xdotool({"type", "--delay", "10", word});
    if (blank == std::string::npos) return;
    Key("space");
    from = blank + 1;
  }
}

void TSession::FocusWindow(const TWindow& window) { Xdotool({"windowfocus", window.Xid}); }

void TSession::ResizeWindow(const TWindow& window, int w, int h) {
  Xdotool({"windowsize", window.Xid, std::to_string(w), std::to_string(h)});
}

std::string TSession::Grab(const TRect& r) {
  const std::string file = fs::path(FDumpFile).parent_path() / "grab.rgb";
  RunTool({"import", "-window", "root", "-crop",
           std::to_string(r.W) + "x" + std::to_string(r.H) + "+" + std::to_string(r.X) + "+" + std::to_string(r.Y),
           "-depth", "8", "rgb:" + file});
  std::string bytes = ReadFile(file);
  fs::remove(file);
  return bytes;
}

void TSession::Screenshot(const std::string& name, const TRect* r) {
  fs::create_directories(kBuild + "/screenshots");
  std::vector<std::string> argv{"import", "-window", "root"};
  if (r) {
    argv.insert(argv.end(), {"-crop", std::to_string(r->W) + "x" + std::to_string(r->H) + "+" + std::to_string(r->X) +
                                          "+" + std::to_string(r->Y),
                             "+repage"});
  }
  argv.push_back(kBuild + "/screenshots/" + name + ".png");
  RunTool(argv);
}

// ---- layout ----

std::vector<std::string> LayoutFaults(const TSnapshot& snapshot, int window, const std::vector<std::string>& classes,
                                      const std::vector<std::string>& whole) {
  std::vector<std::string> faults;
  const TWindow* w = nullptr;
  for (const TWindow& each : snapshot.Windows)
    if (each.Index == window) w = &each;
  if (!w) return {"no window " + std::to_string(window)};
  std::vector<const TWidget*> leaves;
  for (const TWidget& widget : snapshot.Widgets)
    if (widget.Window == window && std::find(classes.begin(), classes.end(), widget.Class) != classes.end())
      leaves.push_back(&widget);
  auto name = [](const TWidget* x) { return x->Class + " " + (x->Name.empty() ? "\"" + x->Text + "\"" : x->Name); };
  for (size_t i = 0; i < leaves.size(); ++i) {
    const TWidget* a = leaves[i];
    if (!a->Rect.Inside(w->Rect)) faults.push_back(name(a) + " lies outside the window");
    // Each at least as large as it must be, and the whole ones (texts that must show entire) as they ask.
    int needW = a->MinW, needH = a->MinH;
    if (std::find(whole.begin(), whole.end(), a->Class) != whole.end()) {
      needW = std::max(needW, a->HintW);
      needH = std::max(needH, a->HintH);
    }
    if (a->Rect.W < needW || a->Rect.H < needH)
      faults.push_back(name(a) + " is cut: " + std::to_string(a->Rect.W) + "x" + std::to_string(a->Rect.H) + " of " +
                       std::to_string(needW) + "x" + std::to_string(needH));
    for (size_t j = i + 1; j < leaves.size(); ++j)
      if (a->Rect.Overlaps(leaves[j]->Rect)) faults.push_back(name(a) + " overlaps " + name(leaves[j]));
  }
  return faults;
}

const std::vector<std::string> cLeafControls = {"QLabel",
                                                "QPushButton",
                                                "QCheckBox",
                                                "QTabBar",
                                                "QSpinBox",
                                                "controls::TXPBitBtn",
                                                "controls::TXPComboBox",
                                                "controls::TXPButtonEdit",
                                                "controls::TXPDirectoryEdit",
                                                "controls::TXPFileNameEdit",
                                                "controls::TXPListBox",
                                                "controls::TXPTreeList",
                                                "controls::TInspector"};
const std::vector<std::string> cWholeControls = {"QLabel", "QPushButton", "QCheckBox", "QTabBar"};

std::vector<std::string> AtMinimumSize(TSession& session, const std::string& title, const std::string& screenshot) {
  CloseWhatIsOver(session, title);
  const TSnapshot before = session.Snapshot();
  const TWindow* window = before.WindowTitled(title);
  if (!window) return {"no window \"" + title + "\""};
  session.Screenshot(screenshot, &window->Rect);
  const int w = window->MinW, h = window->MinH;
  session.ResizeWindow(*window, w, h);
  if (!session.WaitFor([&](const TSnapshot& s) {
        const TWindow* now = s.WindowTitled(title);
        return now && now->Rect.W == w && now->Rect.H == h;
      }))
    return {title + " did not take its minimum size " + std::to_string(w) + "x" + std::to_string(h)};
  session.Settle();
  const TSnapshot small = session.Snapshot();
  const TWindow* now = small.WindowTitled(title);
  if (!now) return {"no window \"" + title + "\" at its minimum size"};
  session.Screenshot(screenshot + "-minimum", &now->Rect);
  return LayoutFaults(small, now->Index, cLeafControls, cWholeControls);
}

void CloseWhatIsOver(TSession& session, const std::string& title) {
  session.Settle();  // what was sent last may still open something
  for (int i = 0; i < 6; ++i) {
    const TSnapshot s = session.Snapshot();
    const TWindow* window = s.WindowTitled(title);
    // Windows are numbered as they first show: those opened after this one lie over it.
    if (!window || std::none_of(s.Windows.begin(), s.Windows.end(), [&](const TWindow& w) { return w.Index > window->Index; }))
      return;
    session.Key("Escape");
    session.Settle();
  }
}

std::optional<int> CloseWithCancel(TSession& session, const std::string& title, const std::string& cancel) {
  CloseWhatIsOver(session, title);
  // A qhost that ended by itself would leave its last dump behind, and may have ended with Cancel's code.
  if (!session.Alive()) return std::nullopt;
  const TSnapshot s = session.Snapshot();
  const TWindow* window = s.WindowTitled(title);
  if (!window) return std::nullopt;
  for (const TWidget& b : s.Widgets)
    if (b.Window == window->Index && (b.Text == cancel || b.Text == "&" + cancel)) {
      session.Click(b.Rect);
      return session.WaitForExit(30000);
    }
  return std::nullopt;
}

// ---- monkeys ----

unsigned MonkeySeed(unsigned fallback) {
  const char* seed = std::getenv("QUILL_MONKEY_SEED");
  return seed && *seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : fallback;
}

int MonkeyEvents(int fallback) {
  const char* events = std::getenv("QUILL_MONKEY_EVENTS");
  return events && *events ? std::atoi(events) : fallback;
}

std::string RunMonkey(TSession& session, const TMonkeyOptions& options) {
  std::mt19937 random(options.Seed);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const std::vector<std::string> kKeys = {
      "a",      "b",         "c",         "x",      "z",         "0",     "1",      "9",      "minus", "period",
      "slash",  "space",     "Tab",       "shift+Tab", "Up",     "Down",  "Left",   "Right",  "Home",  "End",
      "Prior",  "Next",      "BackSpace", "Delete", "Insert",    "F1",    "F2",     "F3",     "F4",    "F5",
      "F6",     "F7",        "F8",        "F9",     "F10",       "F11",   "F12",    "ctrl+c", "ctrl+v", "ctrl+f",
      "ctrl+a", "ctrl+Return", "alt+Down", "shift+F1", "ctrl+F1", "shift+Down", "ctrl+x", "ctrl+z"};
  // In a file dialog these rename, delete or move files.
  static const std::vector<std::string> kFileDialogKeys = {"Delete", "F2", "shift+Delete", "ctrl+x", "ctrl+v"};
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  std::vector<std::string> done;  // what was sent, for the report
  auto report = [&](const std::string& what) {
    std::string text = what + "\nthe last events:";
    for (size_t i = done.size() > 12 ? done.size() - 12 : 0; i < done.size(); ++i) text += "\n  " + done[i];
    return text + "\n" + session.Output();
  };
  for (int event = 0; event < options.Events && Clock::now() < deadline; ++event) {
    if (!session.Alive())
      return report("qhost ended (" + std::to_string(session.WaitForExit(0).value_or(-1)) + ") before event " +
                    std::to_string(event));
    TSnapshot s = session.Snapshot();
    const TWindow* under = nullptr;
    const TWindow* top = nullptr;
    bool fileDialog = false;
    auto look = [&] {
      under = top = nullptr;
      fileDialog = false;
      for (const TWindow& w : s.Windows)
        if (w.Title == options.Window || w.Name == options.Window) under = &w;
      if (!under) return;
      // On top: a popup, else a modal window opened after the one under test.
      for (const TWindow& w : s.Windows) {
        if (w.Class == "QFileDialog") fileDialog = true;
        if (&w == under) continue;
        if (w.Has('p') || (w.Has('m') && w.Index > under->Index)) {
          if (!top || (w.Has('p') && !top->Has('p')) || (w.Has('p') == top->Has('p') && w.Index > top->Index)) top = &w;
        }
      }
      if (!top) top = under;
    };
    look();
    // What the dump shows may lag behind: a popup it still shows may be gone, and Return or a click meant for
    // it would reach the window under test; a window it no longer shows may only be on its way.
    if (!under || top != under) {
      session.Settle();
      s = session.Last;
      look();
    }
    if (!under) {
      // Closed by what the monkey did (a file chosen by a double click, say): that is where it ends.
      return event == 0 ? "no window \"" + options.Window + "\"" : "";
    }
    const bool inTest = top == under;
    // The buttons that end the window, and its own caption bar (its close button ends it too).
    std::vector<TRect> avoid = options.Avoid;
    for (const TWidget& w : s.Widgets)
      if (w.Window == under->Index && w.Name == "ThemeCaptionBar") avoid.push_back(w.Rect);
    auto avoided = [&](int x, int y) {
      if (!inTest) return false;
      for (const TRect& r : avoid)
        if (r.Contains(x, y)) return true;
      return false;
    };
    const int roll = pick(100);
    if (roll < 70) {
      const int x = top->Rect.X + pick(std::max(1, top->Rect.W));
      const int y = top->Rect.Y + pick(std::max(1, top->Rect.H));
      if (avoided(x, y)) continue;
      std::vector<std::string> words{"mousemove", std::to_string(x), std::to_string(y)};
      if (roll < 58 || (fileDialog && roll >= 64))
        words.insert(words.end(), {"click", "1"});
      else if (roll < 64)
        words.insert(words.end(), {"click", "--repeat", "2", "--delay", "60", "1"});
      else
        words.insert(words.end(), {"click", "3"});
      std::string line;
      for (const std::string& w : words) line += w + " ";
      done.push_back(std::to_string(event) + ": " + line + "in " + top->Class + " \"" + top->Title + "\" " + top->Name);
      session.Xdotool(words);
    } else {
      std::vector<std::string> keys = kKeys;
      if (!inTest) keys.insert(keys.end(), {"Return", "Escape"});
      // Space on the button that ends the window would end it.
      const TWidget* focused = s.Focused();
      if (focused && avoided(focused->Rect.CenterX(), focused->Rect.CenterY())) std::erase(keys, "space");
      if (fileDialog)
        std::erase_if(keys, [](const std::string& k) {
          return std::find(kFileDialogKeys.begin(), kFileDialogKeys.end(), k) != kFileDialogKeys.end();
        });
      const std::string& key = keys[static_cast<size_t>(pick(static_cast<int>(keys.size())))];
      done.push_back(std::to_string(event) + ": key " + key + " in " + top->Class + " \"" + top->Title + "\" " + top->Name);
      session.Xdotool({"key", key});
      // The focus may have reached a button that ends the window: the next event must see it.
      if (key == "Tab" || key == "shift+Tab") session.Settle();
    }
    Sleep(25);  // one event at a time: the next one is chosen by what this one did
  }
  if (!session.Alive())
    return report("qhost ended (" + std::to_string(session.WaitForExit(0).value_or(-1)) + ") after the last event");
  return {};
}

}  // namespace windowtest
