// The supplier "Stub": its worker asks the server over HTTP (libcurl) and reports to the asking window.

#include "host/cobbleton/stub_supplier.h"

#include <curl/curl.h>

#include <mutex>

#include "classlib/sysutils.h"

namespace cobbleton {

using classlib::S_OK;
using design::ISupplierSearchResults;
using design::ISupplierSourceRelationship;

namespace {

// Looks at the scheme alone; the rest of the address is left to libcurl, which judges it when
// Fetch asks.
bool IsWebAddress(const std::string& URL) {
  return classlib::StartsText("http://", URL) || classlib::StartsText("https://", URL);
}

// What Receive and Fetch share during one transfer. TooLarge tells a stop by the size limit from
// other write errors, since libcurl reports both with the same code.
struct TTransfer {
  std::string Body;
  bool TooLarge = false;
};

// The write callback of libcurl, called for each piece of the body. Returning fewer bytes than
// were given makes libcurl fail the transfer. A body of exactly cStubAnswerLimit bytes is still
// taken.
size_t Receive(char* Data, size_t Size, size_t Count, void* User) {
  auto* t = static_cast<TTransfer*>(User);
  size_t n = Size * Count;
  if (t->Body.size() + n > cStubAnswerLimit) {
    t->TooLarge = true;
    return 0;  // ends the transfer
  }
  t->Body.append(Data, n);
  return n;
}

// The worker that does the searches. The three public searches differ only in path and query and
// share Search, which calls Fetch for the text and ParseStubAnswer for the results. FLock guards
// the address and the time-out, so they can be set while a search runs.
class TStubSupplierThread : public design::TSupplierThread {
 public:
  TStubSupplierThread() : TSupplierThread(cStubSupplierName) {}
  // Stop has to be called here and not be left to the base destructor: by then FLock and FBaseURL
  // would be destroyed and the overridden searches no longer reachable.
  ~TStubSupplierThread() override { Stop(); }

  void SetBaseURL(const std::string& URL) {
    std::lock_guard guard(FLock);
    FBaseURL = URL;
  }
  // Returns a copy, so the caller can use it without holding the lock while the address is
  // changed.
  std::string BaseURL() {
    std::lock_guard guard(FLock);
    return FBaseURL;
  }
  void SetTimeoutMS(int32_t Value) {
    std::lock_guard guard(FLock);
    // The clamp also keeps 0 from reaching CURLOPT_TIMEOUT_MS, where it would mean no time-out at
    // all.
    FTimeoutMS = Value <= 0 || Value > design::cSupplierTimeoutMS ? design::cSupplierTimeoutMS : Value;
  }

  IPtr<ISupplierSearchResults> SearchByKeyword(const std::string& Keywords, int32_t RecordCount, int32_t StartRecord,
                                               const std::string& Options, uintptr_t Handle) override {
    // The count and the start are only passed on to the server. The answer is not cut to
    // RecordCount here, so all rows it holds come back.
    return Search("search", {{"keywords", Keywords}, {"count", std::to_string(RecordCount)},
                             {"start", std::to_string(StartRecord)}, {"options", Options}},
                  Handle);
  }
  IPtr<ISupplierSourceRelationship> SearchBySupplierPartNumber(const std::string& SupplierPartNumber,
                                                               uint32_t SkipOptions, uintptr_t Handle) override {
    IPtr<ISupplierSearchResults> found =
        Search("part", {{"number", SupplierPartNumber}, {"skip", std::to_string(SkipOptions)}}, Handle);
    IPtr<ISupplierSourceRelationship> first;
    // Only the first row is returned, though Search posts every row to the window. A failed search
    // and one without a hit both give null here; the posted message tells them apart.
    if (found && found->Count() > 0) found->GetSupplierSourceRelationship(0, first);
    return first;
  }
  IPtr<ISupplierSearchResults> SearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                                              uintptr_t Handle) override {
    return Search("mpn", {{"number", ManufacturerPartNumber}}, Handle);
  }

