#include "host/qhost/host_application.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "classlib/exception.h"
#include "host/qhost/qt_messages.h"
#include "host/qhost/widget_dump.h"

namespace qhost {

namespace {

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

// The platforms (plugin keys, lower case) this Qt has, as its platform loader finds them.
std::vector<std::string> PlatformKeys() {
  QStringList folders;
  if (const QByteArray own = qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
    folders << QString::fromLocal8Bit(own);
  for (const QString& path : QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
    folders << path + QLatin1String("/platforms");
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1String("/platforms");
  std::vector<std::string> keys;
  for (const QString& folder : folders)
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
      // The plugin's metadata is read from its file; nothing is loaded.
      const QJsonObject data = QPluginLoader(file.absoluteFilePath()).metaData();
      if (!data.value(QLatin1String("IID")).toString().contains(QLatin1String("QPlatformIntegrationFactoryInterface")))
        continue;
      for (const QJsonValue key : data.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray()) {
        std::string name = key.toString().toLower().toStdString();
        if (!name.empty() && std::find(keys.begin(), keys.end(), name) == keys.end()) keys.push_back(name);
      }
    }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Whether a display opens, asked of the client library that Qt's platform uses: empty when it does, else
// why not. Where the library is not there this cannot tell: Qt is let try, and TWindowSystemWatch takes its
// failure.
template <class F>
F* Symbol(void* library, const char* name) {
  return library ? reinterpret_cast<F*>(::dlsym(library, name)) : nullptr;
}

// The most a cookie file may hold: one holds a few entries of some 60 bytes each. The X client library
// reads the file whole before it connects: a huge one would hold the probe past its time and be taken for a
// display that does not answer.
constexpr off_t kMaxCookieFileBytes = off_t{1} << 20;

// The file the X client library takes the cookie from: XAUTHORITY, else ~/.Xauthority; empty when it can
// be read, else what is wrong with it. It reads it to its end: a FIFO or a device there would hold it for
// ever, so only a regular file is read here, and at most one byte beyond the limit.
std::string XAuthorityProblem() {
  const char* named = std::getenv("XAUTHORITY");
  const std::string home = Env("HOME");
  const std::string file = named ? named : home.empty() ? "" : home + "/.Xauthority";
  struct stat st {};
  if (file.empty() || ::stat(file.c_str(), &st) != 0) return {};  // none: no cookie sent
  const std::string which = (named ? "XAUTHORITY names " : "") + file;
  if (!S_ISREG(st.st_mode)) return which + ", which is no regular file";
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return which + ", which cannot be read: " + std::strerror(errno);
  std::string problem;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = which + ", which is no regular file";
  } else {
    // Read, not only measured: a file may hold more than its size says (one of /proc).
    std::vector<char> buffer(64 * 1024);
    off_t total = 0;
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = which + ", which cannot be read: " + std::strerror(errno);
        break;
      }
      total += n;
      if (total > kMaxCookieFileBytes) {
        problem = which + ", which is too big for a cookie file (" +
                  (st.st_size > kMaxCookieFileBytes ? std::to_string(st.st_size) + " bytes, " : std::string()) +
                  "more than " + std::to_string(kMaxCookieFileBytes >> 20) + " MiB)";
        break;
      }
      if (n == 0) break;
    }
  }
  ::close(fd);
  return problem;
}

// The X client library's calls the probe and the watch make, looked up in the library Qt's platform uses.
struct TXcb {
  struct TCookie {
    unsigned int Sequence;
  };
  void* (*Connect)(const char*, int*) = nullptr;
  int (*HasError)(void*) = nullptr;
  void (*Disconnect)(void*) = nullptr;
  TCookie (*GetInputFocus)(void*) = nullptr;
  int (*Flush)(void*) = nullptr;
  int (*FileDescriptor)(void*) = nullptr;
  int (*PollForReply)(void*, unsigned int, void**, void**) = nullptr;
  bool Loaded = false;
};

const TXcb& Xcb() {
  static const TXcb xcb = [] {
    TXcb x;
    void* library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    x.Connect = Symbol<void*(const char*, int*)>(library, "xcb_connect");
    x.HasError = Symbol<int(void*)>(library, "xcb_connection_has_error");
    x.Disconnect = Symbol<void(void*)>(library, "xcb_disconnect");
    x.GetInputFocus = Symbol<TXcb::TCookie(void*)>(library, "xcb_get_input_focus");
    x.Flush = Symbol<int(void*)>(library, "xcb_flush");
    x.FileDescriptor = Symbol<int(void*)>(library, "xcb_get_file_descriptor");
    x.PollForReply = Symbol<int(void*, unsigned int, void**, void**)>(library, "xcb_poll_for_reply");
    x.Loaded = x.Connect && x.HasError && x.Disconnect && x.GetInputFocus && x.Flush && x.FileDescriptor &&
               x.PollForReply;
    return x;
  }();
  return xcb;
}

enum class TAnswer { Answered, Broken, Silent };

// One request that the server must answer (the round trip of XSync), waited for at most `seconds`, or for
// ever with a negative number. The connection's socket does not block: the reply is polled for.
TAnswer RoundTrip(void* connection, int seconds) {
  const TXcb& xcb = Xcb();
  const unsigned int sequence = xcb.GetInputFocus(connection).Sequence;
  if (xcb.Flush(connection) <= 0) return TAnswer::Broken;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    void* reply = nullptr;
    void* error = nullptr;
    if (xcb.PollForReply(connection, sequence, &reply, &error)) {
      std::free(reply);
      std::free(error);
      return xcb.HasError(connection) ? TAnswer::Broken : TAnswer::Answered;
    }
    int wait = -1;
    if (seconds >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return TAnswer::Silent;
      wait = static_cast<int>(left.count());
    }
    pollfd socket{xcb.FileDescriptor(connection), POLLIN, 0};
    ::poll(&socket, 1, wait);
  }
}

