/*
 * Listens on a free loopback port and answers HTTP requests from one background thread, so a test
 * can act as the client in the same process. The constructor has the socket listening before it
 * starts the thread; Serve then accepts connections one at a time and hands each to Answer, which
 * reads the headers, counts the path and sends a fixed reply. The counts are shared with the
 * test's thread and guarded by the lock.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace ht::testing_app {

TLoopbackServer::TLoopbackServer() {
  FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname reads back which one, for use in Url.
  a.sin_port = 0;
  bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
  FPort = ntohs(a.sin_port);
  listen(FListen, 16);
  FThread = std::thread([this] { Serve(); });
}

TLoopbackServer::~TLoopbackServer() {
  FStop = true;
  FThread.join();
  // The thread has been joined, so the held sockets can be walked without a lock.
  for (int c : FHeld) close(c);
  close(FListen);
}

std::string TLoopbackServer::Url(const std::string& Path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + Path;
}

int TLoopbackServer::Requests(const std::string& Path) {
  std::lock_guard<std::mutex> g(FLock);
  // Indexing adds a zero entry for a path not seen yet, so the answer is 0 and the method cannot
  // be const.
  return FCounts[Path];
}

int TLoopbackServer::TotalRequests() {
  std::lock_guard<std::mutex> g(FLock);
  int n = 0;
  for (const auto& [path, count] : FCounts) n += count;
  return n;
}

void TLoopbackServer::Serve() {
  while (!FStop) {
    pollfd p{FListen, POLLIN, 0};
    // The wait is bounded so that the destructor's stop is seen.
    if (poll(&p, 1, 50) <= 0) continue;
    const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) Answer(client);
  }
}

void TLoopbackServer::Answer(int Client) {
  std::string request;
  char buffer[4096];
  // Headers may arrive in several pieces, so reading goes on until the blank line, or until the
  // client closes or an error occurs.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = recv(Client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  // For "GET /pic HTTP/1.1" start is 4 and the next space is at 8, which gives "/pic".
  const size_t start = request.find(' ') + 1;
  const std::string path = request.substr(start, request.find(' ', start) - start);
  {
    // Counted before any reply is sent, so a client that has its answer also finds its request in
    // the counts.
    std::lock_guard<std::mutex> g(FLock);
    ++FCounts[path];
  }
  std::string reply;
  if (path == "/silent") {
    FHeld.push_back(Client);
    return;
  }
  if (path == "/pic") {
    reply = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 6\r\nConnection: close\r\n\r\nGIF89a";
  } else if (path == "/huge-pic") {
    // A body far above any limit, announced but never sent: only a probe that stops after the headers answers.
    reply = "HTTP/1.1 200 OK\r\nContent-Type: IMAGE/PNG\r\nContent-Length: 900000000000\r\nConnection: close\r\n\r\n";
  } else if (path == "/redirect-file") {
    reply = "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  } else if (path == "/redirect-ftp") {
    reply = "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x.gif\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  } else if (path == "/redirect-pic") {
    reply = "HTTP/1.1 302 Found\r\nLocation: /pic\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  } else {
    reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 2\r\nConnection: close\r\n\r\nPK";
  }
  // Without this flag, writing to a client that has already gone could end the test process with
  // SIGPIPE.
  send(Client, reply.data(), reply.size(), MSG_NOSIGNAL);
  close(Client);
}

}  // namespace ht::testing_app