 private:
  // Asks BaseURL/Path?name=value&... and reads the answer; a failure comes back as the results' error.
  IPtr<ISupplierSearchResults> Search(const std::string& Path,
                                      const std::vector<std::pair<std::string, std::string>>& Query,
                                      uintptr_t Handle) {
    // Still null after the try block if fetching or parsing threw.
    IPtr<design::TSupplierSearchResults> results;
    std::string error;
    try {
      std::string url = BaseURL();
      if (url.empty()) throw classlib::Exception("No server address is set");
      std::string asked;
      std::string answer = Fetch(url, Path, Query, asked);
      results = ParseStubAnswer(answer, asked);
    } catch (const classlib::Exception& e) {
      error = e.Message();
    }
    // A failed search still needs an object to carry its error, so the caller gets empty results
    // and not null.
    if (!results) results = classlib::MakeInterfaced<design::TSupplierSearchResults>();
    if (!error.empty()) {
      IPtr<design::ISearchError> e = classlib::MakeInterfaced<design::TSearchError>(error, SupplierName());
      results->SetSearchError(e.Get());
      // A Handle of 0 means that no window is told; the error is then found in the returned
      // results only. After an error no statistics are set or posted.
      if (Handle) classlib::PostMessage(Handle, design::CM_SUPPLIER_SEARCHERROR, 0, 0, e);
      return results;
    }
    int32_t n = results->Count();
    // Both figures are the number of rows read, so an answer of 3 rows gives 3 and 3.
    IPtr<design::ISearchStatistics> s = classlib::MakeInterfaced<design::TSearchStatistics>(n, n, SupplierName());
    results->SetSearchStatistics(s.Get());
    if (Handle) {
      // The rows are posted in order with their index, and the statistics after the last of them.
      for (int32_t i = 0; i < n; ++i)
        classlib::PostMessage(Handle, design::CM_SUPPLIER_SEARCHRESULT, 0, i, results->Get(i));
      classlib::PostMessage(Handle, design::CM_SUPPLIER_SEARCHSTATISTICS, 0, 0, s);
    }
    return results;
  }

