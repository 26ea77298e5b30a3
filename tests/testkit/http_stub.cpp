/*
 * Answers HTTP requests on a loopback port with replies from a test's handler, and can spoil those
 * replies in chosen ways. One thread accepts connections and gives each its own server thread,
 * which reads a request, has it handled, and writes the reply until the client leaves or a fault
 * ends the connection. The handler runs under a lock, shared by all connections. A stop request
 * shuts the sockets down, which wakes threads blocked on them.
 */
#include "testkit/http_stub.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <optional>

#include <openssl/ssl.h>

#include "base/bytes.h"
#include "base/file_descriptor.h"
#include "base/text.h"
#include "base/thread.h"
#include "testkit/certificates.h"
#include "testkit/ports.h"
#include "testkit/wait.h"

namespace marrowgate::testkit {
namespace {

// One for each connection: server threads that share a context race inside OpenSSL over its
// certificates as they shake hands.
std::shared_ptr<SSL_CTX> NewTlsContext(const HttpStubOptions& options) {
  const Certificates& files = TestCertificates();
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  SSL_CTX_use_certificate_chain_file(context.get(), files.ServerCert.c_str());
  SSL_CTX_use_PrivateKey_file(context.get(), files.ServerKey.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_load_verify_file(context.get(), files.CA.c_str());
  // OpenSSL needs a session context on a server that asks for client certificates; without one, a
  // client that resumes a session fails its handshake. The 4 is the length of "stub".
  SSL_CTX_set_session_id_context(context.get(), base::AsBytes("stub").data(), 4);
  // The server asks for a certificate in either case. Without the extra flag a client may send
  // none, but one that it does send must still check out against the authority.
  const int demand = options.RequireClientCertificate ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0;
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER | demand, nullptr);
  if (options.OnlyTls12) SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
  return context;
}

// One accepted connection, plain or under TLS.
class Stream {
 public:
  // BIO_NOCLOSE leaves the socket to Serve, which owns the descriptor.
  Stream(int socket, const HttpStubOptions& options)
      : bio_(BIO_new_socket(socket, BIO_NOCLOSE), BIO_free_all) {
    if (!options.Tls) return;
    // Puts TLS in front of the socket, in the server role (0). The SSL object takes its own
    // reference to the context, so the temporary pointer may go.
    bio_.reset(BIO_push(BIO_new_ssl(NewTlsContext(options).get(), 0), bio_.release()));
    // `ssl_` is borrowed from the chain and must not be freed by itself.
    BIO_get_ssl(bio_.get(), &ssl_);
  }

  // Bodies need a Content-Length: no client of this system sends chunks.
  std::optional<HttpRequest> Read() {
    // `pending_` lasts from call to call, since one read may bring the start of the next request
    // along with this one.
    size_t end = 0;
    while ((end = pending_.find("\r\n\r\n")) == pending_.npos) {
      char chunk[4096];
      const int count = BIO_read(bio_.get(), chunk, sizeof chunk);
      if (count <= 0) return {};
      pending_.append(chunk, count);
    }
    HttpRequest request = ParseHead(std::string_view(pending_).substr(0, end));
    // A missing header reads as "(absent)", which is no number, so the length becomes 0.
    const size_t length = base::ParseDecimal<size_t>(request.Header("content-length")).value_or(0);
    // Takes what has already arrived, then reads the rest in place. With a length of 10 and 4
    // bytes pending, the body is resized to 10 and 6 more are read from index 4 on; with 15
    // pending, 5 stay for the next request.
    request.Body = pending_.substr(end + 4, length);
    size_t have = request.Body.size();
    pending_.erase(0, end + 4 + have);
    request.Body.resize(length);
    for (size_t count = 0; have < length; have += count) {
      if (!BIO_read_ex(bio_.get(), &request.Body[have], length - have, &count)) return {};
    }
    request.ClientName = ClientName();
    return request;
  }

  void Write(std::string_view text) {
    size_t count = 0;
    // One call may write only a part. A failed write ends the loop without a report.
    while (!text.empty() && BIO_write_ex(bio_.get(), text.data(), text.size(), &count)) {
      text.remove_prefix(count);
    }
  }

 private:
  static HttpRequest ParseHead(std::string_view head) {
    const auto lines = base::Split(head, '\n');
    auto words = base::SplitCopy(lines[0], ' ');
    // Drops the HTTP version, and makes sure that both words exist even if the request line is too
    // short.
    words.resize(2);
    HttpRequest request{.Method = words[0], .Target = words[1]};
    for (const std::string_view line : std::span(lines).subspan(1)) {
      const size_t colon = line.find(':');
      // Names are stored in lower case because HttpRequest::Header looks them up so. Trim also
      // removes the "\r" left by splitting at "\n", and a repeated header keeps its last value.
      request.Headers[base::ToLower(line.substr(0, colon))] = base::Trim(line.substr(colon + 1));
    }
    return request;
  }

