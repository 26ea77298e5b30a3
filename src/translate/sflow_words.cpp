/*
 * Splits sFlow integers that pack several values or stand for names, and writes the parts as
 * fields of the element. The functions that take a word shift and mask it, then hand the pieces to
 * Element or to the name lookups of netenum. The last two copy the raw value instead, one if the
 * path has bytes, the other if the options ask for samples.
 */
#include "translate/sflow_words.h"

#include <fmt/format.h>

#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

// The bits above the value are a format, and only format 0 names an interface: 1 is the reason for
// a discard, 2 a count of interfaces.
void AssignInterface(Element& e, uint64_t word, int valueBits) {
  // The word has 64 bits, so the expanded form may shift by 32. With 30 value bits, 0x40000005
  // shifts to 1 and is dropped, while 5 shifts to 0 and is written.
  if (word >> valueBits != 0) return;
  e.Set("flow"_field.Child(e.IE.Name.Text()).Child("netif.index"), word);
}

}  // namespace

void sflowNetifFormatValue(Element& e, uint64_t word) { AssignInterface(e, word, 30); }

void sflowNetifFormatValueExpand(Element& e, uint64_t word) { AssignInterface(e, word, 32); }

void sflowIfStatus(Element& e, uint64_t word) {
  e.SetEnum(netenum::SflowIfStatusName, "admin.id", "admin.name", word & 1);
  e.SetEnum(netenum::SflowIfStatusName, "oper.id", "oper.name", word >> 1 & 1);
}

void sflowFcRouteMetric(Element& e, uint64_t word) {
  // The names count from 1, so a clear top bit gives type 1 and a set one type 2.
  e.SetEnum(netenum::IetfFcRouteTypeName, "type.id", "type.name", (word >> 31) + 1);
  e.SetEnum(netenum::IetfFcRouteProtoName, "proto.id", "proto.name", word >> 24 & 0x7F);
  e.Set("metric", word & 0xFFFFFF);
}

void sflowHostMachineType(Element& e, uint64_t code) {
  if (const auto name = netenum::SflowHostMachineTypeName(code))
    e.Set("arch", Value::Static(*name));
}

void sflowHostOsName(Element& e, uint64_t code) {
  e.SetName(netenum::SflowHostOsName, "family", code);
  e.SetName(netenum::SflowHostOsDetail, "distro", code);
}

void sflowHttpMethod(Element& e, uint64_t code) {
  if (code != kNotAvailable32) e.SetName(netenum::SflowHttpMethodName, "method", code);
}

void sflowHttpVersion(Element& e, uint64_t word) {
  // Thousands hold the major version: 1001 becomes "1.1" and 2000 becomes "2.0".
  if (word < 1000 || word == kNotAvailable32) return;
  e.Set("ver", fmt::format("{}.{}", word / 1000, word % 1000));
}

void sflowAsPathRaw(Element& e, base::ByteView path) {
  if (!path.empty()) e.Set(e.Raw());
}

void sflowL2SectionSample(Element& e) {
  if (e.Options.SflowFlowsKeepSamples) e.Set(e.Raw());
}

}  // namespace marrowgate::translate
