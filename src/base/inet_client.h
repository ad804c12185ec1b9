// The blocking HTTP and HTTPS client: each call sends one request and waits for the whole response.
//
// Safety: certificates and host names are always verified unless VerifyCertificate is turned off for this one
// client; TLS 1.2 or newer; only http and https; redirects are followed up to 10 hops but never from https to
// http; the Authorization header, the client certificate and the Referer go only to the origin of the URL asked
// for (scheme, host without regard to case, and port, 80 or 443 when none is written), so a redirect to another
// port of the same host goes without them; a response body above MaxBodySize fails the call; header values
// holding CR or LF are refused. A client certificate comes only from ClientCertificateFile.
//
// Time: TimeOut bounds inactivity; TotalTimeOut bounds the whole call, redirects included; MinimumRate makes a
// transfer that once started carry at least that many bytes per second over every MinimumRateWindow. Each failure
// is reported as a time-out (12002).
//
// Proxies: like other desktop programs, the client follows the environment's proxy settings (http_proxy,
// https_proxy, all_proxy and no_proxy); loopback addresses never go through a proxy. UseProxy = false turns proxies
// off for one client.
//
// Threads: each client owns its own connection (kept alive and reused for the next request to the same host and
// scheme) and a lock that serialises its calls, so one client may be called from several threads at once; the calls
// then run one after the other. Clients on different threads run in parallel. The settings (TimeOut, User, ...)
// are only read by the calls: set them before sharing the client. No call changes a setting, and what a response
// tells (ResponseCode, ResponseContentType) is kept per calling thread, so one thread's call never shows in
// another thread's request or result.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

namespace net {
class THttpConnection;
struct THttpRequest;
struct THttpResponse;
}  // namespace net

HT_DECLARE_EXCEPTION(EHtInetException, Exception)

// A failure of the network layer (unreachable host, time-out, secure channel, malformed URL ...) with the error
// number the program has always reported for it: 12002 time-out, 12005 invalid URL, 12006 unrecognised scheme,
// 12007 name not resolved, 12029 cannot connect, 12030 connection error, 12152 invalid response, 12156 redirect
// failed, 12175 secure failure, 12004 anything else. The message is "System Error.  Code: <n>." CR LF <text>.
class EHtInetOSError : public EOSError {
 public:
  EHtInetOSError(Cardinal errorCode, std::string_view text);
  Cardinal ErrorCode() const noexcept { return FErrorCode; }

 private:
  Cardinal FErrorCode;
};

// The charset named in a Content-Type value, lower-cased and trimmed; empty when there is none.
String CharsetFromContentType(StringView ContentType);

// Limits of one call on top of the client's settings: what a document asks for on behalf of its content (a
// message) is held tighter than what the program itself fetches.
struct THtRequestLimits {
  UInt64 MaxBodySize = 0;              // a smaller body limit than the client's; 0 keeps the client's
  Integer TotalTimeOut = 0;            // a shorter deadline in ms for the whole call; 0 keeps the client's
  Boolean PublicAddressesOnly = false; // loopback, private and link-local addresses are refused (after resolution)
  Boolean RefuseUserInfo = false;      // a URL with "user@" or "user:password@" is refused before anything is sent
  const std::atomic<bool>* Cancel = nullptr;  // set by another thread: the call ends early and fails
  Boolean HeadersOnly = false;         // the call ends after the headers (status and content type; no body)
};

class THtInetClient : public TObject {
  HT_DECLARE_CLASS(THtInetClient, TObject)
 public:
  static constexpr UInt64 kDefaultMaxBodySize = UInt64(64) << 20;
  static constexpr Integer kMaxRedirects = 10;
  static constexpr size_t kMaxBytesURLLength = 4096;
  static constexpr Integer kDefaultTotalTimeOut = 120000;
  static constexpr Cardinal kDefaultMinimumRate = 1024;
  static constexpr Integer kDefaultMinimumRateWindow = 10000;

  THtInetClient();
  ~THtInetClient() override;

  // The body as text: UTF-8 when the response's charset is utf-8, else the system code page. Status 401 raises
  // EHtInetException "401: " followed by the text; other statuses return their body.
  String Get(const String& AURL);
  // The body as bytes, whatever the status; empty for a URL longer than 4096 characters (nothing is sent).
  // ResponseCode and ResponseContentType are left alone.
  std::vector<Byte> GetBytes(const String& AURL);
  // The same under the call's limits (a refused address or user information raises as a failed connection and a
  // bad URL do).
  String Get(const String& AURL, const THtRequestLimits& Limits);
  std::vector<Byte> GetBytes(const String& AURL, const THtRequestLimits& Limits);
  // Send query as the body with the Content-Type AContentType ("text/html; charset=utf-8" when empty), for this
  // call only.
  String Post(const String& AURL, std::string_view query, const String& AContentType = String());
  String Delete(const String& AURL, std::string_view query, const String& AContentType = String());

  // The HTTP status and the Content-Type of the calling thread's last text response from this client (Get, Post,
  // Delete); 0 and empty before its first.
  Cardinal ResponseCode() const;
  String ResponseContentType() const;

  Integer TimeOut = 0;  // send and receive inactivity limit in ms; 0 keeps the defaults
  String User;
  String Password;      // Basic authentication is sent only when this is not empty
  String Referer;
  String ContentType;   // sent with Get and GetBytes when not empty

  // Per-client settings.
  Boolean VerifyCertificate = true;  // turning it off accepts any certificate for this client only
  String TrustedCertificateFile;     // PEM certificates trusted in addition to the system's
  String ClientCertificateFile;      // PEM client certificate offered when a server asks for one
  String ClientKeyFile;              // its private key, when not in the certificate file
  UInt64 MaxBodySize = kDefaultMaxBodySize;
  Integer TotalTimeOut = kDefaultTotalTimeOut;             // the whole call in ms; 0 for no limit
  Cardinal MinimumRate = kDefaultMinimumRate;              // bytes per second once the transfer moves; 0 for none
  Integer MinimumRateWindow = kDefaultMinimumRateWindow;   // the span in ms over which the rate is measured
  Boolean UseProxy = true;                                 // follow the environment's proxy settings

 protected:
  String LastHost;
  String LastPath;
  String LastURL;

 private:
  struct TSendResult;
  struct TResponseInfo {
    Cardinal ResponseCode = 0;
    String ResponseContentType;
  };
  TSendResult SendRequest(const String& AURL, const char* Method, std::string_view Body, bool HasBody,
                          const String& RequestContentType, const THtRequestLimits* Limits = nullptr);
  String ReadResponseText(TSendResult& Result);
  String SendText(const String& AURL, const char* Method, std::string_view Body, const String& AContentType);
  TResponseInfo& CallerInfo();  // under FLock

  mutable std::recursive_mutex FLock;
  std::unique_ptr<net::THttpConnection> FConnection;
  std::unordered_map<std::thread::id, TResponseInfo> FResponses;  // by calling thread; under FLock
};

}  // namespace ht