// The connection of a probe that found the X display answering: the watch goes on asking there.
std::atomic<void*> gAnsweringConnection{nullptr};

// Whether the X display opens and answers a request: a server (or a forwarding) that completes the setup
// and then goes silent would hold Qt's first request for ever.
std::string XDisplayProblem(const std::string& name) {
  if (std::string problem = XAuthorityProblem(); !problem.empty()) return problem;
  const TXcb& xcb = Xcb();
  if (!xcb.Loaded) return {};
  void* connection = xcb.Connect(name.c_str(), nullptr);  // an object that holds the error when it fails
  const bool opens = connection && xcb.HasError(connection) == 0;
  // The probe's own time limit bounds the wait.
  if (opens && RoundTrip(connection, -1) == TAnswer::Answered) {
    gAnsweringConnection = connection;
    return {};
  }
  if (connection) xcb.Disconnect(connection);
  return "the X display " + name + " (DISPLAY) cannot be opened";
}

std::string WaylandDisplayProblem(const std::string& name) {
  void* wayland = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  auto connect = Symbol<void*(const char*)>(wayland, "wl_display_connect");
  auto disconnect = Symbol<void(void*)>(wayland, "wl_display_disconnect");
  if (!connect || !disconnect) return {};
  auto roundTrip = Symbol<int(void*)>(wayland, "wl_display_roundtrip");
  void* display = connect(name.empty() ? nullptr : name.c_str());
  // A compositor that takes the connection and answers nothing holds the round trip: the probe's time
  // limit bounds it.
  const bool answers = display && (!roundTrip || roundTrip(display) >= 0);
  if (display) disconnect(display);
  return answers ? "" : "the Wayland display " + (name.empty() ? std::string("wayland-0") : name) + " cannot be opened";
}

// How long a display has to answer the probe. A server that takes the connection and never answers (a dead
// forwarding, a stopped server) holds the client library for ever; Qt would hang the same way.
constexpr int kDisplayAnswerSeconds = 4;