  std::string ClientName() const {
    // The certificate still belongs to the connection, so it is not freed here.
    const X509* certificate = ssl_ ? SSL_get0_peer_certificate(ssl_) : nullptr;
    if (!certificate) return {};
    char name[64] = "";
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name,
                              sizeof name);
    return name;
  }

  std::unique_ptr<BIO, decltype(&BIO_free_all)> bio_;
  SSL* ssl_ = nullptr;
  std::string pending_;
};

std::string Render(const HttpReply& reply, bool withBody) {
  // A cut body is announced one byte too long: "ok" gets a Content-Length of 3, and the client is
  // still waiting when the connection closes. A HEAD reply states the length of the body that it
  // leaves out.
  const size_t length = reply.Body.size() + (reply.Fault == HttpFault::CutBody ? 1 : 0);
  std::string text =
      fmt::format("HTTP/1.1 {} Stub\r\nContent-Length: {}\r\n", reply.Status, length);
  for (const auto& [name, value] : reply.Headers) text += fmt::format("{}: {}\r\n", name, value);
  return text + "\r\n" + (withBody ? reply.Body : "");
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  const auto found = Headers.find(base::ToLower(name));
  return found == Headers.end() ? "(absent)" : found->second;
}

// The port is chosen once, so a later Start listens at the same address again.
HttpStub::HttpStub(Handler handler, HttpStubOptions options)
    : handler_(std::move(handler)), options_(options), port_(FreePort()) {
  Start();
}

std::string HttpStub::Address() const { return fmt::format("127.0.0.1:{}", port_); }

std::string HttpStub::Url(std::string_view path) const {
  return fmt::format("{}://{}{}", options_.Tls ? "https" : "http", Address(), path);
}

bool HttpStub::WaitForRequests(size_t count) const {
  return WaitFor([&] { return handled_ >= count; });
}

// Replies that stall after this find `released_` set and are not held.
void HttpStub::Release() {
  const std::lock_guard lock(stallMutex_);
  released_ = true;
  stallEnded_.notify_all();
}

void HttpStub::Start() {
  Stop();
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  // Lets a restarted stub bind its port while old connections still linger in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address{AF_INET, htons(port_), {htonl(INADDR_LOOPBACK)}};
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0) {
    throw std::runtime_error(Error::FromErrno("listen", Address()).Message());
  }
  // The socket already listens when the thread starts, so clients can connect as soon as Start
  // returns.
  acceptor_ = base::StartThread("http-stub", [this, listener](const std::stop_token& stop) {
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    // The server threads inherit this mask. Writing to a connection that the client has closed
    // then gives an error instead of ending the test process.
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    const base::FileDescriptor owner(listener);
    // Makes the blocked accept4 fail, after which the loop sees the stop request.
    const std::stop_callback wake(stop, [&] { shutdown(listener, SHUT_RDWR); });
    // Declared last, so the servers are joined first, then the callback goes, and only then is the
    // listener closed.
    std::vector<std::jthread> servers;
    while (!stop.stop_requested()) {
      const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted < 0) continue;
      ++connections_;
      // Each server gets a copy of the acceptor's token, so one stop request reaches them all.
      servers.emplace_back([this, stop, accepted] { Serve(stop, accepted); });
    }
  });
}

void HttpStub::Serve(const std::stop_token& stop, int socket) {
  const base::FileDescriptor owner(socket);
  const std::stop_callback wake(stop, [&] { shutdown(socket, SHUT_RDWR); });
  Stream stream(socket, options_);
  while (std::optional<HttpRequest> request = stream.Read()) {
    const bool withBody = request->Method != "HEAD";
    const HttpReply reply = Handle(std::move(*request));
    if (reply.Fault == HttpFault::Stall) {
      std::unique_lock lock(stallMutex_);
      // Gives false if a stop is requested before Release, so a stalled reply cannot hold up the
      // shutdown.
      if (!stallEnded_.wait(lock, stop, [&] { return released_; })) return;
    }
    if (reply.Fault == HttpFault::Reset) {
      // With a linger time of zero, closing the socket sends a reset instead of an orderly end.
      const linger abort{.l_onoff = 1, .l_linger = 0};
      setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    if (reply.Fault == HttpFault::Reset || reply.Fault == HttpFault::Close) return;
    stream.Write(Render(reply, withBody));
    if (reply.Fault == HttpFault::CutBody) return;
  }
}

HttpReply HttpStub::Handle(HttpRequest request) {
  // One request at a time, so handlers need no locking among themselves.
  const std::lock_guard lock(handlerMutex_);
  HttpReply reply = handler_ ? handler_(request) : HttpReply{};
  if (options_.KeepRequests) requests_.Lock()->push_back(std::move(request));
  // Counted after the request is stored, so a test that WaitForRequests has let go finds it there.
  // The reply may not have been written yet.
  ++handled_;
  return reply;
}

}  // namespace marrowgate::testkit
