#include "base/inet_client.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_http_server.h"
#include "platform/net/http_transport.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using httptest::LoopbackServer;
using httptest::Request;
using httptest::Response;

String W(const std::string& s) { return Utf8ToUtf16(s); }

Response Text(std::string body, int status = 200, std::string contentType = "text/plain") {
  Response r;
  r.Status = status;
  r.Body = std::move(body);
  if (!contentType.empty()) r.Headers.push_back({"Content-Type", contentType});
  return r;
}

Response Redirect(int status, const std::string& location) {
  Response r;
  r.Status = status;
  r.Headers.push_back({"Location", location});
  r.Body = "moved";
  return r;
}

// Echoes the method and body so a test can see what arrived.
Response Echo(const Request& req) { return Text(req.Method + ":" + req.Body); }

struct Caught {
  String Message;
  Cardinal Code = 0;
  Cardinal ErrorCode() const { return Code; }
};

// Runs f, which must raise E; gives the message (and the error number of a network error).
template <class E, class F>
Caught Raises(F&& f) {
  try {
    f();
  } catch (const E& e) {
    Caught c{e.Message()};
    if constexpr (std::is_base_of_v<EHtInetOSError, E>) c.Code = e.ErrorCode();
    return c;
  }
  ADD_FAILURE() << "expected exception not raised";
  return {};
}

TEST(InetClientTest, SendsTheFixedHeadersInOrder) {
  LoopbackServer server(Echo);
  THtInetClient client;
  client.User = u"user";
  client.Password = u"pass";
  client.Referer = u"http://example.test/page";
  EXPECT_EQ(client.Get(W(server.Url("/a?x=1"))), u"GET:");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Target, "/a?x=1");
  std::vector<std::string> names;
  for (const auto& [k, v] : reqs[0].Headers)
    if (k != "Host") names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "Referer", "User-Agent", "Connection"}));
  EXPECT_EQ(reqs[0].Header("Authorization"), "Basic dXNlcjpwYXNz");
  EXPECT_EQ(reqs[0].Header("Referer"), "http://example.test/page");
  EXPECT_EQ(reqs[0].Header("User-Agent"), "Mozilla/5.0");
  EXPECT_EQ(reqs[0].Header("Connection"), "keep-alive");
  EXPECT_EQ(client.ResponseCode(), 200u);
  EXPECT_EQ(client.ResponseContentType(), u"text/plain");
}

TEST(InetClientTest, BasicCredentialsStayOnOneLineAndNeedAPassword) {
  LoopbackServer server(Echo);
  THtInetClient client;
  client.User = u"a-rather-long-user-name@example.test";
  client.Password = u"and-a-long-password-too";  // 60 bytes together: more than one Base64 line
  client.Get(W(server.Url("/")));
  client.Password.clear();
  client.Get(W(server.Url("/")));
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Header("Authorization"),
            "Basic YS1yYXRoZXItbG9uZy11c2VyLW5hbWVAZXhhbXBsZS50ZXN0OmFuZC1hLWxvbmctcGFzc3dvcmQtdG9v");
  bool found = true;
  reqs[1].Header("Authorization", &found);
  EXPECT_FALSE(found);
}

TEST(InetClientTest, PostAndDeleteSendBodyAndContentType) {
  LoopbackServer server(Echo);
  THtInetClient client;
  EXPECT_EQ(client.Post(W(server.Url("/p")), "a=1&b=2", u""), u"POST:a=1&b=2");
  EXPECT_EQ(client.Delete(W(server.Url("/p")), "gone", u"text/plain"), u"DELETE:gone");
  // The content type of a post belongs to that call: a later Get sends none, nor the setting changed.
  EXPECT_EQ(client.Get(W(server.Url("/p"))), u"GET:");
  EXPECT_EQ(client.ContentType, u"");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(reqs[0].Header("Content-Length"), "7");
  EXPECT_EQ(reqs[1].Method, "DELETE");
  EXPECT_EQ(reqs[1].Header("Content-Type"), "text/plain");
  bool found = true;
  reqs[2].Header("Content-Type", &found);
  EXPECT_FALSE(found);
  reqs[2].Header("Content-Length", &found);
  EXPECT_FALSE(found);
}

