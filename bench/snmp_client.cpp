// Links: snmpclient testkit
//
// What the client adds to a polled row of 31 bindings, against merely passing the same datagrams.
// Only the polling thread's CPU time counts, which on loopback includes delivering the request.
#include <netinet/in.h>
#include <sys/socket.h>

#include <utility>

#include <boost/asio/co_spawn.hpp>

#include "measure.h"
#include "snmp/pdu.h"
#include "snmp/snmpclient/client.h"
#include "snmp/usm_keys.h"
#include "testkit/results.h"
#include "testkit/udp_responder.h"

namespace marrowgate {
namespace {

namespace asio = boost::asio;

// Together 20,000 rows a round, the divisor of every figure that ThreadNanosPerRow returns.
constexpr int kDevices = 200;
constexpr int kRows = 100;

snmp::Packet InterfaceRow() {
  // The id must take four bytes: 2^30 encodes as a tag, a length and four bytes of content, the
  // six bytes that Run cuts off the front of the answer.
  snmp::Packet row{.RequestID = 1 << 30};
  for (int column = 1; column <= 31; ++column) {
    const snmp::OID oid = snmp::OID::Literal(".1.3.6.1.2.1.31.1.1.1").WithArc(column).WithArc(17);
    // The first four columns are text, the other 27 counters from 2^5 to 2^31, so the encoded
    // integers differ in length.
    row.VarBinds.push_back(
        column <= 4
            ? snmp::VarBind{jzdata::Value::FromBytes(base::AsBytes("GigabitEthernet1/0/17")), oid,
                            snmp::Asn1BER::OctetString}
            : snmp::VarBind{uint64_t{1} << column, oid, snmp::Asn1BER::Counter64});
  }
  return row;
}

// Reads the clock of the calling thread, so work has to do its polling there to be counted.
double ThreadNanosPerRow(auto work) {
  double best = std::numeric_limits<double>::max();
  for (int round = 0; round < bench::kRounds; ++round) {
    const double start = bench::CpuNanos(CLOCK_THREAD_CPUTIME_ID);
    work();
    best = std::min(best, bench::CpuNanos(CLOCK_THREAD_CPUTIME_ID) - start);
  }
  return best / (kDevices * kRows);
}

// One device: it sends a request only after the previous answer has come. A failed Get makes
// value() throw, which ends the coroutine and reaches the completion handler as failure.
asio::awaitable<void> Poll(snmpclient::Client& client, const snmp::BindingList& oids) {
  for (int row = 0; row < kRows; ++row) {
    const Result<snmp::Packet> answer = co_await client.Get(oids);
    bench::Keep(answer.value());
  }
}

double ClientNanos(uint16_t port, const snmp::BindingList& oids) {
  asio::io_context loop(1);
  snmpclient::Transport transport(loop);
  snmpclient::Client client(transport, {.Target = "127.0.0.1",
                                        .Port = port,
                                        .Version = snmp::Version::V2c,
                                        .Timeout = base::Seconds(1),
                                        .Retries = 9});
  testkit::Must(client.Connect());
  return ThreadNanosPerRow([&] {
    // Counts the polls still under way. The handlers hold a reference to it, so the lambda must
    // not return before it reaches zero; run_one lets the loop stop right there, even if other
    // work is pending.
    int running = kDevices;
    for (int i = 0; i < kDevices; ++i) {
      asio::co_spawn(loop, Poll(client, oids), [&](const std::exception_ptr& failure) {
        // Thrown out of run_one, so a single failed poll ends the whole measurement.
        if (failure) std::rethrow_exception(failure);
        --running;
      });
    }
    while (running > 0) loop.run_one();
  });
}

double BareNanos(uint16_t port, const base::Bytes& request) {
  const base::FileDescriptor fd(socket(AF_INET, SOCK_DGRAM, 0));
  const sockaddr_in to{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
  constexpr int kBurst = 50;  // fits the smallest receive buffer
  char answer[2048];
  return ThreadNanosPerRow([&] {
    for (int row = 0; row < kDevices * kRows; row += kBurst) {
      // A whole burst goes out before the first answer is read, 400 bursts to a round. As recv has
      // no timeout, each request needs its answer.
      for (int i = 0; i < kBurst; ++i) {
        sendto(fd.Get(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
      }
      for (int i = 0; i < kBurst; ++i) recv(fd.Get(), answer, sizeof answer, 0);
    }
  });
}

double UsmNanos(const base::Bytes& request, const base::Bytes& answer) {
  snmp::KeyCache cache;
  const auto user = snmp::UsmUser::From({"", 0, 0, "u", "", "", "sha256", "aes", "auth", "priv"});
  snmp::UsmKeys keys = snmp::UsmKeys::Localize(user.value(), "engine", cache).value();
  const snmp::V3Header header{.Level = snmp::SecurityLevel::AuthPriv};
  // Sealed once outside the clock. A call then covers one exchange on the client's side: sealing
  // the request, decoding the answer, checking it and, only if that succeeds, opening it.
  const base::Bytes sealed = keys.Seal(header, {}, answer).value();
  return bench::NanosPerCall(10000, [&] {
    bench::Keep(keys.Seal(header, {}, request));
    const snmp::Message message = snmp::DecodeMessage(sealed).value();
    bench::Keep(keys.Verify(message) && keys.Open(message));
  });
}

void Run() {
  const snmp::Packet row = InterfaceRow();
  snmp::OIDs columns;
  for (const snmp::VarBind& binding : row.VarBinds) columns.push_back(binding.OID);
  const snmp::BindingList oids(columns);
  const base::Bytes request = snmp::EncodeRequestPdu(snmp::PduType::Get, 1, oids);
  const base::Bytes answer = snmp::EncodePdu(row);

  // Everything after the request id is the same in each answer.
  const base::ByteView tail = snmp::BerReader(answer).Next().Content.subspan(6);
  // Answers with the prepared row under the id of the request, as a client matches answers by id.
  // Only the id and the enclosing lengths are written anew; answer[0] supplies the PDU's tag.
  const testkit::UdpResponder agent([&](base::ByteView datagram) {
    snmp::BerWriter pdu(answer.size());
    pdu.Nest(answer[0], [&] {
      pdu.Integer(snmp::DecodeMessage(datagram)->ID());
      pdu.Raw(tail);
    });
    return std::vector(1, snmp::EncodeMessage(snmp::Version::V2c, "", pdu.Take()));
  });

  const double bare = BareNanos(agent.Port(), snmp::EncodeMessage(snmp::Version::V2c, "", request));
  const double client = ClientNanos(agent.Port(), oids);
  bench::Report("decoding an answer", bench::NanosPerCall(10000, [&] {
                  bench::Keep(snmp::DecodePdu(snmp::BerReader(answer).Next()));
                }));
  bench::Report("the same under sha256 and aes, with sealing the request",
                UsmNanos(request, answer));
  bench::Report("a bare sendto and recv", bare);
  bench::Report("a Get", client);
  bench::ReportAtMost("a Get / a bare sendto and recv", client / bare, 2);
}

}  // namespace
}  // namespace marrowgate

int main() { marrowgate::Run(); }
