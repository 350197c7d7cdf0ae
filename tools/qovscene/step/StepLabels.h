// The labels a person reads for the semantic elements that a STEP model's annotations present:
// a geometric tolerance's kind, magnitude and datum references ("position 0.25 A B C"), a
// dimension's kind, value and bounds ("diameter 35 +0.1/-0.1"), a datum's letter ("datum A"),
// a datum target's ("datum target A1"), the datum that a datum feature defines ("datum A").
//
// Built once from the loaded model: one pass over its entities indexes what the labels need
// (each dimension's value representation and its plus/minus tolerance, the datum of each datum
// feature and target, the links with a placeholder that the reader keeps as entities of
// no known type); each label then follows the references of one element. A label that cannot be
// read (an entity of the wrong type, a value missing) is empty: no exception of Open CASCADE's
// leaves this class.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <StepData_StepModel.hxx>

#include "StepParts.h"

namespace qovscene::step {

class StepLabels {
 public:
  explicit StepLabels(const Handle(StepData_StepModel) & iModel);

  // The label of a tolerance, dimension, datum, datum target or datum feature; empty for any
  // other entity, and for one that gives no value (a tolerance without a magnitude, a dimension
  // without a value).
  std::string LabelOf(const Handle(Standard_Transient) & iSemanticElement) const;

  // The labels of the elements that one annotation presents, each label once, in the order
  // given, joined by "; " (the two frames of a composite callout); empty when none has one.
  std::string LabelOf(const std::vector<Handle(Standard_Transient)>& iSemanticElements) const;

  // A link of a presentation to its element in a form the reader has no class for: an
  // association with a placeholder (DRAUGHTING_MODEL_ITEM_ASSOCIATION_WITH_PLACEHOLDER) or of
  // another subtype, written plainly or as a complex instance. An item it identifies and the
  // element it links the item to.
  struct Link {
    Handle(Standard_Transient) item;
    Handle(Standard_Transient) element;
  };
  const std::vector<Link>& LinksWithoutClass() const { return mLinksWithoutClass; }

 private:
  using Entity = Handle(Standard_Transient);
  using Index = std::unordered_map<const Standard_Transient*, Entity>;

  void Enter(const Entity& iEntity);
  std::string Label(const Entity& iElement) const;
  std::string ToleranceLabel(const Entity& iTolerance) const;
  std::string ToleranceKind(const Entity& iTolerance) const;
  std::string DimensionLabel(const Entity& iDimension, const std::string& iKind) const;
  std::string DatumOf(const Entity& iFeature) const;
  std::vector<std::string> TypeNames(const Entity& iEntity) const;

  Handle(StepData_StepModel) mModel;
  Index mValues;   // dimension -> its dimensional characteristic representation
  Index mBounds;   // dimension -> its plus/minus tolerance
  Index mDatumOf;  // datum feature or datum target -> the datum it is related to
  std::vector<Link> mLinksWithoutClass;
  // Whether an entity's type is one that Enter reads.
  ByType<bool> mEntered;
};

}  // namespace qovscene::step
