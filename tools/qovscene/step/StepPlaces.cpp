// Where an annotation's semantic element belongs: a part, one placed instance, or an assembly.
#include "StepPlaces.h"

#include <utility>

#include <Interface_UndefinedContent.hxx>
#include <Standard_Failure.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepDimTol_GeometricTolerance.hxx>
#include <StepDimTol_GeometricToleranceTarget.hxx>
#include <StepRepr_CharacterizedDefinition.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepRepr_ShapeAspect.hxx>
#include <StepRepr_ShapeAspectRelationship.hxx>
#include <StepShape_DimensionalLocation.hxx>
#include <StepShape_DimensionalSize.hxx>

namespace qovscene::step {
namespace {

// Elements that name elements (a tolerance of a dimension), paths whose component is a path, and
// aspects tied to aspects are followed this deep, no deeper: a file may make them circular.
constexpr int kDeepest = 8;

bool IsUndefined(const Entity& iEntity) {
  return !iEntity.IsNull() && iEntity->IsKind(STANDARD_TYPE(StepData_UndefinedEntity));
}

bool IsPlain(const Entity& iEntity) {
  const auto undefined = Handle(StepData_UndefinedEntity)::DownCast(iEntity);
  return !undefined.IsNull() && !undefined->IsComplex();
}

int ParamCount(const Undefined& iPart) {
  return iPart.IsNull() || iPart->UndefinedContent().IsNull()
             ? 0
             : iPart->UndefinedContent()->NbParams();
}

bool IsDimensionEntity(const Entity& iEntity) {
  return iEntity->IsKind(STANDARD_TYPE(StepShape_DimensionalSize)) ||
         iEntity->IsKind(STANDARD_TYPE(StepShape_DimensionalLocation)) ||
         !PartStartingWith(iEntity, "DIMENSIONAL_SIZE").IsNull() ||
         !PartStartingWith(iEntity, "DIMENSIONAL_LOCATION").IsNull();
}

// The two aspects of a location, or of any shape aspect relationship, as the text writes them
// (name, description, relating, related), where the reader's class lost them.
std::pair<Entity, Entity> RelatedAspects(const Handle(StepData_StepModel) & iModel,
                                         const Entity& iRelationship) {
  Entity relating;
  Entity related;
  if (const auto known = Handle(StepRepr_ShapeAspectRelationship)::DownCast(iRelationship);
      !known.IsNull()) {
    relating = known->RelatingShapeAspect();
    related = known->RelatedShapeAspect();
    if (!relating.IsNull() && !related.IsNull()) return {relating, related};
  }
  const Entity record = RecordOf(iModel, iRelationship);
  Undefined part = IsPlain(record) ? Handle(StepData_UndefinedEntity)::DownCast(record)
                                   : PartOf(record, "SHAPE_ASPECT_RELATIONSHIP");
  if (part.IsNull()) part = PartStartingWith(record, "DIMENSIONAL_LOCATION");
  if (relating.IsNull()) relating = ParamEntity(part, 3);
  if (related.IsNull()) related = ParamEntity(part, 4);
  return {relating, related};
}

}  // namespace

StepPlaces::StepPlaces(const Handle(StepData_StepModel) & iModel,
                       std::unordered_map<const Standard_Transient*, std::size_t> iDefinitions,
                       std::unordered_map<const Standard_Transient*, std::size_t> iUsages,
                       const StepModel& iTaken)
    : mModel(iModel),
      mDefinitions(std::move(iDefinitions)),
      mUsages(std::move(iUsages)),
      mUsageList(iTaken.usages),
      mAssembly(iTaken.definitions.size(), false) {
  for (const Usage& usage : mUsageList) mAssembly[usage.parent] = true;
  if (mModel.IsNull()) return;
  ByType<bool> mayTie([](const Handle(Standard_Type) & iType) {
    return iType->SubType(STANDARD_TYPE(StepRepr_ShapeAspectRelationship)) ||
           iType->SubType(STANDARD_TYPE(StepData_UndefinedEntity));
  });
  const int count = mModel->NbEntities();
  for (int i = 1; i <= count; ++i) {
    const Entity entity = mModel->Value(i);
    if (entity.IsNull() || !mayTie(entity)) continue;
    try {
      Tie(entity);
    } catch (const Standard_Failure&) {
      // A relationship that cannot be read ties nothing.
    }
  }
}

void StepPlaces::Tie(const Entity& iRelationship) {
  // A location relates the aspects it measures between; it ties no aspect to another.
  if (IsDimensionEntity(iRelationship)) return;
  if (IsUndefined(iRelationship) && PartOf(iRelationship, "SHAPE_ASPECT_RELATIONSHIP").IsNull())
    return;
  const auto [relating, related] = RelatedAspects(mModel, iRelationship);
  if (relating.IsNull() || related.IsNull() || relating == related) return;
  mTied[relating.get()].push_back(related);
  mTied[related.get()].push_back(relating);
}

Place StepPlaces::OfElement(const Entity& iElement) const {
  try {
    return Element(iElement, 0);
  } catch (const Standard_Failure&) {
    mOpen.clear();
    return Place();
  }
}

Place StepPlaces::OfAspect(const Entity& iAspect) const {
  try {
    return Aspect(iAspect, 0);
  } catch (const Standard_Failure&) {
    mOpen.clear();
    return Place();
  }
}

bool StepPlaces::IsAssembly(long iDefinition) const {
  return iDefinition >= 0 && static_cast<std::size_t>(iDefinition) < mAssembly.size() &&
         mAssembly[iDefinition];
}

long StepPlaces::DefinitionOfShape(const Entity& iShape) const {
  const auto shape = Handle(StepRepr_ProductDefinitionShape)::DownCast(iShape);
  if (shape.IsNull()) return -1;
  const auto found = mDefinitions.find(shape->Definition().ProductDefinition().get());
  return found == mDefinitions.end() ? -1 : static_cast<long>(found->second);
}

// A usage, or the chain of usages a multi-level reference designator lists (its last attribute:
// id, name, description, relating, related, reference designator, location); empty when one of
// them is no usage of the file's.
std::vector<std::size_t> StepPlaces::UsagesOf(const Entity& iLocation) const {
  if (iLocation.IsNull()) return {};
  if (iLocation->IsKind(STANDARD_TYPE(StepRepr_NextAssemblyUsageOccurrence))) {
    const auto found = mUsages.find(iLocation.get());
    if (found == mUsages.end()) return {};
    return {found->second};
  }
  const Undefined designator = PartOf(iLocation, "MULTI_LEVEL_REFERENCE_DESIGNATOR");
  std::vector<std::size_t> chain;
  for (const Entity& usage : ParamEntities(designator, ParamCount(designator))) {
    const auto found = mUsages.find(usage.get());
    if (found == mUsages.end()) return {};
    chain.push_back(found->second);
  }
  return chain;
}

Place StepPlaces::Element(const Entity& iElement, int iDepth) const {
  if (iElement.IsNull() || iDepth > kDeepest) return Place();
  if (const auto size = Handle(StepShape_DimensionalSize)::DownCast(iElement); !size.IsNull()) {
    Entity aspect = size->AppliesTo();
    if (aspect.IsNull())
      aspect = ParamEntity(PlainOrPart(RecordOf(mModel, iElement), "DIMENSIONAL_SIZE"), 1);
    return Aspect(aspect, iDepth + 1);
  }
  if (iElement->IsKind(STANDARD_TYPE(StepShape_DimensionalLocation)) ||
      (IsUndefined(iElement) && !PartStartingWith(iElement, "DIMENSIONAL_LOCATION").IsNull())) {
    // Measured between two aspects: where both belong, else the assembly that one of them is in
    // (a distance between two placed instances belongs to the assembly that places them).
    const auto [relating, related] = RelatedAspects(mModel, iElement);
    Place a = Aspect(relating, iDepth + 1);
    Place b = Aspect(related, iDepth + 1);
    if (a.definition < 0) return b;
    if (b.definition < 0 || a == b) return a;
    if (!a.path.empty() || IsAssembly(a.definition)) return {a.definition, {}};
    if (!b.path.empty() || IsAssembly(b.definition)) return {b.definition, {}};
    return a;
  }
  if (IsUndefined(iElement) && !PartStartingWith(iElement, "DIMENSIONAL_SIZE").IsNull()) {
    // (applies to, name)
    return Aspect(ParamEntity(PlainOrPart(iElement, "DIMENSIONAL_SIZE"), 1), iDepth + 1);
  }
  Entity target;
  bool tolerance = false;
  if (const auto known = Handle(StepDimTol_GeometricTolerance)::DownCast(iElement);
      !known.IsNull()) {
    tolerance = true;
    target = known->TolerancedShapeAspect().Value();
  } else if (HasPartLike(iElement, IsToleranceType)) {
    tolerance = true;
  }
  if (tolerance) {
    // (name, description, magnitude, toleranced shape aspect): a shape aspect, a dimension, or
    // the shape of a whole definition.
    if (target.IsNull()) {
      const Entity record = RecordOf(mModel, iElement);
      Undefined part = PartOf(record, "GEOMETRIC_TOLERANCE");
      if (part.IsNull() && IsPlain(record))
        part = Handle(StepData_UndefinedEntity)::DownCast(record);
      target = ParamEntity(part, 4);
    }
    if (target.IsNull()) return Place();
    if (IsDimensionEntity(target)) return Element(target, iDepth + 1);
    if (target->IsKind(STANDARD_TYPE(StepRepr_ProductDefinitionShape)))
      return {DefinitionOfShape(target), {}};
    return Aspect(target, iDepth + 1);
  }
  // A datum, datum feature or datum target is an aspect itself.
  if (iElement->IsKind(STANDARD_TYPE(StepRepr_ShapeAspect)) || HasPartLike(iElement, IsDatumType))
    return Aspect(iElement, iDepth + 1);
  return Place();
}

Place StepPlaces::Aspect(const Entity& iAspect, int iDepth) const {
  if (iAspect.IsNull() || iDepth > kDeepest) return Place();
  if (const Undefined path = PartOf(iAspect, "COMPONENT_PATH_SHAPE_ASPECT"); !path.IsNull())
    return ComponentPath(iAspect, path, iDepth);
  long definition = -1;
  if (const auto aspect = Handle(StepRepr_ShapeAspect)::DownCast(iAspect); !aspect.IsNull())
    definition = DefinitionOfShape(aspect->OfShape());
  // (name, description, of shape, product definitional), in the record where the reader's class
  // lost it, or in the SHAPE_ASPECT part of a form it has no class for.
  if (definition < 0)
    definition =
        DefinitionOfShape(ParamEntity(PlainOrPart(RecordOf(mModel, iAspect), "SHAPE_ASPECT"), 3));
  if (!IsAssembly(definition)) return {definition, {}};

  // An aspect of an assembly's shape belongs where the aspects tied to it all do (a composite
  // of the aspects of one placed instance belongs to that instance); else to the assembly.
  Place own{definition, {}};
  const auto tied = mTied.find(iAspect.get());
  if (tied == mTied.end()) return own;
  // Each such aspect is worked out once. A tie back to one being worked out (a circle of ties)
  // says nothing; an aspect whose every tie leads back so says nothing either, and is worked out
  // again where it is met outside the circle.
  if (const auto known = mTiedPlaces.find(iAspect.get()); known != mTiedPlaces.end())
    return known->second;
  mOpen.insert(iAspect.get());
  Place agreed;
  bool agree = true;
  bool followed = false;
  for (const Entity& other : tied->second) {
    if (mOpen.count(other.get()) != 0) continue;
    followed = true;
    const Place place = Aspect(other, iDepth + 1);
    if (place.definition < 0) continue;
    if (agreed.definition < 0) {
      agreed = place;
    } else if (!(agreed == place)) {
      agree = false;
      break;
    }
  }
  mOpen.erase(iAspect.get());
  if (!followed) return Place();
  Place place = agree && agreed.definition >= 0 ? agreed : own;
  mTiedPlaces.emplace(iAspect.get(), place);
  return place;
}

// (name, description, of shape, product definitional, location, component shape aspect) for a
// plain instance; in a complex one, its own part holds the last two, its SHAPE_ASPECT part the
// first four. The path is the location's usages from the assembly the aspect is of, then those
// of its component aspect where that is a path itself. A path that does not lead from that
// assembly to the component aspect's definition is the component aspect's.
Place StepPlaces::ComponentPath(const Entity& iAspect, const Undefined& iPath, int iDepth) const {
  const bool plain = IsPlain(iAspect);
  const Entity shape = ParamEntity(plain ? iPath : PartOf(iAspect, "SHAPE_ASPECT"), 3);
  const Entity location = ParamEntity(iPath, plain ? 5 : 1);
  const Entity component = ParamEntity(iPath, plain ? 6 : 2);
  Place inner = Aspect(component, iDepth + 1);
  const long start = DefinitionOfShape(shape);
  const std::vector<std::size_t> chain = UsagesOf(location);
  if (start < 0 || chain.empty() ||
      mUsageList[chain.front()].parent != static_cast<std::size_t>(start))
    return inner;
  for (std::size_t u = 1; u < chain.size(); ++u)
    if (mUsageList[chain[u]].parent != mUsageList[chain[u - 1]].child) return inner;
  const auto end = static_cast<long>(mUsageList[chain.back()].child);
  if (inner.definition >= 0 && inner.definition != end) return inner;
  Place place{start, chain};
  if (inner.definition == end)
    place.path.insert(place.path.end(), inner.path.begin(), inner.path.end());
  return place;
}

}  // namespace qovscene::step
