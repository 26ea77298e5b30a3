/*
 * Dispatches raw elements to their translators by numeric code. The row tables of the family
 * headers are merged at compile time into one array indexed by code, so a lookup at run time is a
 * bounds check and a load. TranslateRecord passes its elements one by one to TranslateElement,
 * which drops those without a translator or with a non-finite number and calls the function found.
 */
#include "translate/translate.h"

#include <array>
#include <cmath>
#include <span>

#include "translate/applications.h"
#include "translate/calix.h"
#include "translate/enumerations.h"
#include "translate/flow_exports.h"
#include "translate/ietf_mib.h"
#include "translate/ip.h"
#include "translate/ipfix.h"
#include "translate/mobile.h"
#include "translate/netscaler_flags.h"
#include "translate/primitives.h"
#include "translate/protocol_flags.h"
#include "translate/routing.h"
#include "translate/sflow_structures.h"
#include "translate/sflow_values.h"
#include "translate/sflow_words.h"
#include "translate/small_protocols.h"
#include "translate/snmp_types.h"
#include "translate/spans.h"
#include "translate/transport.h"
#include "translate/units.h"
#include "translate/vendors.h"

namespace marrowgate::translate {
namespace {

// A family is a header that ends in its rows. To add one, include it and name its rows here.
constexpr std::span<const Row> kFamilies[] = {
    kApplicationRows,     //
    kCalixRows,           //
    kEnumerationRows,     //
    kFlowExportRows,      //
    kIetfMibRows,         //
    kIpRows,              //
    kIpfixRows,           //
    kMobileRows,          //
    kNetscalerFlagRows,   //
    kPrimitiveRows,       //
    kProtocolFlagRows,    //
    kRoutingRows,         //
    kSflowStructureRows,  //
    kSflowValueRows,      //
    kSflowWordRows,       //
    kSmallProtocolRows,   //
    kSnmpTypeRows,        //
    kSpanRows,            //
    kTransportRows,       //
    kUnitRows,            //
    kVendorRows,          //
};

// One more than the highest code allowed. Raise it together with the constant of the same name in
// translate_test.cpp, whose loops run up to it.
constexpr uint32_t kCodeCount = 1100;

consteval std::array<Translator*, kCodeCount> IndexByCode() {
  std::array<Translator*, kCodeCount> table{};
  std::array<bool, kCodeCount> taken{};
  for (const auto rows : kFamilies) {
    for (const auto& [code, translator] : rows) {
      // Nothing is thrown at run time: in a consteval function, reaching a throw is a compile
      // error. That covers a duplicate code here as well as a code of kCodeCount or more, through
      // at().
      if (std::exchange(taken.at(code), true)) throw "two rows have the same code";
      table[code] = translator;
    }
  }
  return table;
}

constexpr auto translators = IndexByCode();

// NaN and the infinities have no JSON form, so a copy of one would cost the whole record.
bool IsNonFinite(const Value& value) {
  if (const auto number = value.AsFloat64()) return !std::isfinite(*number);
  if (const auto number = value.AsFloat32()) return !std::isfinite(*number);
  return false;
}

}  // namespace

// The bound is tested first, because codes come from the data and may be as large as UINT32_MAX. A
// code without a row holds a null pointer and counts as unknown.
bool HasTranslator(uint32_t code) { return code < kCodeCount && translators[code]; }

void TranslateElement(jzdata::RawIE& ie, jzdata::Record& record,
                      const jzdata::TranslateOptions& options) {
  if (!HasTranslator(ie.Translate) || IsNonFinite(ie.Value)) return;
  // The element refers to the caller's value and record, so a translator writes its fields
  // straight into that record.
  Element element{ie, record, options};
  translators[ie.Translate](element);
}

void TranslateRecord(jzdata::DecodedRecord& decoded, const jzdata::TranslateOptions& options) {
  for (jzdata::RawIE& ie : decoded.IEs) TranslateElement(ie, decoded.Record, options);
}

}  // namespace marrowgate::translate
