/*
 * Runs a real server on a free local port and talks to it with curl for well-formed requests, or
 * through raw sockets for requests that are pipelined, broken or never finished. One handler
 * serves all tests and picks its behaviour by path; two atomic flags carry what happens on the
 * server's threads back to the test.
 */
#include "http/httpserver/server.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

#include <gmock/gmock.h>

#include "base/file_descriptor.h"
#include "base/thread.h"
#include "testkit/child_process.h"
#include "testkit/ports.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::httpserver {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::StartsWith;
using testkit::Must;

class ServerTest : public testing::Test {
 protected:
  void Listen(Limits limits = {}) {
    const auto handle = [this](const Request& request) -> Response {
      if (request.Path() == "/throw") throw std::runtime_error("secret");
      if (request.Path() == "/block") {
        blocked_ = true;
        // Destroying the server requests the stop, so the hour never holds up the end of a test.
        base::SleepWithContext(request.Stop, 1h);
      }
      if (request.Path() == "/large") {
        // The body must be more than the socket buffers hold, or the write would succeed with
        // nobody reading.
        return {.Body = std::string(16 << 20, 'x'),
                .OnWriteFailure = [this](auto&) { cut_ = true; }};
      }
      return {.Body = fmt::format("[{} {} {} {}]", request.Method, request.Path(),
                                  request.Query("q"), request.Body.size())};
    };
    server_ = Must(Server::Listen(
        {.Address = *base::IPAddress::Parse("127.0.0.1"), .Port = port_, .Limits = limits},
        handle));
  }

  base::FileDescriptor Send(std::string_view bytes) const {
    base::FileDescriptor fd(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address{AF_INET, htons(port_), {htonl(INADDR_LOOPBACK)}};
    EXPECT_EQ(connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    Must(base::WriteAll(fd.Get(), bytes, "request"));
    return fd;
  }

  // Returns only once the server closes the connection, so it checks that as well. A read that
  // fails counts as no answer.
  static std::string UntilClosed(const base::FileDescriptor& fd) {
    return base::ReadAll(fd.Get(), "answer").value_or("");
  }

  // Passing data makes every request a POST, even with an empty body.
  std::string Curl(std::string version, std::string path, std::string_view body = "") const {
    return testkit::RunCommand(
        {"curl", "-sS", version, "--data-binary", "@-", fmt::format("127.0.0.1:{}{}", port_, path)},
        body);
  }

  const uint16_t port_ = testkit::FreePort();
  std::atomic<bool> blocked_ = false;
  std::atomic<bool> cut_ = false;
  // Declared last and so destroyed first, while the flags its handler sets still exist.
  std::unique_ptr<Server> server_;
};

TEST_F(ServerTest, BothVersionsCarryLargeBodiesWithinTheLimit) {
  Listen();
  for (const auto* version : {"--http1.1", "--http2-prior-knowledge"}) {
    // The body is exactly the limit of 1 << 20 bytes, which still passes; "c+%64" decodes to "c
    // d".
    EXPECT_EQ(Curl(version, "/a%20b?x=1&q=c+%64", std::string(1 << 20, 'b')),
              "[POST /a b c d 1048576]");
    EXPECT_EQ(Curl(version, "/", std::string(2 << 20, 'b')), "413 Content Too Large\n");
    EXPECT_EQ(Curl(version, "/large").size(), 16U << 20);
    EXPECT_EQ(Curl(version, "/throw"), "500 Internal Server Error\n");
  }
}

TEST_F(ServerTest, PipelinedRequestsAreAnsweredInOrder) {
  Listen();
  // The answer to HEAD has no body, so the next status line follows its blank line directly. The
  // HTTP/1.0 request comes last because it ends the connection.
  const std::string answers =
      UntilClosed(Send("HEAD /1 HTTP/1.1\r\n\r\nPOST /2 HTTP/1.1\r\nTransfer-Encoding: "
                       "chunked\r\n\r\n2\r\nab\r\n0\r\n\r\nGET /3 HTTP/1.0\r\n\r\n"));
  EXPECT_THAT(answers, testing::ContainsRegex("\r\n\r\nHTTP/1.1 200.*POST /2  2.*GET /3  0"));
}

TEST_F(ServerTest, BadRequestsGetAnErrorAndSlowOnesAClosedConnection) {
  Listen({.Header = 2s, .Transfer = 2s});
  const auto silent = Send("");
  const auto slowHeader = Send("GET / HTTP/1.1\r\nHost:");
  const auto slowBody = Send("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab");
  EXPECT_THAT(UntilClosed(Send("\x16\x03\x01 nonsense\r\n\r\n")), StartsWith("HTTP/1.1 400"));
  // 70000 bytes exceed the 64 << 10 = 65536 allowed for headers.
  EXPECT_THAT(UntilClosed(Send("GET / HTTP/1.1\r\nA: " + std::string(70000, 'a'))),
              StartsWith("HTTP/1.1 431"));
  UntilClosed(Send("PRI * HTTP/2.0\r\n\r\nnonsense"));
  for (const auto* slow : {&silent, &slowHeader, &slowBody}) EXPECT_EQ(UntilClosed(*slow), "");
}

TEST_F(ServerTest, NeitherSlowClientsNorABlockedHandlerHoldUpOthers) {
  // With an hour for headers, no slow client times out: curl gets in only because the oldest is
  // displaced.
  Listen({.Header = 1h, .Concurrency = 4});
  const auto waiting = Send("GET /block HTTP/1.1\r\n\r\n");
  // From here the first connection counts as busy and keeps its place.
  ASSERT_TRUE(testkit::WaitFor([&] { return blocked_.load(); }));
  std::vector<base::FileDescriptor> slow;
  for (int i = 0; i < 10; ++i) slow.push_back(Send("GET"));
  EXPECT_EQ(Curl("--http1.1", "/"), "[POST /  0]");
}

TEST_F(ServerTest, AClientThatStopsReadingIsCutOffAndReported) {
  // The limit holds for each write, and runs out once the buffers are full.
  Listen({.Transfer = 100ms});
  const auto reader = Send("GET /large HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(testkit::WaitFor([&] { return cut_.load(); }));
}

}  // namespace
}  // namespace marrowgate::httpserver
