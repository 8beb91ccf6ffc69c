/*
 * Runs two commands on a layer stack generator: one writes a board's output files, the other draws
 * a project's pages as PNG files. Both check their arguments and expand paths before building a
 * session, which starts the libraries and the host. Boards are then opened in the editor, and only
 * after that is a generator created, registered with the host and initialized. Problems are
 * reported on stderr, progress goes to stdout, and the returned number tells the outcome.
 */
#include "host/qhost/outputs_command.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "design/design.h"
#include "design/forms/output_dialogs.h"
#include "design/output_generator.h"
#include "host/outputs/layer_stack_pages.h"
#include "host/outputs/layer_stack_report.h"
#include "host/qhost/qt_messages.h"
#include "host/stub/host.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "rtl/host_api.h"
#include "rtl/parameter_list.h"
#include "rtl/rtl.h"

namespace {

using classlib::IPtr;
using TKelvraControl = int32_t(int32_t, int32_t, const char*, char*, int32_t);

// cUsage covers more than bad arguments: a board or project that cannot be opened, a project
// without a board and an unknown setting name return it too. cFailed is for folders, generator
// runs and pages that could not be made.
enum { cDone = 0, cFailed = 1, cUsage = 2 };

int Usage(const std::string& Problem) {
  std::cerr << "qhost: " << Problem << "\n"
            << "usage: qhost outputs BOARD.qbd [--to DIR] [--set NAME=VALUE]...\n"
            << "       qhost print PROJECT.qprj [--to DIR]\n";
  return cUsage;
}

// The generator's notifications as the host's message panel would show them.
classlib::HRESULT Notified(int32_t, int32_t Code, const char* Data) {
  // A code outside these four leaves the pointer null, so nothing is printed and the generator
  // still gets S_OK.
  const char* what = Code == design::cNotifyBeginOutputFile   ? "Generating "
                     : Code == design::cNotifyFinishOutputFile  ? "Generated "
                     : Code == design::cNotifyBeginPrinting     ? "Printing "
                     : Code == design::cNotifyFinishPrinting    ? "Printed "
                                                                : nullptr;
  if (what) std::cout << what << (Data ? Data : "") << "\n";
  return classlib::S_OK;
}

}  // namespace

bool OpenBoardInEditor(rtl::IClient& Client, const std::string& FileName) {
  bool started = false;
  Client.StartServer("PCB", started);
  // The lookup runs even when the server did not start; both results are tested together below and
  // share one message.
  auto* control = reinterpret_cast<TKelvraControl*>(rtl::ResolveExport("Kelvra.dll", "KelvraControl"));
  if (!started || !control) {
    std::cerr << "qhost: the board editor Kelvra.so is not installed\n";
    return false;
  }
  // Zero-filled, so the message printed below is an empty string if the call writes nothing into
  // it.
  char error[1024] = {};
  // Nonzero means the board was opened, the opposite of the exit codes above.
  if (control(1, 0, FileName.c_str(), error, sizeof error) != 0) return true;
  std::cerr << "qhost: " << error << "\n";
  return false;
}

namespace {

// The libraries as the host's own modules start them, with the board editor's server (Kelvra.so).
class TSession {
 public:
  // The order matters: the host is built once classlib and platform are up, and before rtl and
  // design start. The destructor undoes these steps in reverse.
  TSession() {
    classlib::Initialize();
    platform::Initialize();
    Host = std::make_unique<host::THost>();
    Host->UseConsoleDialogs(host::TDialogAnswer::Default, std::cerr);
    rtl::Initialize();
    design::Initialize();
  }
  ~TSession() {
    // The host lets go of the generator before design is finalized. Both commands declare the
    // session before their generator pointer, so that pointer is already released when this runs.
    Host->CurrentOutputGenerator = nullptr;
    design::Finalize();
    rtl::Finalize();
    Host.reset();
    platform::Finalize();
    classlib::Finalize();
  }
  // The host's current output generator while it runs.
  IPtr<design::TOutputGenerator> Current(IPtr<design::TOutputGenerator> G) {
    // Registers the generator and hands the same pointer back, so a caller can create, register
    // and keep it in one expression.
    Host->CurrentOutputGenerator = static_cast<design::IOutputGenerator*>(G.Get());
    return G;
  }
  bool OpenBoard(const std::string& FileName) { return OpenBoardInEditor(Host->Client(), FileName); }