// The probe on a thread of its own, waited for kDisplayAnswerSeconds; nullopt when it has not ended by then.
// A probe that does not end stays where it waits (a read nobody answers) until the program ends.
std::optional<std::string> WithinAnswerTime(std::function<std::string()> probe) {
  struct TShared {
    std::mutex Lock;
    std::condition_variable Ended;
    std::optional<std::string> Result;
  };
  auto shared = std::make_shared<TShared>();
  std::thread([shared, probe = std::move(probe)] {
    std::string result = probe();
    std::lock_guard<std::mutex> lock(shared->Lock);
    shared->Result = std::move(result);
    shared->Ended.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(shared->Lock);
  shared->Ended.wait_for(lock, std::chrono::seconds(kDisplayAnswerSeconds), [&] { return shared->Result.has_value(); });
  return shared->Result;
}

std::string Answered(const std::optional<std::string>& problem, const std::string& display) {
  return problem ? *problem
                 : display + " does not answer (waited " + std::to_string(kDisplayAnswerSeconds) + " s)";
}

// Qt's platforms that draw where no person sees: a window there can be answered by nobody.
bool ShowsNothing(const std::string& platform) {
  return platform == "offscreen" || platform == "minimal" || platform == "minimalegl";
}

// How long an X display that answered the probe may then take to answer the watch; longer than the probe's
// wait, as a display at work on a busy machine may be slow, and how often the watch asks.
constexpr int kDisplayStopSeconds = 10;
constexpr int kDisplayWatchPeriodSeconds = 2;

// From the probe's answer on, until the program ends, the X display is asked every few seconds: one that
// stops answering (a forwarding that died once connected) would hold Qt's next request for ever, and with
// it the window. Where something shown needs the display that ends qhost, saying so; elsewhere (a script
// without a form) the verb goes on without it (DisplayStopped). A display that comes back is asked on.
void WatchXDisplay(void* connection, const std::string& name) {
  const std::string display = "the X display " + name + " (DISPLAY)";
  NameWatchedDisplay(display);
  std::thread([connection, display] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(kDisplayWatchPeriodSeconds));
      const TAnswer answer = RoundTrip(connection, kDisplayStopSeconds);
      if (answer == TAnswer::Broken) {
        DisplayStopped(display + " closed the connection");
        return;
      }
      if (answer == TAnswer::Silent)
        DisplayStopped(display + " stopped answering (waited " + std::to_string(kDisplayStopSeconds) + " s)");
    }
  }).detach();
}

struct TDisplay {
  bool Usable = false;
  std::string Platform;  // the one Qt will take, when usable
  std::string Reason;    // why none can be taken; empty when nothing names a display at all
  std::string Remedy;    // what makes a window reach a person here, and only that
};