  // URL is left as the address asked.
  std::string Fetch(std::string URL, const std::string& Path,
                    const std::vector<std::pair<std::string, std::string>>& Query, std::string& Asked) {
    // Owns the handle, so each throw below cleans it up.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw classlib::Exception("The HTTP library could not start");
    // Drops one closing slash so that the path is not joined with a double one.
    if (!URL.empty() && URL.back() == '/') URL.pop_back();
    URL += "/" + Path;
    char sep = '?';
    for (const auto& [name, value] : Query) {
      // A value may hold "&", "=" or blanks, which would break the query: "10K&1%" becomes
      // "10K%261%25". The names are literals of this class and need no escaping. For a length of 0
      // libcurl uses strlen, which is also 0 for an empty value.
      char* escaped = curl_easy_escape(curl.get(), value.data(), static_cast<int>(value.size()));
      if (!escaped) throw classlib::Exception("The HTTP library could not escape a value");
      URL += sep + name + "=" + escaped;
      curl_free(escaped);
      sep = '&';
    }
    Asked = URL;
    // Copied once under the lock, so the time-out message names the limit that this request really
    // had, even if the setting changes meanwhile.
    int32_t timeout;
    {
      std::lock_guard guard(FLock);
      timeout = FTimeoutMS;
    }
    TTransfer t;
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, URL.c_str());
    // Holds libcurl to the two schemes whatever the address says, since it can speak others, such
    // as file.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect is not followed but arrives as a 3xx status, which is refused below.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Without this libcurl may use signals for time-outs, which does not go with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    // Ends a transfer early when the server declares a length above the limit. Receive counts the
    // bytes for an answer that declares none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cStubAnswerLimit));
    // The transfer runs in a multi handle so that a stopping thread ends it within a few milliseconds.
    std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi) throw classlib::Exception("The HTTP library could not start");
    curl_multi_add_handle(multi.get(), c);
    CURLcode code = CURLE_OK;
    bool done = false, stopped = false;
    while (!done) {
      int running = 0;
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* m = curl_multi_info_read(multi.get(), &queued))
        if (m->msg == CURLMSG_DONE) {
          code = m->data.result;
          done = true;
        }
      // Tested before Terminated, so an answer that is already complete is kept even if the thread
      // is being stopped.
      if (done) break;
      if (Terminated()) {
        stopped = true;
        break;
      }
      // Waits for network activity, but 20 ms at most, which bounds the time until Terminated is
      // looked at again.
      curl_multi_poll(multi.get(), nullptr, 0, 20, nullptr);
    }
    // Every way out of the loop passes here, because the easy handle must leave the multi handle
    // before either is cleaned up.
    curl_multi_remove_handle(multi.get(), c);
    // The order of these tests matters. After a stop the code is still CURLE_OK, and a transfer
    // ended by Receive has a general write error, so both are recognised before the code is
    // judged.
    if (stopped) throw classlib::Exception("The search was stopped");
    if (t.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
      throw classlib::Exception("The answer of " + URL + " is larger than 1 MiB");
    if (code == CURLE_OPERATION_TIMEDOUT)
      throw classlib::Exception("No answer from " + URL + " within " + std::to_string(timeout) + " ms");
    // The error buffer has the more exact text, but libcurl may leave it empty; then the general
    // text of the code is used.
    if (code != CURLE_OK)
      throw classlib::Exception(URL + ": " + (message[0] ? message : curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400) throw classlib::Exception(URL + ": redirects are refused");
    // Other 2xx codes fail as well, as only 200 is taken to bring an answer.
    if (status != 200) throw classlib::Exception(URL + ": HTTP status " + std::to_string(status));
    // Body is a member, so without the move up to 1 MiB would be copied.
    return std::move(t.Body);
  }

  std::mutex FLock;
  std::string FBaseURL;
  int32_t FTimeoutMS = design::cSupplierTimeoutMS;
};

// The supplier that the host sees. It keeps no settings of its own: the IStubSupplierSettings
// methods pass them to the worker, which reads them at each request.
class TStubSupplier : public design::TAbstractSupplier, public IStubSupplierSettings {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::ISupplier, IStubSupplierSettings)
 public:
  TStubSupplier() : TAbstractSupplier(0) {
    FSupplierName = cStubSupplierName;
    auto thread = std::make_unique<TStubSupplierThread>();
    // Taken before the move empties the local pointer. Thread owns the worker, and FWorker only
    // gives access to it by its own type, so it must not be deleted or used after Thread is reset.
    FWorker = thread.get();
    Thread = std::move(thread);
    Thread->Start();
  }
  HRESULT GetOptionsPage(IPtr<classlib::IInterface>& Result) override {
    // There is no options page; null with S_OK says so without an error.
    Result = nullptr;
    return S_OK;
  }
  HRESULT SetState_BaseURL(const std::string& URL) override {
    if (!IsWebAddress(URL)) {
      classlib::SetErrorInfoMessage("Not an http or https address: " + URL);
      return classlib::E_INVALIDARG;
    }
    FWorker->SetBaseURL(URL);
    return S_OK;
  }
  HRESULT GetState_BaseURL(std::string& Result) override {
    Result = FWorker->BaseURL();
    return S_OK;
  }
  HRESULT SetState_TimeoutMS(int32_t Value) override {
    FWorker->SetTimeoutMS(Value);
    return S_OK;
  }

 private:
  TStubSupplierThread* FWorker;
};

}  // namespace

IPtr<design::ISupplier> MakeStubSupplier() {
  // Runs once, at the first call, and before a worker can use libcurl. The outcome is kept, so
  // after a failure each later call throws without a new try.
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!started) throw classlib::Exception("The HTTP library could not start");
  IPtr<design::ISupplier> s(static_cast<design::ISupplier*>(classlib::MakeInterfaced<TStubSupplier>().Get()));
  return s;
}

}  // namespace cobbleton
