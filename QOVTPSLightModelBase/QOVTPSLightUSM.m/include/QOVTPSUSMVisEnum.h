// The visibility code that a scene records for an annotation object (a set or an annotation).
#pragma once

#include <cstdint>

enum QOVTPSUSMVisEnum : int32_t {
  // No code: the overload holds no property for the object, or nothing was computed yet.
  // Never stored.
  QOVTPSUSMVisNone = 0,
  // The object's set is not enabled (for a set: the set itself). The show value is not kept.
  QOVTPSUSMVisDisabled = 1,
  // The set is enabled and the object is shown.
  QOVTPSUSMVisShown = 2,
  // The set is enabled and the object is not shown.
  QOVTPSUSMVisHidden = 3
};