TEST(InetClientTest, HeaderValuesWithLineBreaksAreRefused) {
  LoopbackServer server(Echo);
  for (const String& bad : {String(u"x\r\nX-Injected: 1"), String(u"x\ny"), String(u"x\rY")}) {
    THtInetClient client;
    client.Referer = bad;
    EXPECT_THROW(client.Get(W(server.Url("/"))), EHtInetException);
    THtInetClient poster;
    EXPECT_THROW(poster.Post(W(server.Url("/")), "b", bad), EHtInetException);
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST(InetClientTest, OneConnectionWhileHostAndSchemeStay) {
  LoopbackServer server(Echo);
  THtInetClient client;
  client.Get(W(server.Url("/one")));
  client.Get(W(server.Url("/one")));
  client.Get(W(server.Url("/two")));
  EXPECT_EQ(server.Connections(), 1);
  // Another host name for the same server opens a new connection.
  client.Get(W("http://localhost:" + std::to_string(server.Port()) + "/three"));
  EXPECT_EQ(server.Connections(), 2);
}

TEST(InetClientTest, TextIsDecodedByTheResponseCharset) {
  struct Case {
    const char* contentType;
    const char* body;
    String expected;
  } cases[] = {
      {"text/html; charset=utf-8", "caf\xC3\xA9", u"caf\u00E9"},
      {"text/html; Charset=UTF-8", "caf\xC3\xA9", u"caf\u00E9"},
      {"text/html; charset= utf-8 ; q=1", "\xE2\x82\xAC", u"\u20AC"},
      {"text/html", "caf\xC3\xA9", u"caf\u00C3\u00A9"},   // system code page, byte by byte
      {"text/plain; charset=iso-8859-1", "\x80", u"\u20AC"},
      {"", "\x81", u"\u0081"},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&](const Request&) { return Text(c.body, 200, c.contentType); });
    THtInetClient client;
    EXPECT_EQ(client.Get(W(server.Url("/"))), c.expected) << c.contentType;
    EXPECT_EQ(client.ResponseContentType(), W(c.contentType));
  }
  EXPECT_EQ(CharsetFromContentType(u"text/html;CHARSET=Windows-1252;x"), u"windows-1252");
  EXPECT_EQ(CharsetFromContentType(u"text/html"), u"");
}

TEST(InetClientTest, StatusCodes) {
  LoopbackServer server([](const Request& req) {
    if (req.Target == "/missing") return Text("no such page", 404);
    if (req.Target == "/secret") return Text("denied", 401);
    return Text("fine", 500);
  });
  THtInetClient client;
  EXPECT_EQ(client.Get(W(server.Url("/missing"))), u"no such page");
  EXPECT_EQ(client.ResponseCode(), 404u);
  EXPECT_EQ(client.Get(W(server.Url("/error"))), u"fine");
  EXPECT_EQ(client.ResponseCode(), 500u);
  const auto e = Raises<EHtInetException>([&] { client.Get(W(server.Url("/secret"))); });
  EXPECT_EQ(e.Message, u"401: denied");
  EXPECT_EQ(client.ResponseCode(), 401u);
  // GetBytes returns any body and leaves the text results alone.
  const auto bytes = client.GetBytes(W(server.Url("/missing")));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "no such page");
  EXPECT_EQ(client.ResponseCode(), 401u);
}

