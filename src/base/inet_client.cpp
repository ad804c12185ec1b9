/*
 * Sends blocking HTTP and HTTPS requests over one kept connection and turns transport failures
 * into exceptions. The request methods hold FLock for the whole exchange, so calls on one client
 * run one after another. Each goes through SendRequest, which splits the URL, prepares the
 * connection and headers, and follows redirects itself, one Perform per hop. Text calls then pass
 * the response to ReadResponseText, which decodes the body and records status and content type
 * under the calling thread's id; the byte calls copy the body and record nothing.
 */
#include "base/inet_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <string>

#include "base/base64.h"
#include "platform/net/http_transport.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtInetClient)

namespace {

constexpr Cardinal kErrInternal = 12004;
constexpr Cardinal kErrTimeout = 12002;
constexpr Cardinal kErrInvalidUrl = 12005;
constexpr Cardinal kErrUnrecognizedScheme = 12006;
constexpr Cardinal kErrNameNotResolved = 12007;
constexpr Cardinal kErrCannotConnect = 12029;
constexpr Cardinal kErrConnectionError = 12030;
constexpr Cardinal kErrInvalidServerResponse = 12152;
constexpr Cardinal kErrRedirectFailed = 12156;
constexpr Cardinal kErrSecureFailure = 12175;

std::string OSErrorMessage(Cardinal code, std::string_view text) {
  // For code 12002 the message starts with "System Error.  Code: 12002." and the text follows on a
  // second line.
  return "System Error.  Code: " + std::to_string(code) + ".\r\n" + std::string(text);
}

// After CrackUrl returns, Host and Path are not empty, Port is a number up to 65535 without
// leading zeros, and Scheme is "http" or "https". Host keeps the case it was written in, so
// comparisons have to fold it first.
struct TUrlParts {
  bool Https = false;
  std::string Scheme;  // lower case
  std::string Host;
  std::string Port;    // the effective port in decimal: the one written, else 80 or 443
  std::string Path;    // everything after host and port, query and fragment included; "/" when empty
  std::string Encoded; // the URL as sent: non-ASCII characters and blanks percent-encoded
  bool HasUserInfo = false;  // the authority holds "user@" or "user:password@"
};

// Splits an absolute http or https URL; anything else raises the network error for a bad URL or scheme.
TUrlParts CrackUrl(const String& url) {
  TUrlParts parts;
  const UTF8String utf8 = Utf16ToUtf8(url);
  // The whole URL is encoded before it is split, so the parts cut from it below are already plain
  // ASCII. A "%" passes unchanged, which keeps escapes that the caller wrote from being encoded
  // twice.
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    // Refusing control characters keeps a line break in the URL from reaching the request line.
    if (u < 0x20 || u == 0x7F) throw EHtInetOSError(kErrInvalidUrl, "The URL is invalid");
    if (u >= 0x80 || u == ' ') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // Each UTF-8 byte becomes one escape: a blank gives "%20", and "é" (bytes C3 A9) gives
      // "%C3%A9".
      parts.Encoded += '%';
      parts.Encoded += kHex[u >> 4];
      parts.Encoded += kHex[u & 15];
    } else {
      parts.Encoded += c;
    }
  }
  const size_t colon = parts.Encoded.find("://");
  if (colon == std::string::npos || colon == 0) throw EHtInetOSError(kErrInvalidUrl, "The URL is invalid");
  for (size_t i = 0; i < colon; ++i) parts.Scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(parts.Encoded[i])));
  if (parts.Scheme != "http" && parts.Scheme != "https")
    throw EHtInetOSError(kErrUnrecognizedScheme, "The URL does not use a recognized protocol");
  parts.Https = parts.Scheme == "https";
  const size_t authStart = colon + 3;
  // The authority ends at the first "/", "?" or "#", so a query may follow the host directly; Path
  // then starts with "?".
  size_t authEnd = parts.Encoded.find_first_of("/?#", authStart);
  if (authEnd == std::string::npos) authEnd = parts.Encoded.size();
  std::string authority = parts.Encoded.substr(authStart, authEnd - authStart);
  // The last "@" counts, so "a@b@host" leaves "host". An "@" in the path or query plays no part,
  // as the authority has been cut out before.
  if (const size_t at = authority.rfind('@'); at != std::string::npos) {
    parts.HasUserInfo = true;
    authority.erase(0, at + 1);
  }
  size_t hostEnd;
  // A bracketed IPv6 address has colons of its own, so the port is looked for only after the "]":
  // "[::1]:8080" gives the host "[::1]" and port 8080.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    hostEnd = close == std::string::npos ? authority.size() : close + 1;
  } else {
    // Without a colon find returns npos, which min turns into the full length.
    hostEnd = std::min(authority.find(':'), authority.size());
  }
  parts.Host = authority.substr(0, hostEnd);
  if (parts.Host.empty() || parts.Host == "[]") throw EHtInetOSError(kErrInvalidUrl, "The URL is invalid");
  // The port as a number, so that ":080" and ":80" and none at all name the same origin.
  unsigned port = parts.Https ? 443 : 80;
  // A colon with nothing after it keeps the default port of the scheme.
  if (hostEnd < authority.size() && authority[hostEnd] == ':' && hostEnd + 1 < authority.size()) {
    const std::string_view digits = std::string_view(authority).substr(hostEnd + 1);
    // The digits must be used up to the end: "80a" stops early and is refused, "70000" is above
    // the range, and a number too big for unsigned comes back as an error in ec.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size() || port > 65535)
      throw EHtInetOSError(kErrInvalidUrl, "The URL is invalid");
  }
  parts.Port = std::to_string(port);
  parts.Path = parts.Encoded.substr(authEnd);
  if (parts.Path.empty()) parts.Path = "/";
  return parts;
}

