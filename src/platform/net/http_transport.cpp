#include "platform/net/http_transport.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace ht::net {

namespace {

struct TTransferState {
  const THttpRequest* Request = nullptr;
  THttpResponse* Response = nullptr;
  bool TooLarge = false;
  bool OutOfMemory = false;
  bool IdleTimedOut = false;
  bool TooSlow = false;
  bool StoppedAfterHeaders = false;
  CURL* Handle = nullptr;
  bool AddressRefused = false;
  curl_off_t LastMoved = -1;
  std::chrono::steady_clock::time_point LastMoveTime;
  bool RateStarted = false;  // the rate is measured from the first byte on, in windows
  curl_off_t RateWindowBytes = 0;
  std::chrono::steady_clock::time_point RateWindowStart;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* st = static_cast<TTransferState*>(user);
  const size_t n = size * count;
  if (st->Response->Body.size() + n > st->Request->MaxBodySize) {
    st->TooLarge = true;
    return 0;  // makes the library stop the transfer
  }
  // No exception may unwind through the library's C frames: a failed allocation stops the transfer instead.
  try {
    st->Response->Body.append(data, n);
  } catch (...) {
    st->OutOfMemory = true;
    return 0;
  }
  return n;
}

// The end of a final response's headers (the blank line after them) stops a headers-only transfer: what the body
// would be is never read, however long it is announced to be.
size_t EndOfHeaders(char* data, size_t size, size_t count, void* user) {
  auto* st = static_cast<TTransferState*>(user);
  const size_t n = size * count;
  if (n > 2 || (n == 2 && (data[0] != '\r' || data[1] != '\n')) || (n == 1 && data[0] != '\n')) return n;
  long status = 0;
  curl_easy_getinfo(st->Handle, CURLINFO_RESPONSE_CODE, &status);
  // An interim response is followed by the final one; a redirect is read whole (its body is bounded as any body
  // is), so that the library reports its target.
  if ((status >= 100 && status < 200) || (status >= 300 && status < 400)) return n;
  st->StoppedAfterHeaders = true;
  return 0;
}

// Three limits: inactivity (no byte moving for IdleTimeoutMs), the whole transfer (the library's own time-out) and
// a minimum rate once bytes move, so that a server dripping a byte now and then cannot hold a call for as long as
// the body limit allows.
int Progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  (void)dltotal;
  (void)ultotal;
  auto* st = static_cast<TTransferState*>(user);
  const THttpRequest& request = *st->Request;
  if (request.Cancel && request.Cancel->load(std::memory_order_acquire)) return 1;
  const auto now = std::chrono::steady_clock::now();
  const curl_off_t moved = dlnow + ulnow;
  if (request.MinBytesPerSecond > 0 && moved > 0) {
    if (!st->RateStarted) {
      st->RateStarted = true;
      st->RateWindowStart = now;
      st->RateWindowBytes = moved;
    } else if (now - st->RateWindowStart >= std::chrono::milliseconds(request.RateWindowMs)) {
      const double seconds = std::chrono::duration<double>(now - st->RateWindowStart).count();
      if (static_cast<double>(moved - st->RateWindowBytes) < static_cast<double>(request.MinBytesPerSecond) * seconds) {
        st->TooSlow = true;
        return 1;
      }
      st->RateWindowStart = now;
      st->RateWindowBytes = moved;
    }
  }
  if (moved != st->LastMoved) {
    st->LastMoved = moved;
    st->LastMoveTime = now;
    return 0;
  }
  const long limit = request.IdleTimeoutMs;
  if (limit > 0 && now - st->LastMoveTime > std::chrono::milliseconds(limit)) {
    st->IdleTimedOut = true;
    return 1;
  }
  return 0;
}

