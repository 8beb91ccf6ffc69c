/*
 * Runs a supplier's searches on a worker thread fed by its message queue. A BackgroundSearch
 * method packs its arguments into a payload and posts it with the asking window's handle in
 * lParam; Execute unpacks it by message number and calls the matching virtual search, which
 * answers the window itself. Error texts take the opposite way, as payloads posted to a window
 * made in the constructor. Stop has to finish before that window or anything a derived search uses
 * is destroyed.
 */
#include "design/supplier_thread.h"

#include <thread>

#include "classlib/classlib.h"
#include "classlib/exception.h"

namespace design {

using classlib::IInterface;
using classlib::TMsg;

namespace {

// A request record as a message payload: freed with its message when nobody takes it.
template <class T>
class TRequest : public classlib::TInterfacedObject, public IInterface {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IInterface)
 public:
  // The arguments go straight to T's constructor, so the payload holds its own copies of the
  // strings and the caller's may end as soon as the post returns.
  template <class... A>
  explicit TRequest(A&&... AArgs) : Args(std::forward<A>(AArgs)...) {}
  T Args;
};

// An error text as a message payload.
class TErrorText : public classlib::TInterfacedObject, public IInterface {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IInterface)
 public:
  explicit TErrorText(std::string AText) : Text(std::move(AText)) {}
  std::string Text;
};

constexpr uint32_t cShowError = classlib::WM_USER + 1;

// Nil when the payload is missing or holds another request type. The pointer leads into the
// payload, so it is valid only while something still holds that payload.
template <class T>
const T* ArgsOf(const TMsg& Msg) {
  auto* r = dynamic_cast<TRequest<T>*>(Msg.Payload.Get());
  return r ? &r->Args : nullptr;
}

}  // namespace

QL_DEFINE_CLASS(TSearchByKeywordArgs, classlib::TObject)
QL_DEFINE_CLASS(TSearchBySupplierPartNumberArgs, classlib::TObject)
QL_DEFINE_CLASS(TSearchByManufacturerPartNumberArgs, classlib::TObject)

TSupplierThread::TSupplierThread(std::string ASupplierName) : FSupplierName(std::move(ASupplierName)) {
  // The handler captures nothing, so it does not depend on this object's state; a message without
  // a TErrorText payload is ignored.
  FErrorWindow = classlib::AllocateHWnd([](TMsg& Msg) -> intptr_t {
    if (Msg.message == cShowError)
      if (auto* e = dynamic_cast<TErrorText*>(Msg.Payload.Get()))
        classlib::MessageBox("Error", e->Text, classlib::mtError, classlib::mbOK, classlib::mbOK);
    return 0;
  });
}

TSupplierThread::~TSupplierThread() {
  // Must come before the window is released, since the worker may post errors to it until it has
  // ended.
  Stop();
  classlib::DeallocateHWnd(FErrorWindow);
}

void TSupplierThread::ShowError(const std::string& Text) {
  classlib::PostMessage(FErrorWindow, cShowError, 0, 0, classlib::MakeInterfaced<TErrorText>(Text));
}

bool TSupplierThread::BackgroundSearchByKeyword(const std::string& Keywords, int32_t RecordCount, int32_t StartRecord,
                                                const std::string& Options, uintptr_t Handle) {
  auto request = classlib::MakeInterfaced<TRequest<TSearchByKeywordArgs>>(Keywords, RecordCount, StartRecord, Options);
  // The handle travels in lParam and Execute casts it back; wParam is unused.
  if (classlib::PostThreadMessage(ThreadID(), CM_SUPPLIER_SEARCHBYKEYWORD, 0, static_cast<intptr_t>(Handle), request))
    return true;
  ShowError(FSupplierName + ": the search thread takes no more requests");
  return false;
}