// The ways to a display that a person sees which this Qt has; a QT_QPA_PLATFORM that names another
// platform is in their way.
std::string RemedyFor(const std::vector<std::string>& keys, const std::string& named) {
  const auto has = [&](const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
  std::string ways;
  if (has("xcb")) ways = "DISPLAY to a running X server";
  if (has("wayland"))
    ways += (ways.empty() ? "" : ", or ") + std::string("WAYLAND_DISPLAY to a running Wayland compositor");
  if (ways.empty()) {
    std::string shown;
    for (const std::string& key : keys)
      if (!ShowsNothing(key)) shown += (shown.empty() ? "" : ", ") + key;
    return "set QT_QPA_PLATFORM to a platform of this Qt that shows windows (" + shown + ")";
  }
  const std::string first = QString::fromStdString(named)
                                .section(QLatin1Char(';'), 0, 0)
                                .section(QLatin1Char(':'), 0, 0)
                                .trimmed()
                                .toLower()
                                .toStdString();
  const bool inTheWay = !named.empty() && first != "xcb" && first.rfind("wayland", 0) != 0;
  return (inTheWay ? "unset QT_QPA_PLATFORM and set " : "set ") + ways;
}

// The platforms Qt would try, in its order, each as it would fare: without starting Qt, which ends the
// program when none starts.
TDisplay ProbeDisplay() {
  const std::vector<std::string> keys = PlatformKeys();
  const auto has = [&](const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
  std::vector<std::string> wanted;
  const std::string named = Env("QT_QPA_PLATFORM");
  if (!named.empty()) {
    for (const QString& part : QString::fromStdString(named).split(QLatin1Char(';'), Qt::SkipEmptyParts))
      wanted.push_back(part.section(QLatin1Char(':'), 0, 0).trimmed().toLower().toStdString());
  } else {
    if (!Env("WAYLAND_DISPLAY").empty() || Env("XDG_SESSION_TYPE") == "wayland") wanted.push_back("wayland");
    wanted.push_back("xcb");
  }
  TDisplay display;
  display.Remedy = RemedyFor(keys, named);
  std::vector<std::string> reasons;
  for (const std::string& platform : wanted) {
    std::string reason;
    if (!has(platform)) {
      if (!named.empty()) {
        std::string known;  // those that would show a window
        for (const std::string& key : keys)
          if (!ShowsNothing(key)) known += (known.empty() ? "" : ", ") + key;
        reason = "QT_QPA_PLATFORM=" + named + " names no platform this Qt has (it has " + known + ")";
      } else {
        reason = "WAYLAND_DISPLAY is set, but this Qt has no Wayland platform";
      }
    } else if (platform == "xcb") {
      const std::string name = Env("DISPLAY");
      if (name.empty()) {
        if (!named.empty()) reason = "QT_QPA_PLATFORM=" + named + " wants an X display, and DISPLAY is not set";
      } else {
        reason = Answered(WithinAnswerTime([name] { return XDisplayProblem(name); }),
                          "the X display " + name + " (DISPLAY)");
      }
      if (name.empty() && reason.empty()) continue;  // nothing names a display: said as such
    } else if (platform.rfind("wayland", 0) == 0) {
      const std::string name = Env("WAYLAND_DISPLAY");
      reason = Answered(WithinAnswerTime([name] { return WaylandDisplayProblem(name); }),
                        "the Wayland display " + (name.empty() ? std::string("wayland-0") : name));
    }
    if (reason.empty()) {
      display.Usable = true;
      display.Platform = platform;
      if (void* connection = gAnsweringConnection.load(); platform == "xcb" && connection)
        WatchXDisplay(connection, Env("DISPLAY"));
      return display;
    }
    if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
  }
  for (const std::string& reason : reasons) display.Reason += (display.Reason.empty() ? "" : ", and ") + reason;
  return display;
}

const TDisplay& Display() {
  static const TDisplay display = ProbeDisplay();
  return display;
}

}  // namespace

bool DisplayAvailable() { return Display().Usable; }

bool PersonCanAnswer() { return Display().Usable && !ShowsNothing(Display().Platform); }

std::string DisplayRemedy() { return Display().Remedy; }

int NeedDisplay(const std::string& Verb, std::ostream& Err) {
  if (DisplayAvailable()) return 0;
  Err << "qhost: " << Verb << " needs a display: " << (Display().Reason.empty() ? "" : Display().Reason + "; ")
      << Display().Remedy << "\n";
  return 2;
}

int NeedPersonAtDisplay(const std::string& Verb, std::ostream& Err) {
  if (int refused = NeedDisplay(Verb, Err)) return refused;
  if (PersonCanAnswer()) return 0;
  Err << "qhost: " << Verb << " needs a display: Qt's " << Display().Platform
      << " platform (QT_QPA_PLATFORM) shows its windows to nobody, and this one waits for an answer; "
      << Display().Remedy << "\n";
  return 2;
}

void DrawOffscreenWithoutDisplay() {
  // A platform named that cannot start is passed over too: nothing here needs it. So is minimalegl, which
  // shows nothing either, and first spends seconds looking for an EGL display that most machines lack.
  if (!DisplayAvailable() || Display().Platform == "minimalegl") ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { StartWidgetDumpFromEnvironment(); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // A window shown or hidden: whether one is shown decides what a display that stops answering ends. Told
  // as it is shown, before it waits for the display.
  const bool window = (event->type() == QEvent::Show || event->type() == QEvent::Hide) && receiver->isWidgetType() &&
                      static_cast<QWidget*>(receiver)->isWindow();
  if (window) TellWindowsShown();
  bool result = true;
  try {
    result = QApplication::notify(receiver, event);
  } catch (...) {
    std::cerr << "qhost: " << classlib::CurrentExceptionMessage() << std::endl;
  }
  if (window) TellWindowsShown();
  return result;
}

void TApplication::TellWindowsShown() {
  const QWidgetList windows = topLevelWidgets();
  WindowsShown(std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); }));
}

}  // namespace qhost
