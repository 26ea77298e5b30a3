/*
 * Accepts connections and moves their bytes on one event loop thread, while each handler runs on a
 * thread of its own. Bytes read from a socket go to a protocol, which dispatches whole requests to
 * the workers; a worker posts its response back to the loop, where the protocol turns it into
 * output and the connection writes it. Connections, protocols and the list of threads are touched
 * only on the loop once it runs, which is why none of them has a lock. Anything a handler's thread
 * hands over must be posted.
 */
#include "http/httpserver/server.h"

#include <fcntl.h>

#include <array>
#include <list>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nghttp2/nghttp2.h>

#include "base/thread.h"
#include "base/time_text.h"
#include "http/httpserver/protocol.h"

namespace marrowgate::httpserver {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

/// Runs the handler off the event loop, a thread for each request.
class Workers {
 public:
  using Done = std::function<void(const Response&)>;

  Workers(asio::io_context& loop, const ServerOptions& options, Handler handler)
      : loop_(loop), options_(options), handler_(std::move(handler)) {}

  /// `done` is called on the loop, and never from within this call.
  void Handle(Result<Request> request, Done done) {
    if (!request || threads_.size() >= options_.Limits.Concurrency) {
      const Response refusal =
          request ? Response::Problem(503, "503 Service Unavailable") : Refuse(request.error());
      // Requests are dispatched from within the protocol's Receive. Answering here directly would
      // call its Respond in the middle of that, so even a refusal takes the way through the loop.
      asio::post(loop_, [this, refusal, done] { done(Complete(refusal)); });
      return;
    }
    // The slot exists before the thread does, so that the thread can name it for removal. List
    // iterators stay valid while other slots come and go, and the posted erase cannot overtake the
    // assignment, since this function itself occupies the loop.
    const auto thread = threads_.emplace(threads_.end());
    *thread = base::StartThread("http-handler", [this, thread, request = std::move(*request),
                                                 done](std::stop_token stop) mutable {
      request.Stop = std::move(stop);
      // Taking `done` out of the thread's own closure matters: it holds a reference to the
      // connection, and the last one must be dropped on the loop, not here.
      asio::post(loop_, [this, thread, response = Complete(Call(request)),
                         done = std::exchange(done, {})] {
        // Erasing joins the thread, which is brief because the handler has returned and only the
        // end of the thread's function remains.
        threads_.erase(thread);
        done(response);
      });
    });
  }

 private:
  static Response Refuse(const Error& error) {
    if (error.Is(kHeaderTooLarge))
      return Response::Problem(431, "431 Request Header Fields Too Large");
    if (error.Is(kBodyTooLarge)) return Response::Problem(413, "413 Content Too Large");
    return Response::Problem(400, "400 Bad Request");
  }

  Response Call(const Request& request) const {
    try {
      return handler_(request);
    } catch (const std::exception&) {
      // The exception's text is not passed on to the client.
      return Response::Problem(500, "500 Internal Server Error");
    }
  }

  Response Complete(Response response) const {
    // Inserting never replaces a key, so the handler's headers win over the configured ones, and
    // those over the defaults below. The map compares names by case: only "Content-Type" spelled
    // just so displaces the default.
    response.Headers.insert(options_.Headers.begin(), options_.Headers.end());
    response.Headers.insert({{"Content-Type", "text/plain; charset=utf-8"},
                             {"Content-Length", std::to_string(response.Body.size())},
                             {"Date", base::FormatUtc(base::Now(), "%a, %d %b %Y %H:%M:%S GMT")}});
    return response;
  }

  asio::io_context& loop_;
  const ServerOptions& options_;
  const Handler handler_;
  std::list<std::jthread> threads_;
};

/// Moves bytes between a socket and its protocol. It lives as long as an operation refers to it.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, asio::ssl::context* tls, const Limits& limits, Workers& workers)
      : socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        limits_(limits),
        workers_(workers) {
    if (tls) tls_.emplace(socket_, *tls);
  }

  void Start() {
    Allow(limits_.Header);
    if (!tls_) return Advance();
    tls_->async_handshake(asio::ssl::stream_base::server,
                          [self = shared_from_this()](error_code failed) {
                            failed ? self->Close() : self->Advance();
                          });
  }

  bool Open() const { return socket_.is_open(); }
  bool Busy() const { return phase_ == Phase::Handler || writing_; }

  // Closing makes the pending reads and writes finish with an error, and cancelling ends the wait,
  // so that each drops its reference and the connection can go. A handler still at work keeps it
  // alive until its answer comes, which Advance then ignores.
  void Close() {
    error_code ignored;
    socket_.close(ignored);
    timer_.cancel();
  }

 private:
  // Starts whatever can go on now.
  void Advance() {
    if (!Open()) return;
    if (protocol_ && !writing_) {
      // Output left from a partial write is finished before the protocol is asked for more.
      if (output_.empty()) output_ = protocol_->TakeOutput();
      if (!output_.empty()) return Write();
      // Everything is out, so a later failure no longer concerns this response.
      onWriteFailure_ = nullptr;
      EnterPhase(protocol_->CurrentPhase());
    }
    // Before there is a protocol, its first bytes must be read; after the last answer, input is
    // read only to be dropped. Otherwise the protocol can hold back a client that sends too fast.
    if (!reading_ && (!protocol_ || protocol_->WantsInput() || phase_ == Phase::Finished)) Read();
  }

