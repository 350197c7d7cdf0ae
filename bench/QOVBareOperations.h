// The baselines of whole operations, for benchmarks that run them on more than one scenario:
// each makes exactly the host calls its operation makes on the successful path.
#pragma once

#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"
#include "QOVVisualization.h"

namespace qovbench {

// GrabRepRef's calls: the record of each set of the overload's representation and of its
// annotations (bench_capture.cpp).
HRESULT GrabRepRefBare(QOVUSMOverload* iOverload);
// UpdateRepInstOfRepRef's calls: each set's enable flags from its code, and its owner
// notified (bench_restore.cpp).
HRESULT UpdateRepInstOfRepRefBare(QOVUSMOverload* iOverload);
// GetPropertiesAtt's calls: the object's show attribute under the state (bench_properties.cpp).
HRESULT GetPropertiesAttBare(QOVBaseUnknown* iObject, QOVBaseUnknown* iState,
                             QOVVisPropertiesValues& ioValues);

}  // namespace qovbench
