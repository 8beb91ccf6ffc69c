#pragma once
// A small HTTP server for the supplier tests: on 127.0.0.1 at a port the system chooses, it answers a
// request for /NAME?... with the file NAME.txt of its folder (404 when there is none), one connection at a
// time. A mode makes it misbehave: answer late, never answer, close in the middle of the answer, answer
// more than 1 MiB, or redirect. Requests are read up to 8 KiB and recorded (the last 64), and the server
// notes each connection the client closed before it was answered.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace teststub {

enum class TMode { Answer, Delay, Silence, EarlyClose, Oversized, Redirect };

class TStubServer {
 public:
  // Listens at once; throws std::runtime_error when it cannot.
  explicit TStubServer(std::string DataDir);
  ~TStubServer();
  TStubServer(const TStubServer&) = delete;
  TStubServer& operator=(const TStubServer&) = delete;

  void SetMode(TMode Mode, int DelayMS = 0);
  uint16_t Port() const { return FPort; }
  std::string BaseURL() const;

  // The request targets ("/search?keywords=..."), oldest first.
  std::vector<std::string> Requests();
  // Waits up to TimeoutMS for the Count-th request; false when it did not come.
  bool WaitForRequests(size_t Count, int TimeoutMS);
  // Waits up to TimeoutMS until Count connections were closed by the client while the server held them.
  bool WaitForClientCloses(int Count, int TimeoutMS);

 private:
  void Run();
  void Serve(int Fd);
  bool Idle(int Fd, int MS);  // false when the client closed or the server stops
  bool SendAll(int Fd, const std::string& Data);

  std::string FDataDir;
  int FListen = -1;
  int FWake[2] = {-1, -1};
  uint16_t FPort = 0;
  std::mutex FLock;
  std::condition_variable FChanged;
  TMode FMode = TMode::Answer;
  int FDelayMS = 0;
  std::vector<std::string> FRequests;
  size_t FRequestCount = 0;
  int FClientCloses = 0;
  bool FStopping = false;
  std::thread FThread;
};

// The query's values by name, %XX and "+" decoded.
std::map<std::string, std::string> QueryValues(const std::string& Target);

}  // namespace teststub
