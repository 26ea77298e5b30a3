#pragma once

#include "jzdata/field_name.h"

// The names of fields that several kinds of input write, and later stages read.
namespace marrowgate::jzdata {

inline FieldName AttrFlowDirection() { return "flow.direction"_field; }
inline FieldName AttrFlowEndReason() { return "flow.end.reason"_field; }
inline FieldName AttrFlowIsServer() { return "flow.isServer"_field; }

}  // namespace marrowgate::jzdata
