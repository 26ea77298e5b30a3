/*
 * Checks the words of span attributes against the fields they should write, including words that
 * must write nothing.
 */
#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

TEST(Spans, WordsBecomeTheFieldsThatPacketsGive) {
  ExpectCases({
      {1094, "ESTABLISHED", R"(l4.session.established=true x="ESTABLISHED")"},
      {1094, 1U, "l4.session.established=false x=1"},
      {1095, "Forward", R"(flow.direction.id=1 flow.direction.name="Egress")", kNoIDs},
      {1095, "ingress", ""},
      {1096, "Idle Timeout", R"(flow.end.reason.id=1 flow.end.reason.name="Idle Timeout")"},
      {1097, "ipv6", R"(x.name="IPv6" x.ver=6)"},
      {1097, "IPv6", ""},
      {1098, "SERVER", "flow.isServer=true"},
      {1098, "internal", ""},
      {1099, "UDP", R"(x.name="UDP")", kNoIDs},
      {1099, "aggfrag", R"(x.id=144 x.name="AGGFRAG")"},
      {1099, "reserved", R"(x.id=255 x.name="Reserved")"},
      {1099, "S\u212a\u0130P", R"(x.id=57 x.name="SKIP")"},
      {1099, "ip", ""},
  });
}

}  // namespace
}  // namespace marrowgate::translate
