// The HTTP transport behind the engine's HTTP client: one blocking request over a reusable connection.
//
// This is the only seam to the HTTP library; no library type appears here. The caller decides redirects, headers
// and errors; the transport sends exactly what it is given and reports what came back. Redirects are never
// followed here, so the caller sees every hop and can refuse it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ht::net {

struct THttpRequest {
  std::string Method = "GET";             // "GET", "POST", "DELETE"
  std::string Url;                        // absolute http or https URL
  std::vector<std::string> Headers;       // "Name: value", no line breaks
  std::string_view Body;                  // sent when SendBody is set
  bool SendBody = false;
  long ConnectTimeoutMs = 60000;          // name resolution and connection
  long IdleTimeoutMs = 30000;             // no byte moving for this long fails the transfer; 0 waits for ever
  bool VerifyPeer = true;                 // certificate chain and host name
  std::string CaFile;                     // extra trusted certificates (PEM), empty for the system store
  std::string ClientCertFile;             // PEM client certificate, empty for none
  std::string ClientKeyFile;              // its key, empty when the certificate file holds it
  uint64_t MaxBodySize = 64ull << 20;     // a bigger response body fails the transfer
  long TotalTimeoutMs = 0;                // the whole transfer, connection included; 0 for no limit
  uint64_t MinBytesPerSecond = 0;         // once bytes move, every RateWindowMs must carry this rate; 0 for none
  long RateWindowMs = 10000;
  bool UseProxy = true;                   // follow the environment's proxy settings (loopback never goes through one)
  // Connects only to public addresses: loopback, private, link-local, shared, multicast and reserved addresses
  // (IPv4 and IPv6, IPv4 inside IPv6 too) are refused when the socket is opened, after name resolution, so a name
  // that resolves to such an address is refused as well. A proxy is connected to under the same rule.
  bool PublicAddressesOnly = false;
  // Set by another thread to end the transfer early (checked at least once a second, also while connecting).
  const std::atomic<bool>* Cancel = nullptr;
  // The transfer ends once the headers are in: the response has a status and a content type but no body.
  bool HeadersOnly = false;
};

enum THttpTransportError {
  teNone,
  teUrl,                          // malformed URL or a scheme other than http and https
  teResolve,                      // host name not resolved
  teConnect,                      // no connection
  teTimeout,                      // connection or transfer time-out
  teTls,                          // secure channel could not be set up
  teCertificate,                  // the server's certificate failed verification
  teClientCertificateRequired,    // the server asks for a client certificate and none is configured
  teSend,
  teReceive,                      // connection lost or nothing received
  teBodyTooLarge,                 // the body exceeds MaxBodySize
  tePartial,                      // fewer bytes than announced
  teOutOfMemory,                  // the body could not be stored
  teRefusedAddress,               // the address is not public and the request takes public addresses only
  teOther,
};

struct THttpResponse {
  THttpTransportError Error = teNone;
  std::string ErrorText;          // the library's description of a failure
  long Status = 0;
  bool HasContentType = false;
  std::string ContentType;
  std::string RedirectUrl;        // absolute target of a redirect response, empty otherwise
  std::string Body;
  long NewConnections = 0;        // connections opened for this request (0 when an open one was reused)
};

// Whether a numeric address (4 bytes IPv4 or 16 bytes IPv6, network order) is a public unicast address.
bool IsPublicAddress(const uint8_t* Bytes, size_t Size);

// Prepares the HTTP library once per process; safe to call from any thread, any number of times.
void HttpGlobalInit();

// One connection cache and one request context. Not thread-safe: the owner serialises calls.
class THttpConnection {
 public:
  THttpConnection();
  ~THttpConnection();
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  THttpResponse Perform(const THttpRequest& request);
  // Closes every open connection; the next request connects anew.
  void Close();

 private:
  void* FHandle = nullptr;
  // A connection opened for a request without the public-address rule may lead to any address: a request under
  // the rule never reuses it.
  bool FUnrestrictedOpen = false;
};

}  // namespace ht::net
