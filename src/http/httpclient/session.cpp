/*
 * Carries out one HTTP exchange at a time on a libcurl easy handle driven through a multi handle.
 * Exchange clears the easy handle, sets the transport and message options anew, and lets Perform
 * run until the transfer ends or a stop is requested; the outcome becomes a Response or, through
 * Describe, an Error. The multi handle is kept between exchanges and holds the open connections
 * for reuse. The easy handle is given bare pointers to the header lines, the body and the
 * response, so these must live until Perform returns.
 */
#include "http/httpclient/session.h"

#include <algorithm>

#include "base/text.h"

namespace marrowgate::httpclient {
namespace {

constexpr long kConnectSeconds = 30;
constexpr long kIdleSeconds = 90;
constexpr long kUploadBufferBytes = 256 << 10;
constexpr int kPollMillis = 1000;

using HeaderLines = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

Result<HeaderLines> MakeHeaderLines(const Request& request) {
  HeaderLines lines(nullptr, curl_slist_free_all);
  const auto add = [&](const std::string& line) {
    // Appending returns the head of the list, often the same pointer. Without the release, reset
    // would free the list that it is about to hold.
    lines.reset(curl_slist_append(lines.release(), line.c_str()));
  };
  for (const auto& [name, value] : request.Headers()) {
    // "Name;" is how libcurl is told to send a header with an empty value; "Name:" would drop it.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // A line break in a name or value would start another header, so control characters other than
    // tab fail the request.
    if (std::ranges::any_of(line, [](unsigned char c) { return c < ' ' && c != '\t'; })) {
      return Fail("invalid header field value for {}", base::Quote(name));
    }
    add(line);
  }
  // A name without a value only keeps the library from adding a header of its own.
  for (const char* unwanted : {"Accept:", "Content-Type:", "Expect:"}) add(unwanted);
  return lines;
}

// The ignored argument is the element size, which libcurl fixes at 1. Returning less than was
// offered would abort the transfer.
size_t AppendToBody(const char* data, size_t, size_t size, void* body) {
  static_cast<std::string*>(body)->append(data, size);
  return size;
}

CURLcode ConfigureTls(CURL*, void* context, void* config) {
  const bool ok = static_cast<const TlsConfig*>(config)->ApplyTo(static_cast<ssl_ctx_st*>(context));
  return ok ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

}  // namespace

Session::Session(const ClientOptions& options) : options_(options) {
  // A function-local static runs the global setup once, even if several threads create sessions,
  // and before the first handle exists.
  [[maybe_unused]] static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_.reset(curl_multi_init());
  easy_.reset(curl_easy_init());
}

Result<Response> Session::Exchange(const Request& request, const std::stop_token& stop) {
  ASSIGN_OR_RETURN(const HeaderLines headers, MakeHeaderLines(request));
  Response response;
  curl_easy_reset(easy_.get());
  SetTransport(request.Url());
  SetMessage(request);
  Set(CURLOPT_HTTPHEADER, headers.get());
  Set(CURLOPT_WRITEFUNCTION, AppendToBody);
  Set(CURLOPT_WRITEDATA, &response.Body);
  Set(CURLOPT_ERRORBUFFER, detail_.data());
  // The library writes here only on failure, so text from an earlier exchange has to be cleared.
  detail_[0] = '\0';

  const CURLcode code = Perform(stop);
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  // A status other than 0 means that the response had begun, which lets Describe tell a broken
  // body from a failed connection.
  if (code != CURLE_OK) return Fail(Describe(code, status != 0));
  response.Status = static_cast<int>(status);
  const char* location = nullptr;
  // Redirects are not followed but reported. The string belongs to the handle, hence the copy.
  curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_URL, &location);
  if (location) response.Location = location;
  return response;
}

void Session::SetTransport(const URL& url) {
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_QUICK_EXIT, 1L);  // a cancellation does not wait for the resolver
  Set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
  Set(CURLOPT_TCP_KEEPALIVE, 1L);
  Set(CURLOPT_MAXAGE_CONN, kIdleSeconds);
  Set(CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // Rounding up turns 400 microseconds into 1 ms; truncation would give 0, which libcurl reads as
  // no limit.
  Set(CURLOPT_TIMEOUT_MS,
      long{std::chrono::ceil<std::chrono::milliseconds>(options_.Timeout).count()});
  Set(CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
  // An empty string, unlike a null, also stops libcurl from looking for a proxy in the environment
  // itself.
  Set(CURLOPT_PROXY, options_.Proxy.For(url).c_str());
  Set(CURLOPT_NOPROXY, options_.Proxy.Exceptions.c_str());

  const bool verify = !options_.Tls.SkipsVerification();
  Set(CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
  Set(CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
  Set(CURLOPT_CAINFO, nullptr);  // the roots come with the configuration
  Set(CURLOPT_CAPATH, nullptr);
  Set(CURLOPT_SSL_CTX_FUNCTION, ConfigureTls);
  Set(CURLOPT_SSL_CTX_DATA, &options_.Tls);
}

void Session::SetMessage(const Request& request) {
  const std::string& method = request.Method();
  const std::string_view body = request.Body();
  Set(CURLOPT_URL, request.Url().String().c_str());
  Set(CURLOPT_USERAGENT, "marrowgate");
  Set(CURLOPT_ACCEPT_ENCODING, "gzip");
  Set(CURLOPT_CUSTOMREQUEST, method.c_str());
  // A custom method changes only the word that is sent. Without NOBODY the library would wait for
  // the body that the Content-Length of a HEAD response announces.
  if (method == "HEAD") {
    Set(CURLOPT_NOBODY, 1L);
  } else if (!body.empty() || method == "POST" || method == "PUT") {
    Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // The body is not copied, and the explicit size lets it contain zero bytes. An empty view may
    // hold a null pointer, which would make libcurl ask a read callback for the body.
    Set(CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
  }
}

CURLcode Session::Perform(const std::stop_token& stop) {
  CURLM* const multi = multi_.get();
  // Wakes the poll from the stopping thread, so that a cancellation need not wait out the poll
  // interval.
  const std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
  // This result stands if the loop ends through the stop request, even before the first step.
  CURLcode code = CURLE_ABORTED_BY_CALLBACK;
  curl_multi_add_handle(multi, easy_.get());
  for (int count = 0; !stop.stop_requested(); curl_multi_poll(multi, {}, 0, kPollMillis, {})) {
    if (curl_multi_perform(multi, &count) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    if (const CURLMsg* done = curl_multi_info_read(multi, &count)) {
      // The message is invalid once the easy handle is removed, so the result is copied first.
      code = done->data.result;
      break;
    }
  }
  curl_multi_remove_handle(multi, easy_.get());
  return code;
}

Error Session::Describe(CURLcode code, bool answered) const {
  const std::string detail = detail_[0] != '\0' ? detail_.data() : curl_easy_strerror(code);
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
      return Error("request canceled", std::make_error_code(std::errc::operation_canceled));
    case CURLE_OPERATION_TIMEDOUT: return Error(detail, std::make_error_code(std::errc::timed_out));
    case CURLE_GOT_NOTHING: return Error("EOF");
    default: break;
  }
  // A failed send stays a plain error even if a status had already arrived, since the body was not
  // what failed.
  if (!answered || code == CURLE_SEND_ERROR) return Error(detail);
  return Error("error reading response body: " + detail,
               std::make_error_code(std::errc::bad_message));
}

}  // namespace marrowgate::httpclient
