#pragma once

#include <cstdint>

#include "jzdata/record.h"
#include "jzdata/translate_options.h"

// Raw elements to typed fields. Nothing here keeps state, fails or logs: a value that a translator
// cannot read, like a code that has no translator, writes nothing.
namespace marrowgate::translate {

/// Translates the elements in order, so the last to write a field decides it. A few translators
/// leave the element's value in a normalised form.
void TranslateRecord(jzdata::DecodedRecord& decoded, const jzdata::TranslateOptions& options);

/// The same for one element.
void TranslateElement(jzdata::RawIE& ie, jzdata::Record& record,
                      const jzdata::TranslateOptions& options);

bool HasTranslator(uint32_t code);

/// The kind of raw value that the translator of `code` writes as it is under the element's own
/// name, and does nothing else with; Null if there is none. Setting such a value is all that
/// translating it would do, so a caller that resolves its codes once may skip the translator.
jzdata::Value::Kind WritesUnchanged(uint32_t code);

}  // namespace marrowgate::translate