String LowerAscii(std::string_view s) {
  String out;
  // The cast matters because tolower is undefined for negative values, which a plain char can
  // hold.
  for (const char c : s) out += static_cast<Char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Header values go on one line: CR, LF (or NUL) would let a value start a header of its own.
std::string HeaderValue(const String& value, const char* name) {
  for (const Char c : value)
    if (c == u'\r' || c == u'\n' || c == 0)
      throw EHtInetException(std::string("Invalid character in the ") + name + " header value");
  return Utf16ToUtf8(value);
}

bool IsRedirect(long status) {
  // Other 3xx statuses, 304 for one, are not followed and reach the caller as ordinary responses.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, lower-cased host and effective port: what must stay the same for credentials to go along.
std::string OriginOf(const TUrlParts& p) {
  // CrackUrl has already lower-cased the scheme and reduced the port to its number, so only the
  // host is left to fold.
  std::string host = p.Host;
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return p.Scheme + "://" + host + ":" + p.Port;
}

[[noreturn]] void RaiseTransportError(const net::THttpResponse& r, const std::string& maxBody) {
  // Each branch throws, the default included, which [[noreturn]] requires. Some errors share a
  // code, such as a failed connection and a refused address, or a TLS and a certificate error, so
  // only the text tells them apart. A missing client certificate and an oversized body raise a
  // plain EHtInetException, without a code.
  switch (r.Error) {
    case net::teUrl:
      throw EHtInetOSError(kErrInvalidUrl, "The URL is invalid (" + r.ErrorText + ")");
    case net::teResolve:
      throw EHtInetOSError(kErrNameNotResolved, "The server name or address could not be resolved (" + r.ErrorText + ")");
    case net::teConnect:
      throw EHtInetOSError(kErrCannotConnect, "A connection with the server could not be established (" + r.ErrorText + ")");
    case net::teTimeout:
      throw EHtInetOSError(kErrTimeout, "The operation timed out (" + r.ErrorText + ")");
    case net::teTls:
      throw EHtInetOSError(kErrSecureFailure, "A security error occurred (" + r.ErrorText + ")");
    case net::teCertificate:
      throw EHtInetOSError(kErrSecureFailure, "The server certificate could not be verified (" + r.ErrorText + ")");
    case net::teClientCertificateRequired:
      throw EHtInetException(std::string_view("No SSL certificates found"));
    case net::teSend:
    case net::tePartial:
      throw EHtInetOSError(kErrConnectionError,
                           "The connection with the server was terminated abnormally (" + r.ErrorText + ")");
    case net::teReceive:
      throw EHtInetOSError(kErrInvalidServerResponse,
                           "The server returned an invalid or unrecognized response (" + r.ErrorText + ")");
    case net::teBodyTooLarge:
      throw EHtInetException("The response body exceeds the limit of " + maxBody + " bytes");
    case net::teOutOfMemory:
      throw EOutOfMemory(std::string_view("Out of memory while reading the response body"));
    case net::teRefusedAddress:
      throw EHtInetOSError(kErrCannotConnect,
                           "A connection with the server was refused: its address is not a public address");
    default:
      throw EHtInetOSError(kErrInternal, "An internal error occurred (" + r.ErrorText + ")");
  }
}

}  // namespace

EHtInetOSError::EHtInetOSError(Cardinal errorCode, std::string_view text)
    : EOSError(std::string_view(OSErrorMessage(errorCode, text))), FErrorCode(errorCode) {}

String CharsetFromContentType(StringView ContentType) {
  const String lower = LowerCase(ContentType);
  // "text/html; Charset=UTF-8; x=1" gives "utf-8": the text is lower-cased first, 8 characters are
  // skipped for "charset=", and the rest is cut at the semicolon. Without a charset the result is
  // empty.
  const size_t at = lower.find(u"charset=");
  if (at == String::npos) return String();
  String rest = lower.substr(at + 8);
  if (const size_t semi = rest.find(u';'); semi != String::npos) rest.resize(semi);
  return Trim(rest);
}

struct THtInetClient::TSendResult {
  net::THttpResponse Response;
};

// Global set-up comes first, as SendRequest creates the connection only when a request needs it.
THtInetClient::THtInetClient() { net::HttpGlobalInit(); }

THtInetClient::~THtInetClient() = default;

THtInetClient::TSendResult THtInetClient::SendRequest(const String& AURL, const char* Method, std::string_view Body,
                                                      bool HasBody, const String& RequestContentType,
                                                      const THtRequestLimits* Limits) {
  // Splitting the URL first means that a bad one raises before the kept connection or the Last
  // fields are touched.
  const TUrlParts parts = CrackUrl(AURL);
  if (Limits && Limits->RefuseUserInfo && parts.HasUserInfo)
    throw EHtInetOSError(kErrInvalidUrl, "The URL is invalid (user information in a URL is refused)");

  // The connection follows host and scheme: a change of either closes it and the next request connects anew.
  if (AURL != LastURL) {
    const String host = LowerAscii(parts.Host);
    // The first five characters are enough to tell "http:" from "https". The connection object is
    // created once and afterwards only closed, so it is reused for the new host.
    if (!FConnection || host != LastHost || Copy(AURL, 1, 5) != Copy(LastURL, 1, 5)) {
      if (FConnection) FConnection->Close();
      else FConnection = std::make_unique<net::THttpConnection>();
      LastHost = host;
      LastPath.clear();
    }
    const String path = Utf8ToUtf16(parts.Path);
    if (path != LastPath) LastPath = path;
    // Stored last: if creating the connection throws, the old value stays and the next call with
    // this URL comes through here again.
    LastURL = AURL;
  }

  net::THttpRequest request;
  request.Method = Method;
  request.Url = parts.Encoded;
  request.Body = Body;
  request.SendBody = HasBody;
  // A TimeOut of 0 or less leaves the request's own default timeouts in place.
  if (TimeOut > 0) {
    request.ConnectTimeoutMs = 10000;  // name resolution and connection, 5 s each
    request.IdleTimeoutMs = TimeOut;
  }
  request.VerifyPeer = VerifyCertificate;
  request.CaFile = Utf16ToUtf8(TrustedCertificateFile);
  request.ClientCertFile = Utf16ToUtf8(ClientCertificateFile);
  request.ClientKeyFile = Utf16ToUtf8(ClientKeyFile);
  // A call can tighten the client's body limit but not widen it: with 10 MB on the client, a call
  // asking for 20 MB still gets 10 and one asking for 2 MB gets 2. A limit of 0 in Limits means
  // that the call sets none.
  const UInt64 maxBodySize =
      Limits && Limits->MaxBodySize > 0 && Limits->MaxBodySize < MaxBodySize ? Limits->MaxBodySize : MaxBodySize;
  request.MaxBodySize = maxBodySize;
  request.PublicAddressesOnly = Limits && Limits->PublicAddressesOnly;
  request.Cancel = Limits ? Limits->Cancel : nullptr;
  request.HeadersOnly = Limits && Limits->HeadersOnly;
  request.MinBytesPerSecond = MinimumRate;
  if (MinimumRateWindow > 0) request.RateWindowMs = MinimumRateWindow;
  request.UseProxy = UseProxy;

  // Fixed order of the request headers. Authorization and Referer belong to the origin they were given for.
  std::string authorization;
  // The password decides: a User without a Password sends no Authorization header.
  if (!Password.empty())
    authorization = "Authorization: Basic " + Utf16ToUtf8(FastBase64Encode(Utf16ToUtf8(User + u":" + Password)));
  const std::string referer = Referer.empty() ? std::string() : "Referer: " + HeaderValue(Referer, "Referer");
  const std::string contentType =
      RequestContentType.empty() ? std::string() : "Content-Type: " + HeaderValue(RequestContentType, "Content-Type");
  // The lambda reads request.Body when it is called, not when it is defined, so calling it again
  // after a redirect has dropped the body also drops Content-Length.
  auto buildHeaders = [&](bool sameOrigin, bool withBody) {
    std::vector<std::string> headers;
    if (sameOrigin && !authorization.empty()) headers.push_back(authorization);
    if (sameOrigin && !referer.empty()) headers.push_back(referer);
    if (!contentType.empty()) headers.push_back(contentType);
    if (withBody && !request.Body.empty()) headers.push_back("Content-Length: " + std::to_string(request.Body.size()));
    headers.push_back("User-Agent: Mozilla/5.0");
    headers.push_back("Connection: keep-alive");
    return headers;
  };
  request.Headers = buildHeaders(true, HasBody);

  // One deadline for the whole call, redirects included.
  using TClock = std::chrono::steady_clock;
  // The smaller positive limit wins: 3000 on the client and 5000 in Limits give 3000, while 0 on
  // the client and 5000 in Limits give 5000. If neither is positive, the call has no deadline.
  Integer totalTimeOut = TotalTimeOut;
  if (Limits && Limits->TotalTimeOut > 0 && (totalTimeOut <= 0 || Limits->TotalTimeOut < totalTimeOut))
    totalTimeOut = Limits->TotalTimeOut;
  const bool limited = totalTimeOut > 0;
  // A steady clock is used so that a change of the system time can neither cut the call short nor
  // extend it.
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(limited ? totalTimeOut : 0);

  // Taken from the URL of the call, so later hops are compared with the first origin and not with
  // the hop before them.
  const std::string origin = OriginOf(parts);
  bool https = parts.Https;
  bool sameOrigin = true;
  std::string maxBody = std::to_string(maxBodySize);
  for (Integer hops = 0;; ++hops) {
    if (limited) {
      // Each hop gets only what is left: with a limit of 5000 ms and 1800 ms spent, the next
      // request may take 3200 ms. A remainder of 0 or less raises here and is never passed on as a
      // timeout.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
      if (left <= 0)
        throw EHtInetOSError(kErrTimeout, "The operation timed out (the call took longer than " +
                                              std::to_string(totalTimeOut) + " ms)");
      request.TotalTimeoutMs = static_cast<long>(left);
    }
    TSendResult result{FConnection->Perform(request)};
    const net::THttpResponse& r = result.Response;
    if (r.Error != net::teNone) RaiseTransportError(r, maxBody);
    // A redirect status without a target is returned like a normal response. So are error statuses
    // such as 404: having an answer from the server counts as success at this level.
    if (!IsRedirect(r.Status) || r.RedirectUrl.empty()) return result;

    // hops is the number of redirects already followed, so the response that would exceed the
    // limit raises before its target is requested.
    if (hops >= kMaxRedirects)
      throw EHtInetOSError(kErrRedirectFailed, "The redirection failed: more than 10 redirects");
    TUrlParts target;
    // A bad target is reported as a failed redirect, so the caller can tell it from a bad URL of
    // its own.
    try {
      target = CrackUrl(Utf8ToUtf16(r.RedirectUrl));
    } catch (const Exception&) {
      throw EHtInetOSError(kErrRedirectFailed, "The redirection failed: the target is not an http or https URL");
    }
    if (https && !target.Https)
      throw EHtInetOSError(kErrRedirectFailed, "The redirection failed: a redirect from https to http is refused");
    if (Limits && Limits->RefuseUserInfo && target.HasUserInfo)
      throw EHtInetOSError(kErrRedirectFailed, "The redirection failed: user information in a URL is refused");
    // Updated on each hop, so a chain that went from http up to https cannot drop back to http
    // later.
    https = target.Https;
    request.Url = target.Encoded;
    // A redirected form post is fetched, as browsers do; 307 and 308 keep method and body.
    if (r.Status == 303 || ((r.Status == 301 || r.Status == 302) && request.Method == "POST")) {
      // Status 303 turns any method into GET, so a DELETE changes too; with 301 or 302 only a POST
      // does, and a DELETE is repeated with its body.
      request.Method = "GET";
      request.SendBody = false;
      request.Body = std::string_view();
    }
    // Credentials, the client certificate and the Referer stay with the origin they were given for (scheme, host
    // and port: another service on the same host is another origin), also if a later hop comes back.
    sameOrigin = sameOrigin && OriginOf(target) == origin;
    // Only this call's request loses the certificate; the next SendRequest fills both names again
    // from the client's fields. Authorization and Referer are left out by buildHeaders when
    // sameOrigin is false.
    if (!sameOrigin) {
      request.ClientCertFile.clear();
      request.ClientKeyFile.clear();
    }
    request.Headers = buildHeaders(sameOrigin, request.SendBody);
  }
}

THtInetClient::TResponseInfo& THtInetClient::CallerInfo() {
  // One small entry per calling thread; a client that has served many short-lived threads starts afresh rather
  // than growing without end (a thread whose entry went reads 0 and empty, as before its first call).
  constexpr size_t kMaxRemembered = 64;
  const std::thread::id self = std::this_thread::get_id();
  // Expects FLock to be held, as its callers do. A thread that already has an entry never triggers
  // the clearing; with 64 entries stored, the first call from a new thread empties the map and
  // leaves just its own.
  if (FResponses.size() >= kMaxRemembered && !FResponses.contains(self)) FResponses.clear();
  return FResponses[self];
}

Cardinal THtInetClient::ResponseCode() const {
  // Waits while another thread's request is running, since that request holds the same lock until
  // it ends.
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Looked up with find rather than through CallerInfo, so that asking neither adds an entry nor
  // clears those of other threads.
  const auto it = FResponses.find(std::this_thread::get_id());
  return it == FResponses.end() ? 0 : it->second.ResponseCode;
}

String THtInetClient::ResponseContentType() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const auto it = FResponses.find(std::this_thread::get_id());
  return it == FResponses.end() ? String() : it->second.ResponseContentType;
}