  std::unique_ptr<host::THost> Host;
};

// Each NAME=VALUE replaces that parameter in the generator's parameter texts; a name that none of them
// carries is refused.
bool SetParameters(design::TOutputGenerator& G, const std::vector<std::string>& Sets) {
  G.ParameterTransferBegin();
  int32_t count = 0;
  G.GetParameterCount(count);
  std::vector<std::string> lines(static_cast<size_t>(count));
  // Edits are made on these copies and written back only once every name was found, so a refused
  // name leaves the generator's parameters as they were.
  for (int32_t i = 0; i < count; ++i) G.GetParameterValue(i, lines[static_cast<size_t>(i)]);
  for (const std::string& set : Sets) {
    // Splits at the first equals sign: "A=B=C" sets A to "B=C", and "A=" sets A to an empty value.
    // The caller has already refused text without a sign or without a name.
    const size_t eq = set.find('=');
    const std::string name = set.substr(0, eq), value = set.substr(eq + 1);
    bool found = false;
    // The loop does not stop at the first match, so each text that carries the name gets the new
    // value.
    for (std::string& line : lines) {
      rtl::TParameterList parameters;
      parameters.SetState_FromString(line);
      if (!parameters.GetState_ParameterByName(name)) continue;
      parameters.SetState_RemoveByName(name);
      parameters.SetState_AddParameter(name, value);
      line = parameters.GetState_ToString();
      found = true;
    }
    if (!found) {
      // The transfer begun above is ended on this early exit as well as on the normal one.
      G.ParameterTransferEnd();
      std::cerr << "qhost: the generator has no setting " << name << "\n";
      return false;
    }
  }
  G.ClearParameters();
  for (const std::string& line : lines) G.AddParameter(line);
  G.ParameterTransferEnd();
  return true;
}

}  // namespace

int RunOutputsCommand(const std::vector<std::string>& Args) {
  std::string board, to;
  std::vector<std::string> sets;
  for (size_t i = 0; i < Args.size(); ++i) {
    if (Args[i] == "--to" || Args[i] == "--set") {
      if (i + 1 == Args.size()) return Usage(Args[i] + " takes a value");
      // Steps over the value, so the option itself is now at i - 1. A value that begins with "--"
      // is accepted as a value.
      const std::string& v = Args[++i];
      // A repeated --to keeps the last folder, while --set values pile up and are applied in
      // order, so the later of two for one name wins.
      if (Args[i - 1] == "--to") to = v;
      else if (v.find('=') == std::string::npos || v[0] == '=') return Usage("--set takes NAME=VALUE");
      else sets.push_back(v);
    } else if (Args[i].rfind("--", 0) == 0) {
      return Usage("unknown option " + Args[i]);
    } else if (board.empty()) {
      board = Args[i];
    } else {
      return Usage("outputs takes one board file");
    }
  }
  if (board.empty()) return Usage("outputs takes one board file");
  board = classlib::ExpandFileName(board);
  if (!to.empty()) {
    to = classlib::ExpandFileName(to);
    if (!classlib::ForceDirectories(to)) {
      std::cerr << "qhost: cannot make the folder " << to << "\n";
      return cFailed;
    }
  }
  TSession session;
  if (!session.OpenBoard(board)) return cUsage;
  IPtr<design::TOutputGenerator> g = session.Current(outputs::CreateLayerStackReport());
  if (classlib::Failed(g->Initialize(&Notified, 0, nullptr, "", board))) {
    std::cerr << "qhost: the generator could not take on " << board << "\n";
    return cFailed;
  }
  g->SetOutputPath(to);
  if (!SetParameters(*g, sets)) return cUsage;
  // Starts as failure, so the command reports success only if the generator sets it to nonzero.
  design::WordBool result = 0;
  g->RunGenerator(result);
  return result ? cDone : cFailed;
}