  void EnterPhase(Phase phase) {
    // Staying in a phase does not renew its limit. With 5 seconds for headers, a client sending
    // one byte a second is still cut off 5 seconds after the phase began.
    if (std::exchange(phase_, phase) == phase) return;
    switch (phase) {
      case Phase::Idle: return Allow(limits_.Idle);
      case Phase::Header: return Allow(limits_.Header);
      case Phase::Body: return Allow(limits_.Transfer);
      // Moving the expiry cancels the pending wait and no new one starts, so a handler may take as
      // long as it likes.
      case Phase::Handler: timer_.expires_at(base::Instant::max()); return;
      case Phase::Finished:
        // Closing on unread bytes would reset the connection, and take the answer with it.
        error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        return Allow(std::chrono::seconds(1));
    }
  }

  void Allow(base::Duration time) {
    timer_.expires_after(time);
    timer_.async_wait([self = shared_from_this()](error_code) {
      // The error is ignored and the expiry compared instead. A wait that was cancelled, or had
      // run out but was still queued when the limit moved, finds a later expiry and leaves the
      // connection open.
      if (self->timer_.expiry() <= base::Clock::now()) self->Close();
    });
  }

  void Read() {
    reading_ = true;
    const auto done = [self = shared_from_this()](error_code failed, size_t size) {
      self->reading_ = false;
      // The end of the client's stream arrives as an error too.
      if (failed) return self->Close();
      if (self->phase_ != Phase::Finished) self->Receive({self->input_.data(), size});
      self->Advance();
    };
    tls_ ? tls_->async_read_some(asio::buffer(input_), done)
         : socket_.async_read_some(asio::buffer(input_), done);
  }

  void Write() {
    writing_ = true;
    // The timer now holds the write's limit. Forgetting the phase makes the next EnterPhase set a
    // limit again, even if the phase is the one from before.
    phase_.reset();
    Allow(limits_.Transfer);
    const auto done = [self = shared_from_this()](error_code failed, size_t size) {
      self->writing_ = false;
      if (failed) {
        // A write that outlasts its limit also comes here, since Close cancels it.
        if (self->onWriteFailure_) self->onWriteFailure_(Error(failed.message()));
        return self->Close();
      }
      // A write may take only part: if 60 of 100 bytes went, the next one starts at byte 60. Until
      // the rest is out, `output_` must not change.
      self->written_ += size;
      if (self->written_ == self->output_.size()) {
        self->output_ = {};
        self->written_ = 0;
      }
      self->Advance();
    };
    const auto rest = asio::buffer(output_) + written_;
    tls_ ? tls_->async_write_some(rest, done) : socket_.async_write_some(rest, done);
  }

  // HTTP/2 is known by its first bytes, with TLS or without.
  void Receive(std::string_view bytes) {
    if (protocol_) return protocol_->Receive(bytes);
    constexpr std::string_view kPreface = "PRI ";
    opening_ += bytes;
    // Fewer than four bytes, such as "GET", decide nothing yet and are kept.
    if (opening_.size() < kPreface.size()) return;
    // This captures a plain pointer because the connection owns the protocol, which holds the
    // function; a shared one would be a cycle that never ends. The callback for the answer does
    // take a reference, as it must outlast the handler.
    const auto dispatch = [this](int exchange, Result<Request> request) {
      workers_.Handle(std::move(request),
                      [self = shared_from_this(), exchange](const Response& response) {
                        self->onWriteFailure_ = response.OnWriteFailure;
                        self->protocol_->Respond(exchange, response);
                        self->Advance();
                      });
    };
    protocol_ = (opening_.starts_with(kPreface) ? NewHttp2 : NewHttp1)(limits_, dispatch);
    // The bytes collected so far are replayed, so the protocol sees the stream from its start.
    protocol_->Receive(std::exchange(opening_, {}));
  }

  tcp::socket socket_;
  std::optional<asio::ssl::stream<tcp::socket&>> tls_;
  asio::steady_timer timer_;
  const Limits& limits_;
  Workers& workers_;
  std::unique_ptr<Protocol> protocol_;
  std::optional<Phase> phase_ = Phase::Header;  // whose limit the timer holds; none while writing
  std::array<char, 16384> input_;
  std::string opening_;
  std::string output_;
  size_t written_ = 0;
  std::function<void(const Error&)> onWriteFailure_;
  bool reading_ = false;
  bool writing_ = false;
};

// Owns the loop, the thread that runs it, the workers and the listening socket. Start must succeed
// before it is of use, and it must not move, since the workers and connections hold references
// into it.
class Listener final : public Server {
 public:
  Listener(ServerOptions options, Handler handler)
      : options_(std::move(options)), workers_(loop_, options_, std::move(handler)) {}
  // Makes run() return, without which joining the thread would wait forever.
  ~Listener() override { loop_.stop(); }