String THtInetClient::ReadResponseText(TSendResult& Result) {
  const net::THttpResponse& r = Result.Response;
  TResponseInfo& info = CallerInfo();
  String charset;
  if (r.HasContentType) {
    info.ResponseContentType = Utf8ToUtf16(r.ContentType);
    charset = CharsetFromContentType(info.ResponseContentType);
  }
  // Only the exact charset "utf-8" selects UTF-8; another name, or no Content-Type at all, means
  // the system code page.
  String text = charset == u"utf-8" ? Utf8ToUtf16(r.Body) : SystemCodePageToString(r.Body);
  // Stored before the check for 401, so the caller can still read ResponseCode after catching the
  // exception. Other error statuses do not raise: their body is returned as text and the caller
  // has to look at the code.
  info.ResponseCode = static_cast<Cardinal>(r.Status);
  if (info.ResponseCode == 401) throw EHtInetException(u"401: " + text);
  return text;
}

String THtInetClient::Get(const String& AURL) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Cleared before sending, so that a failed request does not leave the content type of an earlier
  // call behind.
  CallerInfo().ResponseContentType.clear();
  TSendResult result = SendRequest(AURL, "GET", std::string_view(), false, ContentType);
  return ReadResponseText(result);
}

std::vector<Byte> THtInetClient::GetBytes(const String& AURL) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // A URL that is too long gives an empty result without a request or an exception, the same
  // result as an empty body.
  if (AURL.size() > kMaxBytesURLLength) return {};
  TSendResult result = SendRequest(AURL, "GET", std::string_view(), false, ContentType);
  const std::string& body = result.Response.Body;
  return std::vector<Byte>(body.begin(), body.end());
}

