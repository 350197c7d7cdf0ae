// The parts of an entity that the reader gives undefined: a type it has no class for, or a
// complex instance of a combination of types it does not know, given as a chain of parts, each
// with its type and its parameters (a list parameter is a sub-entity of its own).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <Standard_Type.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_UndefinedEntity.hxx>
#include <TCollection_HAsciiString.hxx>

namespace qovscene::step {

using Entity = Handle(Standard_Transient);
using Undefined = Handle(StepData_UndefinedEntity);

// A text of the reader's, or empty when it has none.
std::string Text(const Handle(TCollection_HAsciiString) & iText);

// The part of an undefined entity that has the type (or whose type begins so), or null.
Undefined PartOf(const Entity& iEntity, const char* iType);
Undefined PartStartingWith(const Entity& iEntity, const char* iStart);

// True when a part of the entity has a type that iLike accepts.
bool HasPartLike(const Entity& iEntity, bool (*iLike)(const char*));

// The types of a geometric tolerance (any "..._TOLERANCE" but a plus/minus tolerance), and of a
// datum, datum feature or datum target.
bool IsToleranceType(const char* iType);
bool IsDatumType(const char* iType);

// Parameter n (from 1) of a part: the entity it names (null when it names none); the entities
// that it gives (the one it names, or those of the list it holds); its text, quotes undone.
Entity ParamEntity(const Undefined& iPart, int iNumber);
std::vector<Entity> ParamEntities(const Undefined& iPart, int iNumber);
std::optional<std::string> ParamText(const Undefined& iPart, int iNumber);

// The record of an entity as the text writes it, where the reader's class of it lost some of
// its parameters (one of a type the class does not take): an undefined entity, kept in the
// model's report; the entity itself when it is undefined already; else null.
Entity RecordOf(const Handle(StepData_StepModel) & iModel, const Entity& iEntity);

// The parameters of a record of type iType: the record itself when it is a plain instance (of
// iType or of a subtype, all its attributes in order), else its part of that type.
Undefined PlainOrPart(const Entity& iRecord, const char* iType);

// What an entity is, where its dynamic type alone says it: worked out once per type and kept,
// since a model holds a few hundred types over its hundreds of thousands of entities, and each
// test of a type's kinds walks its ancestors.
template <typename Answer>
class ByType {
 public:
  explicit ByType(std::function<Answer(const Handle(Standard_Type) &)> iAsk)
      : mAsk(std::move(iAsk)) {}

  Answer operator()(const Entity& iEntity) {
    const Handle(Standard_Type)& type = iEntity->DynamicType();
    const auto known = mAnswers.find(type.get());
    if (known != mAnswers.end()) return known->second;
    return mAnswers.emplace(type.get(), mAsk(type)).first->second;
  }

 private:
  std::function<Answer(const Handle(Standard_Type)&)> mAsk;
  std::unordered_map<const Standard_Type*, Answer> mAnswers;
};

}  // namespace qovscene::step