  Result<> Start() {
    if (!options_.TLSCertFile.empty()) RETURN_IF_ERROR(LoadKeyPair());
    RETURN_IF_ERROR(Bind());
    // The loop needs work before it runs, or run() would return at once. From here on, either an
    // accept or a pause is pending.
    Accept();
    thread_ = base::StartThread("http-server", [this](auto) { loop_.run(); });
    return {};
  }

 private:
  Result<> LoadKeyPair() {
    error_code failed;
    SSL_CTX* context = tls_.emplace(asio::ssl::context::tls_server).native_handle();
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    tls_->set_password_callback([](auto...) { return std::string(); });  // never ask a terminal
    if (tls_->use_certificate_chain_file(options_.TLSCertFile, failed); failed) {
      return Fail("tls: failed to load certificate {}: {}", options_.TLSCertFile, failed.message());
    }
    if (tls_->use_private_key_file(options_.TLSKeyFile, asio::ssl::context::pem, failed); failed) {
      return Fail("tls: failed to load key {}: {}", options_.TLSKeyFile, failed.message());
    }
    if (SSL_CTX_check_private_key(context) != 1)
      return Fail("tls: private key does not match public key");
    const auto choose = [](SSL*, const uint8_t** out, uint8_t* outSize, const uint8_t* in,
                           unsigned inSize, void*) {
      const int chosen =
          nghttp2_select_next_protocol(const_cast<uint8_t**>(out), outSize, in, inSize);
      // Without a protocol in common the handshake goes on as if none had been offered. The choice
      // is not recorded, as Receive goes by the first bytes.
      return chosen < 0 ? SSL_TLSEXT_ERR_NOACK : SSL_TLSEXT_ERR_OK;
    };
    SSL_CTX_set_alpn_select_cb(context, choose, nullptr);
    return {};
  }

  Result<> Bind() {
    error_code failed;
    tcp::endpoint endpoint(asio::ip::make_address(options_.Address.String()), options_.Port);
    if (endpoint.address().is_unspecified()) acceptor_.open(tcp::v6(), failed);
    if (acceptor_.is_open()) {
      endpoint = {tcp::v6(), options_.Port};
      acceptor_.set_option(asio::ip::v6_only(false), failed);
    } else {
      acceptor_.open(endpoint.protocol(), failed);
    }
    // Each step runs only if those before it succeeded, so the error reported is the first.
    if (!failed) acceptor_.set_option(tcp::acceptor::reuse_address(true), failed);
    if (!failed) acceptor_.bind(endpoint, failed);
    if (!failed) acceptor_.listen(tcp::acceptor::max_listen_connections, failed);
    if (failed) {
      return Fail(Error::FromErrno("listen tcp",
                                   base::JoinHostPort(options_.Address.String(), options_.Port),
                                   failed.value()));
    }
    fcntl(acceptor_.native_handle(), F_SETFD, FD_CLOEXEC);
    return {};
  }

  void Accept() {
    acceptor_.async_accept([this](error_code failed, tcp::socket socket) {
      if (failed) {  // out of descriptors, most likely: trying again at once would spin
        pause_.expires_after(std::chrono::milliseconds(100));
        return pause_.async_wait([this](error_code) { Accept(); });
      }
      // Without room the socket is simply dropped, which closes it.
      if (MakeRoom()) {
        fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
        socket.set_option(tcp::no_delay(true), failed);
        const auto connection = std::make_shared<Connection>(
            std::move(socket), tls_ ? &*tls_ : nullptr, options_.Limits, workers_);
        connections_.push_back(connection);
        connection->Start();
      }
      Accept();
    });
  }

  bool MakeRoom() {
    // This must come first: the search below locks each entry without checking it for null. Closed
    // connections that still wait for a handler no longer count.
    connections_.remove_if([](const auto& weak) { return weak.expired() || !weak.lock()->Open(); });
    if (connections_.size() < options_.Limits.Concurrency) return true;
    const auto idle =
        std::ranges::find_if(connections_, [](auto& weak) { return !weak.lock()->Busy(); });
    // With four places, one taken by a busy connection and three by slow ones, the oldest slow one
    // goes. If all four are busy, the newcomer is turned away.
    if (idle != connections_.end()) idle->lock()->Close();
    return idle != connections_.end();
  }

  // The order of the members matters, as they are destroyed from the last to the first: the loop's
  // thread is joined, then the handlers are stopped and joined while the loop they post to still
  // exists, and the loop goes after that.
  const ServerOptions options_;
  std::optional<asio::ssl::context> tls_;
  asio::io_context loop_;
  tcp::acceptor acceptor_{loop_};
  asio::steady_timer pause_{loop_};
  std::list<std::weak_ptr<Connection>> connections_;  // oldest first
  Workers workers_;
  std::jthread thread_;
};

}  // namespace

// The socket is already listening when this returns, so clients can connect at once.
Result<std::unique_ptr<Server>> Server::Listen(ServerOptions options, Handler handler) {
  auto listener = std::make_unique<Listener>(std::move(options), std::move(handler));
  RETURN_IF_ERROR(listener->Start());
  return listener;
}

}  // namespace marrowgate::httpserver
