#include <utility>

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "base/text.h"
#include "http/httpserver/protocol.h"

namespace marrowgate::httpserver {
namespace {

namespace http = boost::beast::http;

class Http1 final : public Protocol {
 public:
  Http1(const Limits& limits, Dispatch dispatch)
      : limits_(limits), dispatch_(std::move(dispatch)) {}

  void Receive(std::string_view bytes) override {
    input_ += bytes;
    while (!input_.empty() && WantsInput() && ParseSome()) {
    }
  }

  void Respond(int, const Response& response) override {
    const auto status = static_cast<http::status>(response.Status);
    output_ += fmt::format("HTTP/1.1 {} {}\r\n", response.Status,
                           std::string_view(http::obsolete_reason(status)));
    for (const auto& [name, value] : response.Headers)
      output_ += fmt::format("{}: {}\r\n", name, value);
    output_ += keepAlive_ ? "\r\n" : "Connection: close\r\n\r\n";
    if (!isHead_) output_ += response.Body;
    phase_ = keepAlive_ ? Phase::Idle : Phase::Finished;
    Receive({});  // the next request may be here already
  }

  std::string TakeOutput() override { return std::exchange(output_, {}); }
  Phase CurrentPhase() const override { return phase_; }
  bool WantsInput() const override { return phase_ < Phase::Handler; }

 private:
  // Returns false if more bytes are needed.
  bool ParseSome() {
    if (phase_ == Phase::Idle) {
      phase_ = Phase::Header;
      parser_.emplace();
      parser_->header_limit(limits_.HeaderBytes);
      parser_->body_limit(limits_.BodyBytes);
    }
    // Beast 1.81 asserts if a chunked body that has come to its last chunk is offered fewer bytes
    // than that chunk takes, "0\r\n\r\n"; the body cannot end with fewer anyway.
    if (parser_->is_header_done() && parser_->chunked() && input_.size() < 5) return false;
    boost::system::error_code failure;
    const size_t used = parser_->put(boost::asio::buffer(input_), failure);
    input_.erase(0, used);
    if (failure == http::error::need_more && input_.size() <= limits_.HeaderBytes) return false;
    // A header that comes at once is taken whole. Beast then counts its limit only from the fields,
    // so that whether a header passes would depend on how the client's bytes were cut up.
    if (!failure && phase_ == Phase::Header && parser_->is_header_done() &&
        used > limits_.HeaderBytes) {
      failure = http::error::header_limit;
    }

    if (failure) {
      Refuse(failure);
    } else if (parser_->is_done()) {
      Deliver(parser_->release());
    } else if (std::exchange(phase_, Phase::Body) == Phase::Header &&
               base::EqualFold(parser_->get()[http::field::expect], "100-continue")) {
      output_ += "HTTP/1.1 100 Continue\r\n\r\n";
    }
    return true;
  }

  void Deliver(http::request<http::string_body> message) {
    Request request{.Method = message.method_string(),
                    .Target = message.target(),
                    .Body = std::move(message.body())};
    for (const auto& field : message) {
      request.Headers.emplace(base::ToLower(field.name_string()), field.value());
    }
    keepAlive_ = message.version() >= 11 && message.keep_alive();
    isHead_ = message.method() == http::verb::head;
    phase_ = Phase::Handler;
    dispatch_(0, std::move(request));
  }

  void Refuse(const boost::system::error_code& failure) {
    keepAlive_ = isHead_ = false;
    phase_ = Phase::Handler;
    if (failure == http::error::header_limit) return dispatch_(0, Refusal(kHeaderTooLarge));
    if (failure == http::error::body_limit) return dispatch_(0, Refusal(kBodyTooLarge));
    dispatch_(0, Fail("{}", failure.message()));
  }

  const Limits limits_;
  const Dispatch dispatch_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string input_;
  std::string output_;
  Phase phase_ = Phase::Idle;
  bool keepAlive_ = true;
  bool isHead_ = false;
};

}  // namespace

std::unique_ptr<Protocol> NewHttp1(const Limits& limits, Protocol::Dispatch dispatch) {
  return std::make_unique<Http1>(limits, std::move(dispatch));
}

}  // namespace marrowgate::httpserver