// Opens the socket of a connection only to an address the request may reach.
curl_socket_t OpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* st = static_cast<TTransferState*>(user);
  (void)purpose;
  if (st->Request->PublicAddressesOnly) {
    bool allowed = false;
    if (address->family == AF_INET && address->addrlen >= sizeof(sockaddr_in)) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&address->addr);
      allowed = IsPublicAddress(reinterpret_cast<const uint8_t*>(&a->sin_addr), 4);
    } else if (address->family == AF_INET6 && address->addrlen >= sizeof(sockaddr_in6)) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&address->addr);
      allowed = IsPublicAddress(reinterpret_cast<const uint8_t*>(&a->sin6_addr), 16);
    }
    if (!allowed) {
      st->AddressRefused = true;
      return CURL_SOCKET_BAD;
    }
  }
  return ::socket(address->family, address->socktype, address->protocol);
}

// Loopback addresses (localhost, all of 127/8, ::1) never go through a proxy; a user's own exclusions stay in force.
std::string NoProxyList() {
  std::string list = "localhost,127.0.0.0/8,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* v = std::getenv(name); v && *v) {
      if (std::string_view(v) == "*") return "*";
      list += ',';
      list += v;
      break;
    }
  }
  return list;
}

bool Mentions(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

THttpTransportError Classify(CURLcode rc, const TTransferState& st, const std::string& text, bool hasClientCert) {
  if (st.AddressRefused && rc != CURLE_OK) return teRefusedAddress;
  switch (rc) {
    case CURLE_OK:
      return teNone;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return teUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return teResolve;
    case CURLE_COULDNT_CONNECT:
      return teConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return teTimeout;
    case CURLE_PEER_FAILED_VERIFICATION:
      return teCertificate;
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      if (st.OutOfMemory) return teOutOfMemory;
      return st.TooLarge || rc == CURLE_FILESIZE_EXCEEDED ? teBodyTooLarge : teOther;
    case CURLE_ABORTED_BY_CALLBACK:
      return st.IdleTimedOut || st.TooSlow ? teTimeout : teOther;
    case CURLE_PARTIAL_FILE:
      return tePartial;
    case CURLE_SEND_ERROR:
      return teSend;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      if (!hasClientCert && (Mentions(text, "certificate required") || Mentions(text, "peer did not return a certificate")))
        return teClientCertificateRequired;
      return rc == CURLE_SSL_CONNECT_ERROR ? teTls : teReceive;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return teTls;
    default:
      return teOther;
  }
}

bool IsPublicIPv4(const uint8_t* a) {
  const uint8_t b0 = a[0], b1 = a[1];
  if (b0 == 0 || b0 == 10 || b0 == 127) return false;                 // this network, private, loopback
  if (b0 == 100 && (b1 & 0xC0) == 64) return false;                   // shared address space 100.64/10
  if (b0 == 169 && b1 == 254) return false;                           // link-local
  if (b0 == 172 && (b1 & 0xF0) == 16) return false;                   // private 172.16/12
  if (b0 == 192 && b1 == 168) return false;                           // private
  if (b0 == 192 && b1 == 0 && a[2] == 0) return false;                // protocol assignments
  if (b0 == 198 && (b1 & 0xFE) == 18) return false;                   // benchmarking 198.18/15
  if (b0 >= 224) return false;                                        // multicast, reserved, broadcast
  return true;
}

}  // namespace

bool IsPublicAddress(const uint8_t* Bytes, size_t Size) {
  if (Size == 4) return IsPublicIPv4(Bytes);
  if (Size != 16) return false;
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  static constexpr uint8_t kNat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  // An IPv4 address carried in IPv6 (mapped, NAT64, or the old compatible form) is judged as IPv4.
  if (std::equal(kMapped, kMapped + 12, Bytes) || std::equal(kNat64, kNat64 + 12, Bytes)) return IsPublicIPv4(Bytes + 12);
  bool zeroPrefix = true;
  for (int i = 0; i < 12; ++i) zeroPrefix = zeroPrefix && Bytes[i] == 0;
  if (zeroPrefix) return false;                                       // ::, ::1 and the compatible form
  if ((Bytes[0] & 0xFE) == 0xFC) return false;                        // unique local fc00::/7
  if (Bytes[0] == 0xFE && (Bytes[1] & 0xC0) == 0x80) return false;    // link-local fe80::/10
  if (Bytes[0] == 0xFE && (Bytes[1] & 0xC0) == 0xC0) return false;    // old site-local fec0::/10
  if (Bytes[0] == 0xFF) return false;                                 // multicast
  return true;
}

void HttpGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

THttpConnection::THttpConnection() {
  HttpGlobalInit();
  FHandle = curl_easy_init();
}

THttpConnection::~THttpConnection() { Close(); }

void THttpConnection::Close() {
  if (FHandle) curl_easy_cleanup(static_cast<CURL*>(FHandle));
  FHandle = nullptr;
  FUnrestrictedOpen = false;
}

THttpResponse THttpConnection::Perform(const THttpRequest& request) {
  THttpResponse response;
  if (request.PublicAddressesOnly && FUnrestrictedOpen) Close();
  if (!request.PublicAddressesOnly) FUnrestrictedOpen = true;
  if (!FHandle) FHandle = curl_easy_init();
  CURL* h = static_cast<CURL*>(FHandle);
  if (!h) {
    response.Error = teOther;
    response.ErrorText = "the HTTP library could not be initialised";
    return response;
  }
  // A reset keeps the open connections and caches but forgets the previous request's options.
  curl_easy_reset(h);

  TTransferState st;
  st.Request = &request;
  st.Response = &response;
  st.LastMoveTime = std::chrono::steady_clock::now();
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(h, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &st);
  if (request.UseProxy)
    curl_easy_setopt(h, CURLOPT_NOPROXY, NoProxyList().c_str());
  else
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // an empty proxy turns the environment's settings off

  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, request.VerifyPeer ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, request.VerifyPeer ? 2L : 0L);
  if (!request.CaFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.CaFile.c_str());
  if (!request.ClientCertFile.empty()) {
    curl_easy_setopt(h, CURLOPT_SSLCERT, request.ClientCertFile.c_str());
    curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "PEM");
    if (!request.ClientKeyFile.empty()) curl_easy_setopt(h, CURLOPT_SSLKEY, request.ClientKeyFile.c_str());
  }

  if (request.ConnectTimeoutMs > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.ConnectTimeoutMs);
  if (request.TotalTimeoutMs > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.TotalTimeoutMs);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &st);

  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &st);
  if (request.MaxBodySize < static_cast<uint64_t>(INT64_MAX))
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.HeadersOnly ? 0 : request.MaxBodySize));
  st.Handle = h;
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, request.HeadersOnly ? &EndOfHeaders : nullptr);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, request.HeadersOnly ? &st : nullptr);

  if (request.Method == "GET" && !request.SendBody) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.SendBody ? request.Body.size() : 0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.SendBody ? request.Body.data() : "");
    if (request.Method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }

  curl_slist* headers = nullptr;
  for (const auto& line : request.Headers) headers = curl_slist_append(headers, line.c_str());
  // The client sends only the headers it is given: no library defaults for Accept or Expect.
  headers = curl_slist_append(headers, "Accept:");
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

  const CURLcode rc = curl_easy_perform(h);
  curl_slist_free_all(headers);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response.Status = status;
  long connects = 0;
  curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects);
  response.NewConnections = connects;
  // A transfer stopped after the headers on purpose is a success without a body.
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && st.StoppedAfterHeaders)) {
    const char* ct = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) {
      response.HasContentType = true;
      response.ContentType = ct;
    }
    const char* target = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) response.RedirectUrl = target;
  } else {
    response.ErrorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
    if (st.TooSlow)
      response.ErrorText = "the transfer was slower than " + std::to_string(request.MinBytesPerSecond) + " bytes per second";
    response.Error = Classify(rc, st, response.ErrorText, !request.ClientCertFile.empty());
  }
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  return response;
}

}  // namespace ht::net