String THtInetClient::Get(const String& AURL, const THtRequestLimits& Limits) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  CallerInfo().ResponseContentType.clear();
  TSendResult result = SendRequest(AURL, "GET", std::string_view(), false, ContentType, &Limits);
  return ReadResponseText(result);
}

std::vector<Byte> THtInetClient::GetBytes(const String& AURL, const THtRequestLimits& Limits) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (AURL.size() > kMaxBytesURLLength) return {};
  TSendResult result = SendRequest(AURL, "GET", std::string_view(), false, ContentType, &Limits);
  // The body is returned whatever the status was, 401 included, because ReadResponseText is not
  // involved.
  const std::string& body = result.Response.Body;
  return std::vector<Byte>(body.begin(), body.end());
}

String THtInetClient::SendText(const String& AURL, const char* Method, std::string_view Body,
                               const String& AContentType) {
  // The content type belongs to this call: storing it in ContentType would send it with another thread's Get.
  const String contentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : AContentType;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // HasBody is true even for an empty Body, which sets SendBody, although buildHeaders then adds
  // no Content-Length.
  TSendResult result = SendRequest(AURL, Method, Body, true, contentType);
  return ReadResponseText(result);
}

String THtInetClient::Post(const String& AURL, std::string_view query, const String& AContentType) {
  // The query is passed on as a view without a copy, so its text must stay valid until the call
  // returns.
  return SendText(AURL, "POST", query, AContentType);
}

String THtInetClient::Delete(const String& AURL, std::string_view query, const String& AContentType) {
  return SendText(AURL, "DELETE", query, AContentType);
}

}  // namespace ht