bool TSupplierThread::BackgroundSearchBySupplierPartNumber(const std::string& SupplierPartNumber, uint32_t SkipOptions,
                                                           uintptr_t Handle) {
  auto request = classlib::MakeInterfaced<TRequest<TSearchBySupplierPartNumberArgs>>(SupplierPartNumber, SkipOptions);
  if (classlib::PostThreadMessage(ThreadID(), CM_SUPPLIER_SEARCHBYSUPPLIERPARTNUMBER, 0,
                                  static_cast<intptr_t>(Handle), request))
    return true;
  ShowError(FSupplierName + ": the search thread takes no more requests");
  return false;
}

bool TSupplierThread::BackgroundSearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                                               uintptr_t Handle) {
  auto request = classlib::MakeInterfaced<TRequest<TSearchByManufacturerPartNumberArgs>>(ManufacturerPartNumber);
  if (classlib::PostThreadMessage(ThreadID(), CM_SUPPLIER_SEARCHBYMANUFACTURERPARTNUMBER, 0,
                                  static_cast<intptr_t>(Handle), request))
    return true;
  ShowError(FSupplierName + ": the search thread takes no more requests");
  return false;
}

void TSupplierThread::Execute() {
  TMsg msg;
  // Terminated is tested before each message, so a running search is completed but requests queued
  // behind it are not started.
  while (!Terminated() && classlib::GetMessage(msg)) {
    uintptr_t handle = static_cast<uintptr_t>(msg.lParam);
    try {
      switch (msg.message) {
        case CM_SUPPLIER_SEARCHBYKEYWORD: {
          const auto* args = ArgsOf<TSearchByKeywordArgs>(msg);
          try {
            // The returned result list is dropped here: the window gets its answer from the search
            // itself, through the handle.
            if (args) SearchByKeyword(args->Keywords, args->RecordCount, args->StartRecord, args->Options, handle);
          } catch (...) {
            // The window is told of the end after a failed search too, or it would go on waiting.
            // Its reply is ignored here, and the rethrow lets the outer handler show the search's
            // own error.
            msg.Payload = nullptr;
            classlib::SendMessage(handle, CM_SUPPLIER_ENDSEARCHBYKEYWORD, 0, 0);
            throw;
          }
          // Frees the request before the send, which can block; args must not be used from here
          // on.
          msg.Payload = nullptr;
          // A window that handles this message has to answer 0, as any other reply brings up the
          // error box.
          if (classlib::SendMessage(handle, CM_SUPPLIER_ENDSEARCHBYKEYWORD, 0, 0) != 0)
            ShowError(FSupplierName + ": the window did not take the end of the search");
          break;
        }
        case CM_SUPPLIER_SEARCHBYSUPPLIERPARTNUMBER:
          if (const auto* args = ArgsOf<TSearchBySupplierPartNumberArgs>(msg))
            SearchBySupplierPartNumber(args->PartNumber, args->SkipOptions, handle);
          break;
        case CM_SUPPLIER_SEARCHBYMANUFACTURERPARTNUMBER:
          if (const auto* args = ArgsOf<TSearchByManufacturerPartNumberArgs>(msg))
            SearchByManufacturerPartNumber(args->ManufacturerPartNumber, handle);
          break;
        default: break;
      }
    } catch (const classlib::Exception& e) {
      // The class library's errors are the searches' own: shown, and the loop goes on.
      ShowError(e.Message());
    }
    // Drops the payload now; otherwise the last request would stay alive while GetMessage waits
    // for the next one.
    msg = TMsg{};
  }
}

void TSupplierThread::Stop() {
  // Set first, so that the worker leaves its loop once the send it waits in is served or
  // cancelled, instead of taking the next request.
  Terminate();
  // The worker may be in its end-of-search send to a window of ours: serve it, or cancel it.
  while (ThreadID() != 0 && !Finished()) {
    // Dispatching comes before cancelling, to give a window of this thread the chance to answer.
    // Both are repeated because the worker may still be searching on one pass and enter its send
    // only later.
    classlib::DispatchWindowMessages();
    classlib::CancelSendsFrom(ThreadID());
    std::this_thread::yield();
  }
  WaitFor();
}

}  // namespace design
