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

}  // namespace marrowgate::translate
