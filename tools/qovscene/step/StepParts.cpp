// The parts of an entity that the reader gives undefined.
#include "StepParts.h"

#include <cstring>

#include <Interface_ReportEntity.hxx>
#include <Interface_UndefinedContent.hxx>
#include <TCollection_HAsciiString.hxx>

#include "StepText.h"

namespace qovscene::step {
namespace {

bool StartsWith(const std::string& iText, const char* iStart) {
  // Searching backwards from position 0 leaves only the start to test, so a long text is not
  // scanned.
  return iText.rfind(iStart, 0) == 0;
}

}  // namespace

std::string Text(const Handle(TCollection_HAsciiString) & iText) {
  return iText.IsNull() ? std::string() : std::string(iText->ToCString());
}

// The match is exact: "DIMENSIONAL_SIZE" does not find a part whose type merely begins so, which
// is what PartStartingWith is for. The cast gives null for an entity the reader does have a class
// for, so the loop is skipped and the result is null.
Undefined PartOf(const Entity& iEntity, const char* iType) {
  for (Undefined part = Handle(StepData_UndefinedEntity)::DownCast(iEntity); !part.IsNull();
       part = part->Next()) {
    const char* type = part->StepType();
    if (type != nullptr && std::string(type) == iType) return part;
  }
  return Undefined();
}

Undefined PartStartingWith(const Entity& iEntity, const char* iStart) {
  for (Undefined part = Handle(StepData_UndefinedEntity)::DownCast(iEntity); !part.IsNull();
       part = part->Next()) {
    const char* type = part->StepType();
    if (type != nullptr && StartsWith(type, iStart)) return part;
  }
  return Undefined();
}

Entity ParamEntity(const Undefined& iPart, int iNumber) {
  // A null part is accepted, so the result of PartOf can be passed straight in without a test.
  if (iPart.IsNull() || iPart->UndefinedContent().IsNull()) return Entity();
  const Handle(Interface_UndefinedContent) content = iPart->UndefinedContent();
  if (iNumber < 1 || iNumber > content->NbParams() || !content->IsParamEntity(iNumber))
    return Entity();
  return content->ParamEntity(iNumber);
}

std::vector<Entity> ParamEntities(const Undefined& iPart, int iNumber) {
  const Entity entity = ParamEntity(iPart, iNumber);
  const auto list = Handle(StepData_UndefinedEntity)::DownCast(entity);
  // A parameter that is no list gives a vector of one entity, or an empty one when it names none.
  if (list.IsNull() || !list->IsSub())
    return entity.IsNull() ? std::vector<Entity>{} : std::vector{entity};
  std::vector<Entity> entities;
  const Handle(Interface_UndefinedContent) content = list->UndefinedContent();
  // Literals and null references are skipped, so positions in the result need not match those in
  // the list: (#5,$,#7) gives two entities, with #7 second.
  for (int i = 1; !content.IsNull() && i <= content->NbParams(); ++i)
    if (content->IsParamEntity(i) && !content->ParamEntity(i).IsNull())
      entities.push_back(content->ParamEntity(i));
  return entities;
}

std::optional<std::string> ParamText(const Undefined& iPart, int iNumber) {
  if (iPart.IsNull() || iPart->UndefinedContent().IsNull()) return std::nullopt;
  const Handle(Interface_UndefinedContent) content = iPart->UndefinedContent();
  if (iNumber < 1 || iNumber > content->NbParams() ||
      content->ParamType(iNumber) != Interface_ParamText)
    return std::nullopt;
  const std::string written = Text(content->ParamValue(iNumber));
  std::string text;
  // A text that StringOf cannot decode is returned as written; nullopt is kept for a parameter
  // that is absent or not a text.
  return StringOf(written, text) ? text : written;
}

bool IsToleranceType(const char* iType) {
  static constexpr char kEnd[] = "_TOLERANCE";
  const std::size_t length = std::strlen(iType);
  // sizeof counts the closing null, so the ending is 10 characters long. "FLATNESS_TOLERANCE" has
  // 18 and is compared from offset 8. The length test comes first to keep that offset from falling
  // before the start of a shorter name.
  return length > sizeof kEnd - 1 && std::strcmp(iType + length - (sizeof kEnd - 1), kEnd) == 0 &&
         std::strcmp(iType, "PLUS_MINUS_TOLERANCE") != 0;
}

bool IsDatumType(const char* iType) {
  return std::strcmp(iType, "DATUM") == 0 || std::strcmp(iType, "DATUM_FEATURE") == 0 ||
         std::strcmp(iType, "DATUM_TARGET") == 0 ||
         std::strcmp(iType, "PLACED_DATUM_TARGET_FEATURE") == 0;
}

Entity RecordOf(const Handle(StepData_StepModel) & iModel, const Entity& iEntity) {
  if (iEntity.IsNull()) return Entity();
  if (iEntity->IsKind(STANDARD_TYPE(StepData_UndefinedEntity))) return iEntity;
  const Standard_Integer number = iModel.IsNull() ? 0 : iModel->Number(iEntity);
  // Number 0 stands for both a null model and an entity outside the model, and must be ruled out
  // before the report is asked for.
  if (number == 0 || !iModel->IsErrorEntity(number)) return Entity();
  const Handle(Interface_ReportEntity) report = iModel->ReportEntity(number);
  return report.IsNull() || !report->HasContent() ? Entity() : report->Content();
}

Undefined PlainOrPart(const Entity& iRecord, const char* iType) {
  Undefined record = Handle(StepData_UndefinedEntity)::DownCast(iRecord);
  // The type of a plain record is not compared with iType, since a subtype carries its own name;
  // the caller must already know that the entity is of that kind.
  if (!record.IsNull() && !record->IsComplex()) return record;
  return PartOf(iRecord, iType);
}

bool HasPartLike(const Entity& iEntity, bool (*iLike)(const char*)) {
  for (Undefined part = Handle(StepData_UndefinedEntity)::DownCast(iEntity); !part.IsNull();
       part = part->Next()) {
    const char* type = part->StepType();
    // The null test comes first because the predicates pass the type straight to strlen and
    // strcmp.
    if (type != nullptr && iLike(type)) return true;
  }
  return false;
}

}  // namespace qovscene::step
