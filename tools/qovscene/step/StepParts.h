// The parts of an entity that the reader gives undefined: a type it has no class for, or a
// complex instance of a combination of types it does not know, given as a chain of parts, each
// with its type and its parameters (a list parameter is a sub-entity of its own).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <StepData_UndefinedEntity.hxx>

namespace qovscene::step {

using Entity = Handle(Standard_Transient);
using Undefined = Handle(StepData_UndefinedEntity);

// The part of an undefined entity that has the type (or whose type begins so), or null.
Undefined PartOf(const Entity& iEntity, const char* iType);
Undefined PartStartingWith(const Entity& iEntity, const char* iStart);

// True when a part of the entity has a type that iLike accepts.
bool HasPartLike(const Entity& iEntity, bool (*iLike)(const char*));

// Parameter n (from 1) of a part: the entity it names (null when it names none); the entities
// that it gives (the one it names, or those of the list it holds); its text, quotes undone.
Entity ParamEntity(const Undefined& iPart, int iNumber);
std::vector<Entity> ParamEntities(const Undefined& iPart, int iNumber);
std::optional<std::string> ParamText(const Undefined& iPart, int iNumber);

}  // namespace qovscene::step
