/*
 * Maps the words of flow span attributes to the numeric codes that packets carry, so both end up
 * in the same fields. Most translators fold the text to lower case, find its position in a word
 * list with CodeOf, and let a netenum lookup write the id and name. Direction and end reason go to
 * fixed flow fields through AssignUnder, while network type and transport write below the
 * element's own name. A word that is in no list writes nothing, except that the connection state
 * is always copied.
 */
#include "translate/spans.h"

#include <algorithm>
#include <span>
#include <string>

#include "base/text.h"
#include "jzdata/attrs.h"
#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

// The words of a list stand for consecutive codes.
constexpr std::string_view kDirectionsFrom0[] = {"reverse", "forward"};
// Position matters in these lists: a word added or removed in the middle renumbers those after it.
constexpr std::string_view kEndReasonsFrom1[] = {
    "idle timeout", "active timeout", "end of flow detected", "forced end", "lack of resources"};
// The main list ends with "aggfrag" at 144, so the codes from 253 have a list of their own instead
// of a long run of fillers.
constexpr std::string_view kTransportsFrom253[] = {"test1", "test2", "reserved"};
// clang-format off
constexpr std::string_view kTransportsFrom0[] = {
    "hopopt", "icmp", "igmp", "ggp", "ipv4", "stream", "tcp", "cbt", "egp", "igp", "bbn-rcc-mon",
    "nvp-ii", "pup", "argus", "emcon", "xnet", "chaos", "udp", "mux", "dcn-meas", "hmp", "prm",
    "idp", "trunk-1", "trunk-2", "leaf-1", "leaf-2", "rdp", "irtp", "tp4", "netblt", "mfe-nsp",
    "merit-inp", "dccp", "3pc", "idpr", "xtp", "ddp", "idpr-cmtp", "tp++", "il", "ipv6", "sdrp",
    "ipv6-route", "ipv6-frag", "idrp", "rsvp", "gre", "dsr", "bna", "esp", "ah", "inlsp", "swipe",
    "narp", "mobile", "tlsp", "skip", "icmpv6", "ipv6-nonxt", "ipv6-opts", "any-host-internal",
    "cftp", "any-local-network", "sat-expak", "kryptolan", "rvd", "ippc",
    "any-distributed-file-system", "sat-mon", "visa", "ipcv", "cpnx", "cphb", "wsn", "pvp",
    "br-sat-mon", "sun-nd", "wb-mon", "wb-expak", "iso-ip", "vmtp", "secure-vmtp", "vines", "ttp",
    "nsfnet-igp", "dgp", "tcf", "eigrp", "ospfigp", "sprite-rpc", "larp", "mtp", "ax.25", "ipip",
    "micp", "scc-sp", "etherip", "encap", "any-private-encryption-scheme", "gmtp", "ifmp", "pnni",
    "pim", "aris", "scps", "qnx", "active-networks", "ipcomp", "snp", "compaq-peer", "ipx-in-ip",
    "vrrp", "pgm", "any-0-hop-protocol", "l2tp", "ddx", "iatp", "stp", "srp", "uti", "smp", "sm",
    "ptp", "isis-over-ipv4", "fire", "crtp", "crudp", "sscopmce", "iplt", "sps", "pipe", "sctp",
    "fc", "rsvp-e2e-ignore", "mobility-header", "udplite", "mpls-in-ip", "manet", "hip", "shim6",
    "wesp", "rohc", "ethernet-in-ipv4", "aggfrag",
};
// clang-format on

// Enough of Unicode's lower-casing to compare with ASCII words: only two other letters become
// ASCII.
std::string Fold(std::string_view text) {
  constexpr std::pair<std::string_view, std::string_view> kLetters[] = {{"\u212a", "k"},
                                                                        {"\u0130", "i"}};
  std::string folded = base::ToLower(text);
  for (const auto& [upper, lower] : kLetters) {
    // The position need not move on after a replacement: the ASCII letter put there can't match
    // again, and the string gets shorter each time.
    for (size_t at = 0; (at = folded.find(upper, at)) != std::string::npos;) {
      folded.replace(at, upper.size(), lower);
    }
  }
  return folded;
}

// Matches exactly, so the word must be folded already. The code is the position plus `first`:
// "forced end" is at index 3 of a list from 1 and gives 4. An unknown word gives nullopt, which
// callers take as nothing to write.
std::optional<uint64_t> CodeOf(std::string_view word, std::span<const std::string_view> words,
                               uint64_t first) {
  const auto found = std::ranges::find(words, word);
  if (found == words.end()) return std::nullopt;
  return first + (found - words.begin());
}

// Writes to the fixed field `name`, not below the element's name, but still in the element's
// direction. KeepLevel::Always keeps the id even where the options ask for none.
void AssignUnder(Element& e, FieldName name, EnumLookup lookup, std::optional<uint64_t> code) {
  if (!code) return;
  e.Record.AssignEnumKeyValueFromRaw(lookup, "id", "name", name, *code, e.IE.Rev, KeepLevel::Always,
                                     e.Options.KeepIDs);
}

}  // namespace

void flowSpanConnectionState(Element& e) {
  // A value that is not text folds to the empty string, so the flag is written as false rather
  // than left out. The raw value is then copied with its case intact.
  e.Set("l4.session.established"_field, Fold(e.Raw().AsText().value_or("")) == "established");
  e.Set(e.Raw());
}

void flowSpanFlowDirection(Element& e, std::string_view text) {
  AssignUnder(e, jzdata::AttrFlowDirection(), netenum::IanaIpfixFlowDirectionName,
              CodeOf(Fold(text), kDirectionsFrom0, 0));
}

void flowEndReasonFromIEStringValue(Element& e, std::string_view text) {
  AssignUnder(e, jzdata::AttrFlowEndReason(), netenum::IanaIpfixFlowEndReasonName,
              CodeOf(Fold(text), kEndReasonsFrom1, 1));
}

void flowSpanNetworkType(Element& e, std::string_view text) {
  // Compared without folding, so "IPv6" writes nothing.
  if (text != "ipv4" && text != "ipv6") return;
  e.SetEnum(netenum::IanaIPVerName, "ver", "name", text == "ipv4" ? 4 : 6, KeepLevel::UnlessNone);
}

void flowSpanKind(Element& e, std::string_view text) {
  const std::string kind = Fold(text);
  // Any other kind leaves the flag absent, which differs from false.
  if (kind == "client" || kind == "server") e.Set(jzdata::AttrFlowIsServer(), kind == "server");
}

void flowSpanNetworkTransport(Element& e, std::string_view text) {
  const std::string word = Fold(text);
  auto protocol = CodeOf(word, kTransportsFrom0, 0);
  if (!protocol) protocol = CodeOf(word, kTransportsFrom253, 253);
  // With UnlessNone the id goes when the options keep none, and "UDP" then gives just its name.
  if (protocol) e.SetEnum(netenum::IanaIPProtoName, "id", "name", *protocol, KeepLevel::UnlessNone);
}

}  // namespace marrowgate::translate