TEST(InetClientTest, GetBytesOfAnOverlongUrlSendsNothing) {
  LoopbackServer server(Echo);
  THtInetClient client;
  std::string url = server.Url("/");
  url += std::string(4097 - url.size(), 'a');
  EXPECT_TRUE(client.GetBytes(W(url)).empty());
  url.pop_back();
  EXPECT_FALSE(client.GetBytes(W(url)).empty());
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(InetClientTest, RedirectsAreFollowedWithinTheLimit) {
  LoopbackServer* self = nullptr;
  LoopbackServer server([&](const Request& req) {
    // /hop/N redirects to /hop/N-1; /hop/0 answers.
    if (req.Target.rfind("/hop/", 0) == 0) {
      const int n = std::atoi(req.Target.c_str() + 5);
      if (n == 0) return Text("arrived");
      return Redirect(n % 2 ? 302 : 301, "/hop/" + std::to_string(n - 1));
    }
    if (req.Target == "/ftp") return Redirect(302, "ftp://127.0.0.1/file");
    if (req.Target == "/other-host")
      return Redirect(307, "http://localhost:" + std::to_string(self->Port()) + "/landing");
    if (req.Target == "/see-other") return Redirect(303, "/landing");
    if (req.Target == "/keep") return Redirect(308, "/landing");
    return Echo(req);
  });
  self = &server;
  THtInetClient client;
  EXPECT_EQ(client.Get(W(server.Url("/hop/10"))), u"arrived");
  const auto tooMany = Raises<EHtInetOSError>([&] { client.Get(W(server.Url("/hop/11"))); });
  EXPECT_EQ(tooMany.ErrorCode(), 12156u);
  EXPECT_EQ(Raises<EHtInetOSError>([&] { client.Get(W(server.Url("/ftp"))); }).ErrorCode(), 12156u);

  EXPECT_EQ(client.Post(W(server.Url("/see-other")), "data", u""), u"GET:");
  EXPECT_EQ(client.Post(W(server.Url("/keep")), "data", u""), u"POST:data");

  // Credentials go to the host they were given for, not to the one a redirect names.
  client.User = u"u";
  client.Password = u"p";
  client.Get(W(server.Url("/other-host")));
  const auto reqs = server.Requests();
  ASSERT_GE(reqs.size(), 2u);
  EXPECT_EQ(reqs[reqs.size() - 2].Target, "/other-host");
  EXPECT_FALSE(reqs[reqs.size() - 2].Header("Authorization").empty());
  EXPECT_EQ(reqs.back().Target, "/landing");
  bool found = true;
  reqs.back().Header("Authorization", &found);
  EXPECT_FALSE(found);
}

TEST(InetClientTest, CredentialsAndRefererStayWithTheOrigin) {
  // Two services on one host: another port is another origin.
  LoopbackServer other(Echo);
  const std::string otherPort = std::to_string(other.Port());
  LoopbackServer* self = nullptr;
  LoopbackServer server([&](const Request& req) {
    const std::string selfPort = std::to_string(self->Port());
    if (req.Target == "/to-other-port") return Redirect(302, "http://127.0.0.1:" + otherPort + "/landing");
    if (req.Target == "/protocol-relative") return Redirect(302, "//127.0.0.1:" + otherPort + "/landing");
    if (req.Target == "/same-origin") return Redirect(302, "http://LOCALHOST:" + selfPort + "/landing");
    return Echo(req);
  });
  self = &server;
  THtInetClient client;
  client.User = u"u";
  client.Password = u"p";
  client.Referer = u"http://example.test/page";
  for (const char* path : {"/to-other-port", "/protocol-relative"}) {
    client.Get(W("http://localhost:" + std::to_string(server.Port()) + path));
    const Request landed = other.Requests().back();
    EXPECT_EQ(landed.Target, "/landing") << path;
    bool found = true;
    landed.Header("Authorization", &found);
    EXPECT_FALSE(found) << path;
    landed.Header("Referer", &found);
    EXPECT_FALSE(found) << path;
  }
  // Scheme, host without regard to case and port all equal: the credentials go along.
  client.Get(W("http://localhost:" + std::to_string(server.Port()) + "/same-origin"));
  const Request same = server.Requests().back();
  EXPECT_EQ(same.Target, "/landing");
  EXPECT_EQ(same.Header("Authorization"), "Basic dTpw");
  EXPECT_EQ(same.Header("Referer"), "http://example.test/page");
}

TEST(InetClientTest, ACallHasAnOverallDeadlineAndAMinimumRate) {
  LoopbackServer server([](const Request&) {
    Response r = Text(std::string(200, 'x'));
    r.DripMs = 20;  // 50 bytes per second: 4 s for the whole body, never idle for long
    return r;
  });
  THtInetClient deadline;
  deadline.MinimumRate = 0;
  deadline.TotalTimeOut = 300;
  auto e = Raises<EHtInetOSError>([&] { deadline.GetBytes(W(server.Url("/drip"))); });
  EXPECT_EQ(e.ErrorCode(), 12002u);
  THtInetClient slow;
  slow.TotalTimeOut = 0;
  slow.MinimumRate = 1000;
  slow.MinimumRateWindow = 200;
  e = Raises<EHtInetOSError>([&] { slow.Get(W(server.Url("/drip"))); });
  EXPECT_EQ(e.ErrorCode(), 12002u);
  EXPECT_NE(e.Message.find(u"slower than 1000 bytes per second"), String::npos);
  // Safe defaults.
  const THtInetClient fresh;
  EXPECT_EQ(fresh.TotalTimeOut, 120000);
  EXPECT_EQ(fresh.MinimumRate, 1024u);
  EXPECT_EQ(fresh.MinimumRateWindow, 10000);
  EXPECT_TRUE(fresh.UseProxy);
}

// The proxy variables of the environment, set for one test and put back after it.
class TProxyEnvironment {
 public:
  explicit TProxyEnvironment(const std::string& Proxy) {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      FSaved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("http_proxy", Proxy.c_str(), 1);
  }
  ~TProxyEnvironment() {
    for (const auto& [name, value] : FSaved) {
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                           "NO_PROXY"};
  std::vector<std::pair<const char*, std::optional<std::string>>> FSaved;
};

// Loopback never goes through a proxy: every address of 127/8 and ::1, not 127.0.0.1 alone. The proxy of the
// environment (a loopback server that answers every request itself) sees none of them, but does see a request for
// an address elsewhere.
TEST(InetClientTest, EveryLoopbackAddressBypassesTheProxy) {
  LoopbackServer proxy([](const Request&) { return Text("proxy"); });
  TProxyEnvironment environment(proxy.Url(""));
  for (const char* address : {"127.0.0.1", "127.0.0.2", "127.255.1.9", "::1"}) {
    SCOPED_TRACE(address);
    std::unique_ptr<LoopbackServer> server;
    try {
      server = std::make_unique<LoopbackServer>([](const Request&) { return Text("direct"); }, address);
    } catch (const std::runtime_error&) {
      if (std::string(address) == "::1") continue;  // no IPv6 loopback on this machine
      throw;
    }
    THtInetClient client;
    EXPECT_EQ(Utf16ToUtf8(client.Get(W(server->Url("/x")))), "direct");
  }
  EXPECT_TRUE(proxy.Requests().empty()) << proxy.Requests()[0].Target;
  THtInetClient client;
  EXPECT_EQ(Utf16ToUtf8(client.Get(u"http://192.0.2.1/x")), "proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].Target, "http://192.0.2.1/x");
}

TEST(InetClientTest, BodyLimit) {
  const std::string big(5000, 'x');
  LoopbackServer server([&](const Request& req) {
    Response r = Text(big);
    r.Chunked = req.Target == "/chunked";
    return r;
  });
  THtInetClient client;
  client.MaxBodySize = 5000;
  EXPECT_EQ(client.GetBytes(W(server.Url("/length"))).size(), 5000u);
  client.MaxBodySize = 4999;
  for (const char* path : {"/length", "/chunked"}) {
    const auto e = Raises<EHtInetException>([&] { client.Get(W(server.Url(path))); });
    EXPECT_NE(e.Message.find(u"4999"), String::npos) << path;
    EXPECT_THROW(client.GetBytes(W(server.Url(path))), EHtInetException) << path;
  }
  EXPECT_EQ(THtInetClient().MaxBodySize, 64u << 20);
}

TEST(InetClientTest, NetworkFailuresCarryTheirErrorNumbers) {
  LoopbackServer server([](const Request& req) {
    Response r = Text("short");
    if (req.Target == "/slow") r.StallMs = 20000;
    if (req.Target == "/truncated") r.AnnouncedLength = 100;
    return r;
  });
  THtInetClient client;
  client.TimeOut = 200;
  struct Case {
    std::string url;
    Cardinal code;
  } cases[] = {
      {server.Url("/slow"), 12002},
      {server.Url("/truncated"), 12030},
      {"http://127.0.0.1:" + std::to_string(httptest::UnusedLoopbackPort()) + "/", 12029},
      {"ftp://127.0.0.1/", 12006},
      {"http:///path", 12005},
      {"no url at all", 12005},
  };
  for (const auto& c : cases) {
    const auto e = Raises<EHtInetOSError>([&] { client.Get(W(c.url)); });
    EXPECT_EQ(e.ErrorCode(), c.code) << c.url;
    EXPECT_EQ(e.Message.rfind(u"System Error.  Code: " + W(std::to_string(c.code)) + u".", 0), 0u) << c.url;
  }
  // The client stays usable after failures.
  EXPECT_EQ(client.Get(W(server.Url("/fine"))), u"short");
}

// ---- TLS against a throw-away openssl server ----

class TlsServer {
 public:
  // With requireClientCertificate the server asks for a client certificate signed by its own (self-signed) one.
  explicit TlsServer(bool requireClientCertificate = false) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) return;
    char tmpl[] = "/tmp/htinet-tls-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    FDir = tmpl;
    const std::string cmd = "cd " + FDir +
                            " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout key.pem -out cert.pem -days 1"
                            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    FPort = httptest::UnusedLoopbackPort();
    FPid = fork();
    if (FPid == 0) {
      if (chdir(FDir.c_str()) != 0) _exit(127);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      const std::string accept = "127.0.0.1:" + std::to_string(FPort);
      if (requireClientCertificate)
        execlp("openssl", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert", "cert.pem", "-key",
               "key.pem", "-HTTP", "-Verify", "1", "-CAfile", "cert.pem", static_cast<char*>(nullptr));
      else
        execlp("openssl", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert", "cert.pem", "-key",
               "key.pem", "-HTTP", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it accepts connections (bounded wait).
    for (int i = 0; i < 100 && !FReady; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(static_cast<uint16_t>(FPort));
      FReady = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
      if (!FReady) usleep(50000);
    }
  }
  ~TlsServer() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
    if (!FDir.empty()) std::filesystem::remove_all(FDir);
  }
  bool Ready() const { return FReady; }
  // Serves a file of the working folder, which holds the whole HTTP response.
  void AddFile(const std::string& name, const std::string& response) {
    std::ofstream(FDir + "/" + name, std::ios::binary) << response;
  }
  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(FPort) + path; }
  String CertFile() const { return W(FDir + "/cert.pem"); }
  String KeyFile() const { return W(FDir + "/key.pem"); }

 private:
  std::string FDir;
  int FPort = 0;
  pid_t FPid = -1;
  bool FReady = false;
};

TEST(InetClientTest, CertificatesAreVerified) {
  TlsServer tls;
  if (!tls.Ready()) GTEST_SKIP() << "openssl is not available";
  LoopbackServer plain(Echo);
  tls.AddFile("page", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nsecure body");
  tls.AddFile("down", "HTTP/1.0 302 Found\r\nLocation: " + plain.Url("/landing") + "\r\n\r\n");

  THtInetClient strict;
  const auto e = Raises<EHtInetOSError>([&] { strict.Get(W(tls.Url("/page"))); });
  EXPECT_EQ(e.ErrorCode(), 12175u);

  THtInetClient trusting;
  trusting.TrustedCertificateFile = tls.CertFile();
  EXPECT_EQ(trusting.Get(W(tls.Url("/page"))), u"secure body");
  // No way down from https to http.
  EXPECT_EQ(Raises<EHtInetOSError>([&] { trusting.Get(W(tls.Url("/down"))); }).ErrorCode(), 12156u);
  EXPECT_TRUE(plain.Requests().empty());

  // Turning verification off affects that one client only.
  THtInetClient lax;
  lax.VerifyCertificate = false;
  EXPECT_EQ(lax.Get(W(tls.Url("/page"))), u"secure body");
  EXPECT_THROW(THtInetClient().Get(W(tls.Url("/page"))), EHtInetOSError);
}

TEST(InetClientTest, ClientCertificateComesFromTheConfiguredFile) {
  TlsServer tls(true);
  if (!tls.Ready()) GTEST_SKIP() << "openssl is not available";
  tls.AddFile("page", "HTTP/1.0 200 OK\r\n\r\nknown client");
  THtInetClient client;
  client.TrustedCertificateFile = tls.CertFile();
  EXPECT_EQ(Raises<EHtInetException>([&] { client.Get(W(tls.Url("/page"))); }).Message,
            u"No SSL certificates found");
  client.ClientCertificateFile = tls.CertFile();
  client.ClientKeyFile = tls.KeyFile();
  EXPECT_EQ(client.Get(W(tls.Url("/page"))), u"known client");
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(InetClientLimitsTest, OnlyPublicAddressesCountAsPublic) {
  const struct {
    const char* Text;
    bool Public;
  } cases[] = {
      {"93.184.216.34", true},   {"8.8.8.8", true},        {"127.0.0.1", false},     {"127.3.2.1", false},
      {"10.1.2.3", false},       {"172.16.0.1", false},    {"172.31.255.255", false}, {"172.32.0.1", true},
      {"192.168.1.1", false},    {"169.254.169.254", false}, {"100.64.0.1", false},  {"0.0.0.0", false},
      {"224.0.0.1", false},      {"255.255.255.255", false}, {"2001:4860::8888", true}, {"::1", false},
      {"::", false},             {"fe80::1", false},       {"fd00::1", false},       {"ff02::1", false},
      {"::ffff:127.0.0.1", false}, {"::ffff:8.8.8.8", true}, {"64:ff9b::a00:1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    uint8_t bytes[16];
    const bool v6 = std::string_view(c.Text).find(':') != std::string_view::npos;
    ASSERT_EQ(inet_pton(v6 ? AF_INET6 : AF_INET, c.Text, bytes), 1);
    EXPECT_EQ(net::IsPublicAddress(bytes, v6 ? 16 : 4), c.Public);
  }
}

TEST(InetClientLimitsTest, ACallForContentReachesNoLocalAddressAndSendsNoUserInformation) {
  LoopbackServer server([](const Request&) { return Text("answer"); });
  THtInetClient client;
  THtRequestLimits limits;
  limits.PublicAddressesOnly = true;
  limits.RefuseUserInfo = true;
  const std::string port = std::to_string(server.Port());
  // By number and by a name that resolves to loopback: refused when the socket would open, nothing reaches the server.
  for (const std::string& url : {server.Url("/a"), "http://localhost:" + port + "/b"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Raises<EHtInetOSError>([&] { client.Get(W(url), limits); }).Code, 12029u);
    EXPECT_EQ(Raises<EHtInetOSError>([&] { client.GetBytes(W(url), limits); }).Code, 12029u);
  }
  const auto e = Raises<EHtInetOSError>([&] { client.Get(W("http://user:secret@127.0.0.1:" + port + "/c"), limits); });
  EXPECT_EQ(e.Code, 12005u);
  EXPECT_EQ(server.Connections(), 0);
  // The program's own call reaches the server; a later call for content does not ride on its open connection.
  EXPECT_EQ(Utf16ToUtf8(client.Get(W(server.Url("/own")))), "answer");
  EXPECT_THROW(client.Get(W(server.Url("/again")), limits), EHtInetOSError);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Target, "/own");
}

// Every spelling of a loopback, private or link-local address is judged by the address the name resolves to: the
// socket is refused before it opens, so none of them reaches the server on 127.0.0.1 nor waits for a network.
TEST(InetClientLimitsTest, NoSpellingOfALocalAddressIsReached) {
  LoopbackServer server([](const Request&) { return Text("answer"); });
  THtInetClient client;
  THtRequestLimits limits;
  limits.PublicAddressesOnly = true;
  const std::string port = ":" + std::to_string(server.Port());
  for (const char* host : {"2130706433", "0x7f.1", "0x7f000001", "017700000001", "127.1", "0.0.0.0", "0",
                           "LOCALHOST", "[::1]", "[0:0:0:0:0:0:0:1]", "[::ffff:127.0.0.1]",
                           "[::ffff:7f00:1]", "[::127.0.0.1]", "[64:ff9b::7f00:1]", "10.1.2.3", "172.20.0.1",
                           "192.168.0.1", "169.254.169.254", "100.64.0.1", "[fe80::1]", "[fd12:3456::1]",
                           "[::ffff:10.0.0.1]", "[::ffff:169.254.169.254]"}) {
    SCOPED_TRACE(host);
    const Caught e = Raises<EHtInetOSError>([&] { client.Get(W(std::string("http://") + host + port + "/x"), limits); });
    EXPECT_NE(Utf16ToUtf8(e.Message).find("not a public address"), std::string::npos) << Utf16ToUtf8(e.Message);
  }
  EXPECT_EQ(server.Connections(), 0);
}

TEST(InetClientLimitsTest, ACallsLimitsOnlyNarrowTheClientsSettings) {
  LoopbackServer server([](const Request& req) {
    Response r = Text(std::string(5000, 'x'));
    if (req.Target == "/slow") r.StallMs = 20000;
    return r;
  });
  THtInetClient client;
  THtRequestLimits limits;
  limits.MaxBodySize = 4000;
  EXPECT_THROW(client.GetBytes(W(server.Url("/big")), limits), EHtInetException);
  limits.MaxBodySize = UInt64(1) << 40;  // never widens the client's own limit
  client.MaxBodySize = 4000;
  EXPECT_THROW(client.Get(W(server.Url("/big")), limits), EHtInetException);
  client.MaxBodySize = THtInetClient::kDefaultMaxBodySize;
  limits.MaxBodySize = 0;
  limits.TotalTimeOut = 300;
  EXPECT_EQ(Raises<EHtInetOSError>([&] { client.Get(W(server.Url("/slow")), limits); }).Code, 12002u);
  EXPECT_EQ(client.Get(W(server.Url("/big")), limits).size(), 5000u);
}

}  // namespace
}  // namespace ht
