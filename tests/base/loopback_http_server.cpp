/*
 * Serves HTTP/1.1 over plain sockets, so that client tests run against real connections. The
 * constructor binds and listens before it starts the accept thread, which gives each connection a
 * thread running Serve. Serve parses a request, records it, calls the handler, writes the reply
 * and loops for the next one. FLock guards the recorded requests and the open descriptors, and it
 * is also what makes stopping orderly: the destructor sets FStop, wakes blocked threads and joins
 * them.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace httptest {

namespace {

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// send may accept only part of the data, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL makes a closed peer a false result here rather than a SIGPIPE that could end the
// process.
bool SendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The zeroed storage leaves the port at 0, so the system picks a free one, which getsockname reads
// back into port. The caller owns the returned descriptor, which is bound but not yet listening.
int BindLoopback(int& port, const std::string& address = "127.0.0.1") {
  sockaddr_storage storage{};
  socklen_t size = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    size = sizeof *v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    size = sizeof *v6;
  } else {
    throw std::runtime_error("not an address: " + address);
  }
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size);
  port = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
  return fd;
}

}  // namespace

std::string Request::Header(const std::string& name, bool* found) const {
  const std::string want = Lower(name);
  for (const auto& [k, v] : Headers) {
    if (Lower(k) == want) {
      if (found) *found = true;
      return v;
    }
  }
  if (found) *found = false;
  return std::string();
}

int UnusedLoopbackPort() {
  int port = 0;
  ::close(BindLoopback(port));
  return port;
}

LoopbackServer::LoopbackServer(Handler handler, std::string address)
    : FHandler(std::move(handler)), FAddress(std::move(address)) {
  FListen = BindLoopback(FPort, FAddress);
  if (::listen(FListen, 16) != 0) throw std::runtime_error("listen failed");
  FAcceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // Setting FStop under the lock means a Stall about to wait cannot miss the wake-up. It also
    // means AcceptLoop has either listed its new connection already, so it is shut down here, or
    // sees FStop and closes it itself.
    std::lock_guard<std::mutex> guard(FLock);
    FStop = true;
    for (const int fd : FOpen) ::shutdown(fd, SHUT_RDWR);
  }
  FWake.notify_all();
  ::shutdown(FListen, SHUT_RDWR);
  // The accept thread goes first because it appends to FThreads; once it has ended, the list can
  // be walked without the lock. FLock must be free by now, since Serve takes it on its way out.
  FAcceptor.join();
  for (auto& t : FThreads) t.join();
  ::close(FListen);
}

std::string LoopbackServer::Url(const std::string& path) const {
  // An IPv6 address contains colons and needs brackets to keep them apart from the port.
  const bool v6 = FAddress.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + FAddress + "]" : FAddress) + ":" + std::to_string(FPort) + path;
}

std::vector<Request> LoopbackServer::Requests() {
  // The copy is made under the lock, as connection threads may still be adding requests.
  std::lock_guard<std::mutex> guard(FLock);
  return FRequests;
}

void LoopbackServer::AcceptLoop() {
  while (!FStop) {
    pollfd p{FListen, POLLIN, 0};
    // The 100 ms limit brings the loop back to its FStop test even when nobody connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(FLock);
    if (FStop) {
      ::close(fd);
      break;
    }
    const int id = ++FConnections;
    FOpen.push_back(fd);
    FThreads.emplace_back([this, fd, id] { Serve(fd, id); });
  }
}

// Returns true when the full time passed and false as soon as the server stops, so that callers
// can give up the connection. The wait releases FLock, so other connections carry on meanwhile.
bool LoopbackServer::Stall(int ms) {
  std::unique_lock<std::mutex> lock(FLock);
  return !FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FStop.load(); });
}

// The buffer outlives each request because one recv may bring the end of one request and the start
// of the next; only the bytes used are erased.
void LoopbackServer::Serve(int fd, int id) {
  std::string buffer;
  char chunk[4096];
  auto fill = [&]() {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  };
  for (;;) {
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) goto done;
    {
      Request req;
      req.Connection = id;
      const std::string head = buffer.substr(0, end);
      buffer.erase(0, end + 4);
      size_t lineEnd = head.find("\r\n");
      const std::string first = head.substr(0, lineEnd);
      const size_t sp1 = first.find(' ');
      const size_t sp2 = first.find(' ', sp1 + 1);
      req.Method = first.substr(0, sp1);
      // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters from
      // position 4.
      req.Target = first.substr(sp1 + 1, sp2 - sp1 - 1);
      // The head was cut before its blank line, so the last header has no line break after it;
      // npos then means take the rest and stop.
      while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        req.Headers.emplace_back(line.substr(0, colon), line.substr(v));
      }
      const size_t length = std::strtoul(req.Header("Content-Length").c_str(), nullptr, 10);
      while (buffer.size() < length)
        if (!fill()) goto done;
      req.Body = buffer.substr(0, length);
      buffer.erase(0, length);
      {
        // Recorded before the reply goes out, so a client that has its answer will find the
        // request in Requests(). The lock ends before the handler runs, so handlers of different
        // connections can run at the same time.
        std::lock_guard<std::mutex> guard(FLock);
        FRequests.push_back(req);
      }
      const Response resp = FHandler(req);
      if (resp.StallMs > 0 && !Stall(resp.StallMs)) goto done;
      std::string out = "HTTP/1.1 " + std::to_string(resp.Status) + " " + Reason(resp.Status) + "\r\n";
      for (const auto& [k, v] : resp.Headers) out += k + ": " + v + "\r\n";
      if (resp.Chunked) {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        // A body of 2500 bytes goes out as chunks of 1000, 1000 and 500, with the sizes in hex:
        // 3e8, 3e8 and 1f4. An empty body skips the loop and sends just the closing zero chunk.
        for (size_t at = 0; at < resp.Body.size(); at += 1000) {
          const std::string piece = resp.Body.substr(at, 1000);
          char size[32];
          std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
          out += size + piece + "\r\n";
        }
        out += "0\r\n\r\n";
      } else {
        const long announced = resp.AnnouncedLength >= 0 ? resp.AnnouncedLength : static_cast<long>(resp.Body.size());
        out += "Content-Length: " + std::to_string(announced) + "\r\n\r\n";
        if (resp.DripMs > 0) {
          if (!SendAll(fd, out)) goto done;
          // The pause comes before each byte, so three bytes at 50 ms take at least 150 ms.
          for (const char c : resp.Body)
            if (!Stall(resp.DripMs) || !SendAll(fd, std::string(1, c))) goto done;
          continue;
        }
        out += resp.Body;
      }
      // After an announced length that may not match the body, the client could not tell where the
      // next reply starts, so the connection ends.
      if (!SendAll(fd, out) || resp.AnnouncedLength >= 0) goto done;
    }
  }
done:
  {
    // The descriptor leaves FOpen before it is closed; otherwise the destructor could shut down an
    // unrelated one that had been given the same number.
    std::lock_guard<std::mutex> guard(FLock);
    FOpen.erase(std::remove(FOpen.begin(), FOpen.end(), fd), FOpen.end());
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace httptest
