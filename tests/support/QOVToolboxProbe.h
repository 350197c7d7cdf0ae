// Reaches the toolbox's private operations from the tests, by their own names.
#pragma once

#include <utility>

#include "QOVTPSUSMToolbox.h"

// Defines a static forwarder under the operation's own name. Forwarding keeps a caller's variable
// bound to a reference parameter, so outputs come back through it; a null pointer argument must be
// written nullptr, because a forwarded literal 0 is an int and no longer converts to a pointer.
// The plain auto return gives the result by value.
#define QOV_PROBE(Name)                                          \
  template <class... Args>                                       \
  static auto Name(Args&&... iArgs) {                            \
    return QOVTPSUSMToolbox::Name(std::forward<Args>(iArgs)...); \
  }

// Access to private members is checked here, inside this struct, so the toolbox's friend
// declaration must match its name.
struct QOVTPSUSMToolboxProbe {
  static constexpr int kReportSize = QOVTPSUSMToolbox::kReportSize;
  QOV_PROBE(FormatFailureReport)
  QOV_PROBE(ReportFailure)
  QOV_PROBE(DumpObjAlias)
  QOV_PROBE(ComputeLightObjUSMVisStatus)
  QOV_PROBE(GetOverloadProperty)
  QOV_PROBE(CreateOverloadProperty)
  QOV_PROBE(GetLightObjUSMVis)
  QOV_PROBE(GetRepInstOfRepRef)
  QOV_PROBE(GetRepRefOfRepInst)
  QOV_PROBE(GetRepRefOfPLMRef)
  QOV_PROBE(GetFirstLevelRepRefFromPLMRef)
  QOV_PROBE(GetAllLevelsRepRefFromPLMRef)
  QOV_PROBE(GetRepRefListFromCtx)
  QOV_PROBE(GetLightSetOfRepRef)
  QOV_PROBE(GetSetsOfRepRef)
  QOV_PROBE(LoadLightSetOfRepRef)
  QOV_PROBE(LoadSetsOfRepRef)
  QOV_PROBE(GetLightSetFromLightObj)
  QOV_PROBE(IsLightObjALightSet)
  QOV_PROBE(GetLightObjUUID)
  QOV_PROBE(GetRepRefOfLightSet)
  QOV_PROBE(GetRepRefFromLightObj)
  QOV_PROBE(GetLightObjShowStatus)
  QOV_PROBE(GetLightSetEnableStatus)
  QOV_PROBE(SetLightSetEnableStatus)
  QOV_PROBE(GetLightObjEnableStatus)
  QOV_PROBE(GrabSet)
  QOV_PROBE(GrabLightObj)
};

#undef QOV_PROBE

using Toolbox = QOVTPSUSMToolboxProbe;
