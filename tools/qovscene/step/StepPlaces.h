// Where the semantic element of an annotation belongs in a STEP model's product structure: the
// shape of a part (wherever the part is placed), one placed instance of a part or a
// sub-assembly (a component path from an assembly down to it), or the shape of an assembly.
//
// An element names what it annotates through its shape aspects: a tolerance its toleranced
// aspect (or the dimension it tolerances), a size the aspect it applies to, a location its two
// aspects, a datum, datum feature or datum target itself. An aspect belongs to the definition
// whose shape it is of, except:
// - a component path shape aspect (COMPONENT_PATH_SHAPE_ASPECT: name, description, of_shape,
//   product_definitional, location, component_shape_aspect), whose location is a next assembly
//   usage occurrence or a multi-level reference designator (a chain of them) from the assembly
//   it is of down to the part of its component aspect: that placed instance;
// - an aspect of an assembly's shape (a composite shape aspect, a datum...) that shape aspect
//   relationships tie to other aspects: the one place they all belong to, where they agree;
// - a location whose two aspects belong to different places, one of them in an assembly: that
//   assembly.
// The reader has no class for a component path: it is read as an undefined entity, and the
// entities that name one as the text writes them (the reader's classes drop a parameter of a
// type they do not take).
#pragma once

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <StepData_StepModel.hxx>

#include "StepModel.h"
#include "StepParts.h"

namespace qovscene::step {

struct Place {
  long definition = -1;             // index into the definitions; -1 when the file does not say
  std::vector<std::size_t> path{};  // as Annotation::path
  bool operator==(const Place& iOther) const {
    return definition == iOther.definition && path == iOther.path;
  }
};

class StepPlaces {
 public:
  // iDefinitions and iUsages give the index of each product definition and usage entity;
  // iModel's usages their parents and children.
  StepPlaces(const Handle(StepData_StepModel) & iModel,
             std::unordered_map<const Standard_Transient*, std::size_t> iDefinitions,
             std::unordered_map<const Standard_Transient*, std::size_t> iUsages,
             const StepModel& iTaken);

  // The place of a tolerance, dimension, datum, datum feature or datum target, in any form the
  // reader gives it; none for another entity. Nothing of Open CASCADE's is thrown.
  Place OfElement(const Entity& iElement) const;
  // The place of a shape aspect, in any form.
  Place OfAspect(const Entity& iAspect) const;

 private:
  Place Element(const Entity& iElement, int iDepth) const;
  Place Aspect(const Entity& iAspect, int iDepth) const;
  Place ComponentPath(const Entity& iAspect, const Undefined& iPath, int iDepth) const;
  long DefinitionOfShape(const Entity& iShape) const;
  std::vector<std::size_t> UsagesOf(const Entity& iLocation) const;
  bool IsAssembly(long iDefinition) const;
  void Tie(const Entity& iRelationship);

  Handle(StepData_StepModel) mModel;
  std::unordered_map<const Standard_Transient*, std::size_t> mDefinitions;
  std::unordered_map<const Standard_Transient*, std::size_t> mUsages;
  std::vector<Usage> mUsageList;
  std::vector<bool> mAssembly;
  // Each aspect, the aspects that a shape aspect relationship ties it to (either way round).
  std::unordered_map<const Standard_Transient*, std::vector<Entity>> mTied;
  // The places of the assembly's aspects that ties were followed for, and those being worked
  // out: kept across calls, so that each is worked out once however many elements name it.
  mutable std::unordered_map<const Standard_Transient*, Place> mTiedPlaces;
  mutable std::unordered_set<const Standard_Transient*> mOpen;
};

}  // namespace qovscene::step
