// A small HTTP/1.1 server on 127.0.0.1 (or another loopback address) with an ephemeral port, for client tests. Each connection runs on its own
// thread and serves requests one after the other (keep-alive) through the handler; every request is recorded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httptest {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string Method;
  std::string Target;
  HeaderList Headers;  // in the order received
  std::string Body;
  int Connection = 0;  // 1 for the first accepted connection, 2 for the next ...
  // The value of the first header named name (any case), or "" with found false.
  std::string Header(const std::string& name, bool* found = nullptr) const;
};

struct Response {
  int Status = 200;
  HeaderList Headers;
  std::string Body;
  bool Chunked = false;         // send the body in chunks without Content-Length
  long AnnouncedLength = -1;    // a Content-Length other than the body's (then the connection closes)
  int StallMs = 0;              // wait this long before answering (ended early when the server stops)
  int DripMs = 0;               // send the body one byte at a time, this long apart
};

class LoopbackServer {
 public:
  using Handler = std::function<Response(const Request&)>;
  // Address: an IPv4 or IPv6 loopback address to listen on ("127.0.0.2", "::1"); throws std::runtime_error when the
  // system has no such address.
  explicit LoopbackServer(Handler handler, std::string address = "127.0.0.1");
  ~LoopbackServer();

  int Port() const { return FPort; }
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path ("[::1]" for IPv6)
  std::vector<Request> Requests();
  int Connections() const { return FConnections.load(); }

 private:
  void AcceptLoop();
  void Serve(int fd, int id);
  bool Stall(int ms);

  Handler FHandler;
  std::string FAddress;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  std::mutex FLock;
  std::condition_variable FWake;
  std::vector<Request> FRequests;
  std::vector<int> FOpen;
  std::vector<std::thread> FThreads;
  std::thread FAcceptor;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
int UnusedLoopbackPort();

}  // namespace httptest