// argc is taken by reference because QGuiApplication keeps a reference to it, which must stay
// valid as long as the application object.
int RunPrintCommand(const std::vector<std::string>& Args, int& argc, char** argv) {
  std::string project, to;
  for (size_t i = 0; i < Args.size(); ++i) {
    if (Args[i] == "--to") {
      if (i + 1 == Args.size()) return Usage("--to takes a folder");
      to = Args[++i];
    } else if (Args[i].rfind("--", 0) == 0) {
      return Usage("unknown option " + Args[i]);
    } else if (project.empty()) {
      project = Args[i];
    } else {
      return Usage("print takes one project file");
    }
  }
  if (project.empty()) return Usage("print takes one project file");
  project = classlib::ExpandFileName(project);
  // Without --to the pages go beside the project file, whose path was expanded just before.
  to = classlib::ExpandFileName(to.empty() ? classlib::ExtractFileDir(project) : to);
  if (!classlib::ForceDirectories(to)) {
    std::cerr << "qhost: cannot make the folder " << to << "\n";
    return cFailed;
  }
  // Pages are pictures drawn without a screen, whatever display there is (or is named and cannot be opened).
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qhost::TWindowSystemWatch windowSystem("print", "");
  // Qt reads the platform variable while this object is constructed, so it has to be set earlier.
  // The session is declared afterwards and is therefore torn down first.
  QGuiApplication app(argc, argv);
  TSession session;
  IPtr<host::TProject> opened;
  try {
    opened = session.Host->OpenProject(project);
  } catch (const classlib::Exception& e) {
    std::cerr << "qhost: " << e.Message() << "\n";
    return cUsage;
  }
  int32_t count = 0;
  opened->DM_LogicalDocumentCount(count);
  std::string first;
  for (int32_t i = 0; i < count; ++i) {
    IPtr<rtl::IDocument> doc;
    opened->DM_LogicalDocuments(i, doc);
    std::string kind, path;
    if (!doc) continue;
    doc->DM_DocumentKind(kind);
    doc->DM_FullPath(path);
    if (kind != "PCB") continue;
    // Every board of the project is opened, not just the first, and one that fails ends the run.
    // The generator is later given the first board's path together with the whole project.
    if (!session.OpenBoard(path)) return cUsage;
    if (first.empty()) first = path;
  }
  if (first.empty()) {
    // Nothing to print is a project this command cannot use, as a board that cannot be read is.
    std::cerr << "qhost: " << project << " holds no board\n";
    return cUsage;
  }
  // Needed before the pages are generated, because the drawing loop accepts only pages whose
  // metafile is a TPictureMetafile.
  design_forms::InstallPictureMetafiles();
  IPtr<design::TOutputGenerator> g = session.Current(outputs::CreateLayerStackReport());
  outputs::AddLayerStackPages(*g);
  if (classlib::Failed(g->Initialize(&Notified, 0, static_cast<rtl::IProject*>(opened.Get()), "", first))) {
    std::cerr << "qhost: the generator could not take on " << first << "\n";
    return cFailed;
  }
  // An A4 page at 96 dots per inch.
  std::array<uint8_t, 62> input{};
  // A4 is 210 by 297 mm: 210 / 25.4 * 96 is about 793.7 and 297 / 25.4 * 96 about 1122.5, rounded
  // to 794 and 1123.
  const int32_t width = 794, height = 1123;
  // Copied bytewise because the block is a plain byte array: width fills bytes 8 to 11 and height
  // 12 to 15, in the machine's byte order.
  std::memcpy(input.data() + 8, &width, 4);
  std::memcpy(input.data() + 12, &height, 4);
  input[53] = 1;
  int32_t pages = 0;
  if (classlib::Failed(g->GeneratePages(design::TPrintBlocks{input.data(), nullptr, nullptr, nullptr}, pages))) {
    std::cerr << "qhost: the pages of " << project << " could not be made\n";
    return cFailed;
  }
  if (pages == 0) {
    std::cerr << "qhost: the boards of " << project << " gave no page\n";
    return cFailed;
  }
  for (int32_t i = 0; i < pages; ++i) {
    uintptr_t handle = 0;
    g->GetPageHandle(i, handle);
    design::TGeneratedPage* page = design::TGeneratedPage::FromHandle(handle);
    // A missing page and a metafile of another type both end as null here, which the check below
    // reports as a page that cannot be drawn.
    auto* picture = page ? dynamic_cast<design_forms::TPictureMetafile*>(page->Metafile()) : nullptr;
    const std::string file = classlib::IncludeTrailingPathDelimiter(to) + "page_" + std::to_string(i + 1) + ".png";
    QByteArray png;
    QBuffer buffer(&png);
    // The tests run left to right, so a null picture is never drawn. Encoding goes to memory
    // first, and a failure here leaves the target file untouched, though pages written earlier in
    // the loop remain.
    if (!picture || !buffer.open(QIODevice::WriteOnly) || !picture->ToImage().save(&buffer, "PNG")) {
      std::cerr << "qhost: cannot draw " << file << "\n";
      return cFailed;
    }
    // Written whole or not at all: a page that an earlier run wrote stays as it was when this one cannot be
    // written (a full disk, a file-size limit).
    try {
      // The size is passed explicitly because PNG data contains zero bytes, which would cut a C
      // string short.
      platform::WriteFileAtomically(file, std::string_view(png.constData(), static_cast<size_t>(png.size())));
    } catch (const classlib::EStreamError& e) {
      std::cerr << "qhost: " << e.Message() << "\n";
      return cFailed;
    }
    std::cout << "Page " << i + 1 << ": " << file << "\n";
  }
  design::SetPageMetafileFactory(nullptr);
  return cDone;
}
