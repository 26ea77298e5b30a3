/*
 * Serves HTTP/2 on one connection by feeding bytes to an nghttp2 session and collecting the bytes
 * that it wants to send. Receive triggers the static callbacks, which gather each request in a
 * Stream and dispatch it once the client has ended its side. Respond stores the answer in the same
 * Stream and queues it; the body is pulled out later, while TakeOutput runs. The stream id serves
 * as the exchange number between dispatch and Respond, and the entry lives until nghttp2 reports
 * the stream closed.
 */
#include <algorithm>
#include <vector>

#include <nghttp2/nghttp2.h>

#include "base/bytes.h"
#include "base/text.h"
#include "http/httpserver/protocol.h"

namespace marrowgate::httpserver {
namespace {

constexpr uint32_t kMaxStreams = 16;
// The size is checked before each piece is taken, so one output may exceed it by the last piece.
constexpr size_t kWriteSize = 64 << 10;

class Http2 final : public Protocol {
 public:
  Http2(const Limits& limits, Dispatch dispatch) : limits_(limits), dispatch_(std::move(dispatch)) {
    nghttp2_session_callbacks* callbacks = nullptr;
    if (nghttp2_session_callbacks_new(&callbacks) != 0) throw std::bad_alloc();
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, OnBeginHeaders);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, OnHeader);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, OnData);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, OnFrame);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, OnClose);
    // The session copies the callback table, so the table can be deleted at once, and before the
    // throw so that it does not leak. The session also keeps this pointer, so the object must stay
    // at its address.
    const int failed = nghttp2_session_server_new(&session_, callbacks, this);
    nghttp2_session_callbacks_del(callbacks);
    if (failed) throw std::bad_alloc();
    const nghttp2_settings_entry streams = {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxStreams};
    // This only queues the settings; they leave with the first TakeOutput.
    nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, &streams, 1);
  }
  ~Http2() override { nghttp2_session_del(session_); }

  void Receive(std::string_view bytes) override {
    // The flag stays set after a fatal error, and the short circuit then keeps further bytes away
    // from the session.
    broken_ = broken_ ||
              nghttp2_session_mem_recv(session_, base::AsBytes(bytes).data(), bytes.size()) < 0;
  }

  void Respond(int exchange, const Response& response) override {
    const auto stream = streams_.find(exchange);
    if (stream == streams_.end()) return;  // the client has reset it
    stream->second.Phase = Phase::Body;    // from here it waits for the client again
    // For HEAD the answer stays empty, so ReadAnswer ends the body at once while the headers go
    // out unchanged.
    if (stream->second.Request.Method != "HEAD") stream->second.Answer = response.Body;

    std::vector<std::pair<std::string, std::string>> headers = {
        {":status", std::to_string(response.Status)}};
    // HTTP/2 requires header names in lower case.
    for (const auto& [name, value] : response.Headers)
      headers.emplace_back(base::ToLower(name), value);
    std::vector<nghttp2_nv> pairs;
    for (auto& [name, value] : headers) {
      // The pairs point into the strings of `headers`, so that list must be complete before the
      // first pair is made and must live until the response is submitted.
      pairs.push_back({reinterpret_cast<uint8_t*>(name.data()),
                       reinterpret_cast<uint8_t*>(value.data()), name.size(), value.size()});
    }
    // nghttp2 keeps this pointer and reads the answer later. Entries of a std::map do not move
    // when others come or go, so it stays valid until OnClose erases the stream.
    const nghttp2_data_provider body = {{.ptr = &stream->second}, ReadAnswer};
    nghttp2_submit_response(session_, exchange, pairs.data(), pairs.size(), &body);
  }

  std::string TakeOutput() override {
    std::string output;
    while (output.size() < kWriteSize) {
      const uint8_t* data = nullptr;
      const ssize_t size = nghttp2_session_mem_send(session_, &data);
      broken_ = broken_ || size < 0;
      if (size <= 0) break;
      // The bytes belong to the session and last only until its next send call, so they are copied
      // immediately.
      output += base::AsText({data, static_cast<size_t>(size)});
    }
    return output;
  }

  Phase CurrentPhase() const override {
    if (!WantsInput()) return Phase::Finished;
    Phase phase = Phase::Idle;
    // The connection reports its most advanced stream: one in Handler outweighs another that still
    // waits for its body. This relies on the order of the enumerators.
    for (const auto& [id, stream] : streams_) phase = std::max(phase, stream.Phase);
    return phase;
  }

  bool WantsInput() const override { return !broken_ && nghttp2_session_want_read(session_); }

 private:
  // One request and its answer. Sent counts the bytes of Answer already handed over and never
  // exceeds its size.
  struct Stream {
    httpserver::Phase Phase = Phase::Header;
    httpserver::Request Request;
    size_t HeaderBytes = 0;
    std::optional<std::errc> Refused;
    std::string Answer;
    size_t Sent = 0;
  };

  static Http2& Self(void* self) { return *static_cast<Http2*>(self); }

  static Stream* Find(void* self, int32_t id) {
    const auto stream = Self(self).streams_.find(id);
    return stream == Self(self).streams_.end() ? nullptr : &stream->second;
  }

  static int OnBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* self) {
    // Trailers announce headers a second time for the same stream; try_emplace then keeps what has
    // been gathered.
    Self(self).streams_.try_emplace(frame->hd.stream_id);
    return 0;
  }

  static int OnHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* nameData,
                      size_t nameSize, const uint8_t* valueData, size_t valueSize, uint8_t,
                      void* self) {
    Stream* stream = Find(self, frame->hd.stream_id);
    if (!stream) return 0;
    const std::string_view name = base::AsText({nameData, nameSize});
    const std::string_view value = base::AsText({valueData, valueSize});
    stream->HeaderBytes += nameSize + valueSize;
    // Names and values both count, pseudo-headers included: ":method" with "GET" adds 10. Once the
    // sum is over the limit, further headers are counted but no longer stored.
    if (stream->HeaderBytes > Self(self).limits_.HeaderBytes) {
      stream->Refused = kHeaderTooLarge;
    } else if (name == ":method") {
      stream->Request.Method = value;
    } else if (name == ":path") {
      stream->Request.Target = value;
    } else {
      stream->Request.Headers.emplace(name, value);
    }
    return 0;
  }

  static int OnData(nghttp2_session*, uint8_t, int32_t id, const uint8_t* data, size_t size,
                    void* self) {
    Stream* stream = Find(self, id);
    if (!stream) return 0;
    // The piece that would pass the limit is not stored: with a limit of 100 and 90 bytes held, a
    // piece of 20 marks the stream refused and the body stays at 90. Reading goes on, and the
    // refusal is reported when the stream ends.
    if (stream->Request.Body.size() + size > Self(self).limits_.BodyBytes) {
      stream->Refused = kBodyTooLarge;
    } else {
      stream->Request.Body += base::AsText({data, size});
    }
    return 0;
  }

  static int OnFrame(nghttp2_session*, const nghttp2_frame* frame, void* self) {
    Stream* stream = Find(self, frame->hd.stream_id);
    // Other frames, such as window updates, say nothing about the progress of the request and must
    // not change the phase.
    if (!stream || (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA)) return 0;
    stream->Phase = frame->hd.flags & NGHTTP2_FLAG_END_STREAM ? Phase::Handler : Phase::Body;
    if (stream->Phase == Phase::Handler) {
      // The request is copied, not moved, because Respond still needs its method to recognise
      // HEAD.
      Self(self).dispatch_(frame->hd.stream_id, stream->Refused ? Refusal(*stream->Refused)
                                                                : Result<Request>(stream->Request));
    }
    return 0;
  }

  static int OnClose(nghttp2_session*, int32_t id, uint32_t, void* self) {
    // This runs after a complete answer as well as after a reset. A Respond that comes later finds
    // no entry and does nothing.
    Self(self).streams_.erase(id);
    return 0;
  }

  static ssize_t ReadAnswer(nghttp2_session*, int32_t, uint8_t* out, size_t room, uint32_t* flags,
                            nghttp2_data_source* source, void*) {
    Stream& stream = *static_cast<Stream*>(source->ptr);
    // Copies at most `room` bytes from where the last call stopped. An answer of 40000 bytes with
    // room for 16384 goes out as 16384, 16384 and 7232, and the last call sets the end flag.
    const size_t size = stream.Answer.copy(reinterpret_cast<char*>(out), room, stream.Sent);
    stream.Sent += size;
    if (stream.Sent == stream.Answer.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(size);
  }

  const Limits limits_;
  const Dispatch dispatch_;
  std::map<int32_t, Stream> streams_;
  nghttp2_session* session_ = nullptr;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<Protocol> NewHttp2(const Limits& limits, Protocol::Dispatch dispatch) {
  return std::make_unique<Http2>(limits, std::move(dispatch));
}

}  // namespace marrowgate::httpserver
