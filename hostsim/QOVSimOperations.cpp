// The one list of the operations the stand-in journals. An operation that starts to enter
// the journal is added here; the stand-in's tests check that every operation a play of the
// module journals is listed.
#include <algorithm>

#include "QOVSimOperations.h"

namespace qovsim {

// The vector is built on the first call, and later calls return the same one, so callers may keep
// the reference. IsJournaledOperation searches it by halves, which works only while the names
// stand in the byte order std::string compares by: capitals come before small letters. That is why
// "QOVIVisProperties::GetPropertiesAtt" precedes "QOVInstantiateComponent" ('V' before 'n'), and
// "fct_RetrieveMetaObject" comes last. A name put in by an order that ignores case could make the
// search miss it or its neighbours.
const std::vector<std::string>& JournaledOperations() {
  static const std::vector<std::string> kOperations = {
      "AddDictionary",
      "QOVBaseUnknown::GetImpl",
      "QOVBaseUnknown::operator new",
      "QOVDevelopmentStage",
      "QOVFillDictionary",
      "QOVGetEnv",
      "QOVIAlias::GetAlias",
      "QOVIAlias::SetAlias",
      "QOVIKORRepRefFilter::IsRepRefExcluded",
      "QOVIKORSetVisuForDisplay::GetVisuForDisplay",
      "QOVIKORSetVisuForDisplay::SetVisuForDisplay",
      "QOVIModelEvents::Dispatch",
      "QOVIPLMNavInstance::GetReference",
      "QOVIPLMNavOccurrence::GetReference",
      "QOVIPLMNavOccurrence::ListChildOccurrences",
      "QOVIPLMNavReference::ListChildEntities",
      "QOVIPLMNavReference::ListOccurrences",
      "QOVIPLMNavRepInstance::GetRepReference",
      "QOVIPLMNavRepReference::ListRepInstances",
      "QOVITPSLightObj::GetLightSet",
      "QOVITPSLightObj::GetUUID",
      "QOVITPSLightSet::GetOwner",
      "QOVITPSLightSetServices::LoadLightSet",
      "QOVITPSMemberList::GetCount",
      "QOVITPSMemberList::GetItem",
      "QOVITPSSetEnable::ApplyEnable",
      "QOVITPSSetEnable::GetEnable",
      "QOVITPSSetEnable::SetEnable",
      "QOVITPSSetMembers::GetMemberListA",
      "QOVITPSSetMembers::GetMemberListB",
      "QOVITPSSetMembers::GetMemberListC",
      "QOVITPSSetMembers::GetMemberListD",
      "QOVITPSStreamUnstreamServices::FindLightSet",
      "QOVIUSMState::GetOverload",
      "QOVIVisProperties::GetPropertiesAtt",
      "QOVInstantiateComponent",
      "QOVKORInstantiateComponentBase",
      "QOVTPSInstantiateComponentBase",
      "QOVUSMMonitor::GetCurrentState",
      "QOVUSMObject::SetObject",
      "QOVUSMOverload::GetPhysicalObject",
      "QOVUSMOverload::GetProperty",
      "QOVUSMProperty::GetNameList",
      "QOVUSMProperty::GetValue",
      "QOVUSMProperty::SetNameList",
      "QOVUSMProperty::SetValue",
      "QOVVisPropertiesValues::GetShow",
      "QOVVisPropertiesValues::GetShowAttr",
      "QOVVisPropertiesValues::SetShowAttr",
      "QueryInterface",
      "Tie_Construct",
      "Tie_Destruct",
      "Tie_Query",
      "Tie_StackCtx::Run",
      "fct_RetrieveMetaObject",
  };
  return kOperations;
}

// The whole name must match, class part and case included: "QOVUSMProperty::SetValue" is found,
// while "SetValue" or "qovgetenv" is not. An empty name gives false. The binary search relies on
// the order of the list above and does not check it.
bool IsJournaledOperation(const std::string& iOp) {
  const std::vector<std::string>& operations = JournaledOperations();
  return std::binary_search(operations.begin(), operations.end(), iOp);
}

}  // namespace qovsim
