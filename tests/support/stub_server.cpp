/*
 * Answers HTTP requests on one background thread and misbehaves as the test asks. The constructor
 * listens before it starts Run, which accepts a connection, hands it to Serve and closes it before
 * taking the next. Mode, recorded requests and counters are shared with the test's threads under
 * FLock, and FChanged wakes those that wait on the counters. The pipe FWake ends the thread: its
 * waits for a connection, for a request and in Idle poll it beside the socket.
 */
#include "tests/support/stub_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace teststub {

namespace {

constexpr size_t cRequestLimit = 8192;
constexpr size_t cKeptRequests = 64;

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass, so a decoded character is not decoded again: "a%2Bb+c" gives "a+b c" and "%2541" gives
// "%41". A "%" without two hex digits after it stays as it is.
std::string Decode(const std::string& S) {
  std::string r;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '+') {
      r += ' ';
    } else if (S[i] == '%' && i + 2 < S.size() && Hex(S[i + 1]) >= 0 && Hex(S[i + 2]) >= 0) {
      r += static_cast<char>(Hex(S[i + 1]) * 16 + Hex(S[i + 2]));
      i += 2;
    } else {
      r += S[i];
    }
  }
  return r;
}

// Extra holds whole header lines, each with its own CRLF, because the blank line that ends the
// head follows directly.
std::string Response(const std::string& Status, const std::string& Body, const std::string& Extra = "") {
  return "HTTP/1.1 " + Status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(Body.size()) +
         "\r\nConnection: close\r\n" + Extra + "\r\n" + Body;
}

}  // namespace

// Splits before decoding, so an encoded separator stays in its value: "/s?k=a%26b&n=" gives k
// "a&b" and n "". A name given twice keeps its last value; an item without "=" is left out.
std::map<std::string, std::string> QueryValues(const std::string& Target) {
  std::map<std::string, std::string> r;
  size_t q = Target.find('?');
  if (q == std::string::npos) return r;
  std::string query = Target.substr(q + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string item = query.substr(start, end - start);
    size_t eq = item.find('=');
    if (eq != std::string::npos) r[Decode(item.substr(0, eq))] = Decode(item.substr(eq + 1));
    start = end + 1;
  }
  return r;
}

TStubServer::TStubServer(std::string DataDir) : FDataDir(std::move(DataDir)) {
  FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FListen < 0) throw std::runtime_error("stub server: no socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(FListen, 8) != 0 ||
      getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0 || pipe2(FWake, O_CLOEXEC) != 0) {
    // A constructor that throws gets no destructor call, so the socket is closed here.
    close(FListen);
    throw std::runtime_error("stub server: cannot listen on 127.0.0.1");
  }
  FPort = ntohs(a.sin_port);
  FThread = std::thread([this] { Run(); });
}

TStubServer::~TStubServer() {
  {
    std::lock_guard guard(FLock);
    FStopping = true;
  }
  (void)!write(FWake[1], "x", 1);
  // The byte in the pipe is never read, so it stays ready for whichever poll the thread comes to
  // next. The descriptors are closed after the join because the thread uses them until then.
  FThread.join();
  close(FListen);
  close(FWake[0]);
  close(FWake[1]);
}

void TStubServer::SetMode(TMode Mode, int DelayMS) {
  std::lock_guard guard(FLock);
  FMode = Mode;
  FDelayMS = DelayMS;
}

std::string TStubServer::BaseURL() const { return "http://127.0.0.1:" + std::to_string(FPort); }

std::vector<std::string> TStubServer::Requests() {
  std::lock_guard guard(FLock);
  return FRequests;
}

// Counts from the server's start and past the list's limit: after 70 requests Requests() has 64
// entries, yet a wait for 70 succeeds at once.
bool TStubServer::WaitForRequests(size_t Count, int TimeoutMS) {
  std::unique_lock lock(FLock);
  return FChanged.wait_for(lock, std::chrono::milliseconds(TimeoutMS), [&] { return FRequestCount >= Count; });
}

bool TStubServer::WaitForClientCloses(int Count, int TimeoutMS) {
  std::unique_lock lock(FLock);
  return FChanged.wait_for(lock, std::chrono::milliseconds(TimeoutMS), [&] { return FClientCloses >= Count; });
}

