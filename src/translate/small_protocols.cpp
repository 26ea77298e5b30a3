/*
 * Turns single values of certificates, CoAP, NTP, RTCP and TLS into typed fields. The three ASN.1
 * entry points differ in the parsers they try and share AssignAsn1Time, which scales to the
 * precision in the options. The others split or scale one integer by fixed arithmetic.
 */
#include "translate/small_protocols.h"

#include <iterator>

#include <fmt/format.h>

#include "base/time_text.h"
#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

// Certificates are dated from before 1970 to the year 9999.
void AssignAsn1Time(Element& e, const Result<base::Asn1Time>& time) {
  if (!time) return;
  // The parsed time counts milliseconds. The last second of 9999 is about 2.5e20 nanoseconds, more
  // than 64 bits hold, so the product needs 128.
  const __int128 nanos = __int128{time->time_since_epoch().count()} * 1'000'000;
  const __int128 count = nanos / e.Options.TimestampPrecision.count();
  // A time that fits neither 64-bit type is left out rather than wrapped.
  if (count < INT64_MIN || count > UINT64_MAX) return;
  e.Set(count < 0 ? Value(static_cast<int64_t>(count)) : Value(static_cast<uint64_t>(count)));
}

}  // namespace

void asn1UtcTime(Element& e, std::string_view text) {
  AssignAsn1Time(e, base::ParseAsn1UTCTime(text));
}

void asn1GenTime(Element& e, std::string_view text) {
  AssignAsn1Time(e, base::ParseAsn1GeneralizedTime(text));
}

void asn1Time(Element& e, std::string_view text) {
  const auto utc = base::ParseAsn1UTCTime(text);
  // The two-digit-year form is tried first, and the generalized form only if that fails.
  AssignAsn1Time(e, utc ? utc : base::ParseAsn1GeneralizedTime(text));
}

// RFC 7252, section 3. Code 0 marks an empty message.
void coapCode(Element& e, uint64_t code) {
  if (code == 0) return;
  // Code 69 is 2 * 32 + 5: class 2, detail 5, written as response code 205.
  const uint64_t codeClass = code / 32, detail = code % 32;
  e.SetEnum(netenum::IetfCoapClassName, "class.id", "class.name", codeClass);
  if (codeClass == 0) {
    e.SetEnum(netenum::IetfCoapReqMethodName, "req.method.id", "req.method.name", detail);
  } else {
    e.SetEnum(netenum::IetfCoapRespCodeName, "resp.code.id", "resp.code.name",
              codeClass * 100 + detail);
  }
}

void ntpShortFormat(Element& e, uint64_t word) {
  // The high half is whole units, the low half 65536ths: 0x18000 gives 1 + 0.5.
  e.Set(static_cast<float>(word >> 16) + static_cast<float>(word & 0xFFFF) / 65536);
}

void rtcpFraction(Element& e, uint64_t fraction) {
  e.Set(static_cast<float>(fraction) / 256 * 100);
}

void tlsVersion(Element& e, uint64_t word) {
  static constexpr std::string_view kNames[] = {"SSL 3.0", "TLS 1.0", "TLS 1.1",
                                                "TLS 1.2", "TLS 1.3", "TLS 1.4"};
  const uint64_t major = word >> 8, minor = word & 0xFF;
  if (major == 3 && minor < std::size(kNames)) return e.Set("ver", Value::Static(kNames[minor]));
  e.Set("ver", fmt::format("unknown (major: {}, minor: {})", major, minor));
}

}  // namespace marrowgate::translate
