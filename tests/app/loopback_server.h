// A small HTTP server on 127.0.0.1 for the address probe's tests: each path has a canned answer, and the server
// counts the requests per path. "/silent" accepts and never answers (until the server stops).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ht::testing_app {

class TLoopbackServer {
 public:
  TLoopbackServer();
  ~TLoopbackServer();
  int Port() const { return FPort; }
  std::string Url(const std::string& Path) const;
  int Requests(const std::string& Path);
  int TotalRequests();

 private:
  void Serve();
  void Answer(int Client);
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::map<std::string, int> FCounts;
  std::vector<int> FHeld;  // silent connections, closed at the end
  std::thread FThread;
};

}  // namespace ht::testing_app