void TStubServer::Run() {
  while (true) {
    pollfd p[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    int fd = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Serve(fd);
    close(fd);
  }
}

// Holds the connection for MS milliseconds, or without limit when MS is negative. Bytes that
// arrive meanwhile are dropped; an end of input or a receive error counts as a close. Serve calls
// this for Silence and Delay, so closes in other modes are not counted.
bool TStubServer::Idle(int Fd, int MS) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(MS);
  while (MS < 0 || std::chrono::steady_clock::now() < until) {
    int left = MS < 0 ? -1
                      : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             until - std::chrono::steady_clock::now())
                                             .count());
    pollfd p[2] = {{Fd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    if (poll(p, 2, left < 0 ? -1 : left) < 0) continue;
    if (p[1].revents) return false;
    if (p[0].revents) {
      char c[256];
      if (recv(Fd, c, sizeof c, 0) <= 0) {
        std::lock_guard guard(FLock);
        ++FClientCloses;
        FChanged.notify_all();
        return false;
      }
    }
  }
  return true;
}

bool TStubServer::SendAll(int Fd, const std::string& Data) {
  size_t done = 0;
  while (done < Data.size()) {
    // send may take only part of the data; without MSG_NOSIGNAL a client that has gone could end
    // the process by SIGPIPE.
    ssize_t n = send(Fd, Data.data() + done, Data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void TStubServer::Serve(int Fd) {
  // The request head, bounded; a client that sends nothing for 5 s is dropped.
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() >= cRequestLimit) {
      SendAll(Fd, Response("431 Request Header Fields Too Large", ""));
      return;
    }
    pollfd p[2] = {{Fd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    if (poll(p, 2, 5000) <= 0 || p[1].revents) return;
    char buf[1024];
    ssize_t n = recv(Fd, buf, std::min(sizeof buf, cRequestLimit - head.size()), 0);
    if (n <= 0) return;
    head.append(buf, static_cast<size_t>(n));
  }
  std::istringstream first(head.substr(0, head.find("\r\n")));
  std::string method, target;
  first >> method >> target;
  TMode mode;
  int delay;
  {
    std::lock_guard guard(FLock);
    if (FRequests.size() == cKeptRequests) FRequests.erase(FRequests.begin());
    FRequests.push_back(target);
    ++FRequestCount;
    FChanged.notify_all();
    // Copied under the same lock as the recording, so a SetMode made after WaitForRequests saw
    // this request no longer changes its answer.
    mode = FMode;
    delay = FDelayMS;
  }
  std::string path = target.substr(0, target.find('?'));
  std::string body;
  bool found = false;
  // Only a name directly in the folder is looked up: "/search" opens search.txt, while "/a/b"
  // counts as not found.
  if (path.size() > 1 && path.find('/', 1) == std::string::npos && path.find("..") == std::string::npos) {
    std::ifstream in(FDataDir + path + ".txt", std::ios::binary);
    if (in) {
      std::ostringstream s;
      s << in.rdbuf();
      body = s.str();
      found = true;
    }
  }
  switch (mode) {
    case TMode::Silence: Idle(Fd, -1); return;
    case TMode::Delay:
      if (!Idle(Fd, delay)) return;
      break;
    case TMode::Redirect:
      SendAll(Fd, Response("302 Found", "", "Location: " + BaseURL() + path + "-moved\r\n"));
      return;
    case TMode::EarlyClose:
      // Promises 1000 bytes more than the body and sends half of it: a file of 100 bytes is
      // announced as 1100 and cut after 50.
      SendAll(Fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() + 1000) + "\r\n\r\n" +
                      body.substr(0, body.size() / 2));
      return;
    case TMode::Oversized: {
      // No length given: the client finds out by counting. 2 MiB of well-formed lines.
      if (!SendAll(Fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
      std::string line = "Supplier Part Number=X|Description=" + std::string(64, 'x') + "\n";
      std::string chunk;
      while (chunk.size() < 65536) chunk += line;
      // A line is 100 bytes, so a chunk is 656 lines or 65600 bytes, and the 32nd chunk passes 2
      // MiB.
      for (size_t sent = 0; sent < 2u << 20; sent += chunk.size())
        if (!SendAll(Fd, chunk)) return;
      return;
    }
    case TMode::Answer: break;
  }
  SendAll(Fd, found ? Response("200 OK", body) : Response("404 Not Found", "no such answer\n"));
}

}  // namespace teststub
