// The labels of the semantic elements that a STEP model's annotations present, read from the
// entities the reader loads. Open CASCADE gives an entity as a class of its own, as one of its
// classes for a known complex instance (a geometric tolerance with datum references and
// modifiers, say), or, for a type or a complex instance it does not know, as an undefined entity:
// a chain of parts, each with its type and its parameters. Every reading below takes each form
// the reader gives. An entity that the reader could not read in full (a parameter of a type its
// class does not take: a measure representation item as a tolerance's magnitude, say) keeps its
// record in the model's report, as an undefined entity; what its class lost is read from there.
#include "StepLabels.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <Interface_UndefinedContent.hxx>
#include <Standard_Failure.hxx>
#include <StepBasic_MeasureValueMember.hxx>
#include <StepBasic_MeasureWithUnit.hxx>
#include <StepData_UndefinedEntity.hxx>
#include <StepDimTol_Datum.hxx>
#include <StepDimTol_DatumFeature.hxx>
#include <StepDimTol_DatumOrCommonDatum.hxx>
#include <StepDimTol_DatumReference.hxx>
#include <StepDimTol_DatumReferenceCompartment.hxx>
#include <StepDimTol_DatumReferenceElement.hxx>
#include <StepDimTol_DatumSystem.hxx>
#include <StepDimTol_DatumSystemOrReference.hxx>
#include <StepDimTol_DatumTarget.hxx>
#include <StepDimTol_GeneralDatumReference.hxx>
#include <StepDimTol_GeoTolAndGeoTolWthDatRef.hxx>
#include <StepDimTol_GeoTolAndGeoTolWthDatRefAndGeoTolWthMod.hxx>
#include <StepDimTol_GeoTolAndGeoTolWthDatRefAndModGeoTolAndPosTol.hxx>
#include <StepDimTol_GeoTolAndGeoTolWthMod.hxx>
#include <StepDimTol_GeometricTolerance.hxx>
#include <StepDimTol_GeometricToleranceType.hxx>
#include <StepDimTol_GeometricToleranceWithDatumReference.hxx>
#include <StepDimTol_HArray1OfDatumReferenceCompartment.hxx>
#include <StepDimTol_HArray1OfDatumReferenceElement.hxx>
#include <StepDimTol_HArray1OfDatumSystemOrReference.hxx>
#include <StepRepr_CompShAspAndDatumFeatAndShAsp.hxx>
#include <StepRepr_CompoundRepresentationItem.hxx>
#include <StepRepr_HArray1OfRepresentationItem.hxx>
#include <StepRepr_MeasureRepresentationItem.hxx>
#include <StepRepr_ReprItemAndMeasureWithUnit.hxx>
#include <StepRepr_RepresentationItem.hxx>
#include <StepRepr_ShapeAspectRelationship.hxx>
#include <StepShape_AngularLocation.hxx>
#include <StepShape_AngularSize.hxx>
#include <StepShape_DimensionalCharacteristic.hxx>
#include <StepShape_DimensionalCharacteristicRepresentation.hxx>
#include <StepShape_DimensionalLocation.hxx>
#include <StepShape_DimensionalSize.hxx>
#include <StepShape_HArray1OfShapeDimensionRepresentationItem.hxx>
#include <StepShape_LimitsAndFits.hxx>
#include <StepShape_PlusMinusTolerance.hxx>
#include <StepShape_ShapeDimensionRepresentation.hxx>
#include <StepShape_ShapeDimensionRepresentationItem.hxx>
#include <StepShape_ToleranceMethodDefinition.hxx>
#include <StepShape_ToleranceValue.hxx>
#include <TCollection_HAsciiString.hxx>

#include "StepLabelText.h"
#include "StepParts.h"

namespace qovscene::step {
namespace {

// Lists that contain themselves (a common datum made of itself, a compound item holding itself)
// are followed this deep, no deeper.
constexpr int kDeepest = 8;

// The geometric tolerance types, each with the words of its label; in the order of Open
// CASCADE's StepDimTol_GeometricToleranceType, which its combined classes give.
constexpr std::pair<const char*, const char*> kToleranceKinds[] = {
    {"ANGULARITY_TOLERANCE", "angularity"},
    {"CIRCULAR_RUNOUT_TOLERANCE", "circular runout"},
    {"COAXIALITY_TOLERANCE", "coaxiality"},
    {"CONCENTRICITY_TOLERANCE", "concentricity"},
    {"CYLINDRICITY_TOLERANCE", "cylindricity"},
    {"FLATNESS_TOLERANCE", "flatness"},
    {"LINE_PROFILE_TOLERANCE", "line profile"},
    {"PARALLELISM_TOLERANCE", "parallelism"},
    {"PERPENDICULARITY_TOLERANCE", "perpendicularity"},
    {"POSITION_TOLERANCE", "position"},
    {"ROUNDNESS_TOLERANCE", "roundness"},
    {"STRAIGHTNESS_TOLERANCE", "straightness"},
    {"SURFACE_PROFILE_TOLERANCE", "surface profile"},
    {"SYMMETRY_TOLERANCE", "symmetry"},
    {"TOTAL_RUNOUT_TOLERANCE", "total runout"}};
static_assert(StepDimTol_GTTAngularityTolerance == 0 && StepDimTol_GTTPositionTolerance == 9 &&
                  StepDimTol_GTTTotalRunoutTolerance == 14,
              "the kinds follow StepDimTol_GeometricToleranceType");

// The first or the last text parameter of an undefined part.
std::string FirstText(const Undefined& iPart) {
  const int count = iPart.IsNull() || iPart->UndefinedContent().IsNull()
                        ? 0
                        : iPart->UndefinedContent()->NbParams();
  for (int i = 1; i <= count; ++i)
    if (const auto text = ParamText(iPart, i)) return *text;
  return std::string();
}
std::string LastText(const Undefined& iPart) {
  const int count = iPart.IsNull() || iPart->UndefinedContent().IsNull()
                        ? 0
                        : iPart->UndefinedContent()->NbParams();
  for (int i = count; i >= 1; --i)
    if (const auto text = ParamText(iPart, i)) return *text;
  return std::string();
}

std::optional<double> RealOf(const Handle(TCollection_HAsciiString) & iLiteral) {
  if (iLiteral.IsNull()) return std::nullopt;
  const char* text = iLiteral->ToCString();
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text) return std::nullopt;
  return value;
}

// The value of a measure: a measure with unit, a measure representation item, one of the
// reader's complex measure items, or a complex instance it does not know whose measure part
// holds the value. The value counts as the format writes it, with its type
// (MEASURE_WITH_UNIT(LENGTH_MEASURE(0.25),#7)): the reader makes 0 of a missing one ($), and
// gives it no type, as it gives none to a bare number.
std::optional<double> MeasureValue(const Entity& iMeasure) {
  if (iMeasure.IsNull()) return std::nullopt;
  Handle(StepBasic_MeasureWithUnit) measure = Handle(StepBasic_MeasureWithUnit)::DownCast(iMeasure);
  if (const auto item = Handle(StepRepr_ReprItemAndMeasureWithUnit)::DownCast(iMeasure);
      !item.IsNull())
    measure = item->GetMeasureWithUnit();
  if (const auto item = Handle(StepRepr_MeasureRepresentationItem)::DownCast(iMeasure);
      !item.IsNull())
    measure = item->Measure();
  if (!measure.IsNull()) {
    const Handle(StepBasic_MeasureValueMember) value = measure->ValueComponentMember();
    if (value.IsNull() || !value->HasName()) return std::nullopt;
    return value->Real();
  }
  // The typed value is a sub-list holding the one real.
  const auto typed = Handle(StepData_UndefinedEntity)::DownCast(
      ParamEntity(PartOf(iMeasure, "MEASURE_WITH_UNIT"), 1));
  if (typed.IsNull() || !typed->IsSub() || typed->UndefinedContent().IsNull() ||
      typed->UndefinedContent()->NbParams() < 1 ||
      typed->UndefinedContent()->ParamType(1) != Interface_ParamReal)
    return std::nullopt;
  return RealOf(typed->UndefinedContent()->ParamValue(1));
}

// The name of a representation item, in either form.
std::string ItemName(const Entity& iItem) {
  if (const auto item = Handle(StepRepr_RepresentationItem)::DownCast(iItem); !item.IsNull())
    return Text(item->Name());
  return ParamText(PartOf(iItem, "REPRESENTATION_ITEM"), 1).value_or(std::string());
}

// A datum's letter; a common datum's letters joined by "-" ("A-B").
std::string DatumText(const Handle(StepDimTol_GeneralDatumReference) & iReference, int iDepth) {
  if (iReference.IsNull() || iDepth > kDeepest) return std::string();
  StepDimTol_DatumOrCommonDatum base = iReference->Base();
  if (!base.Datum().IsNull()) return Text(base.Datum()->Identification());
  const Handle(StepDimTol_HArray1OfDatumReferenceElement) common = base.CommonDatumList();
  if (common.IsNull()) return std::string();
  // A common datum with a part that cannot be read (or that contains itself) is none.
  std::string text;
  for (int i = common->Lower(); i <= common->Upper(); ++i) {
    const std::string part = DatumText(common->Value(i), iDepth + 1);
    if (part.empty()) return std::string();
    text += (text.empty() ? "" : "-") + part;
  }
  return text;
}

// The datum letters of a tolerance's datum system list: a datum system's compartments in order,
// then datum references (the older form) by their precedence.
std::vector<std::string> DatumLetters(const std::vector<Entity>& iList) {
  std::vector<std::string> letters;
  std::vector<std::pair<int, std::string>> references;
  for (const Entity& element : iList) {
    if (const auto system = Handle(StepDimTol_DatumSystem)::DownCast(element); !system.IsNull()) {
      if (system->Constituents().IsNull()) continue;
      for (int i = 1; i <= system->NbConstituents(); ++i) {
        const std::string letter = DatumText(system->ConstituentsValue(i), 0);
        if (!letter.empty()) letters.push_back(letter);
      }
    } else if (const auto reference = Handle(StepDimTol_DatumReference)::DownCast(element);
               !reference.IsNull() && !reference->ReferencedDatum().IsNull()) {
      const std::string letter = Text(reference->ReferencedDatum()->Identification());
      if (!letter.empty()) references.emplace_back(reference->Precedence(), letter);
    } else {
      const std::string letter =
          DatumText(Handle(StepDimTol_GeneralDatumReference)::DownCast(element), 0);
      if (!letter.empty()) letters.push_back(letter);
    }
  }
  std::stable_sort(references.begin(), references.end(),
                   [](const auto& iA, const auto& iB) { return iA.first < iB.first; });
  for (const auto& reference : references) letters.push_back(reference.second);
  return letters;
}

// The datum system list of a tolerance with datum references, in the forms of the reader's
// classes (a tolerance of no known type has it in its record).
std::vector<Entity> DatumSystemList(const Entity& iTolerance) {
  Handle(StepDimTol_GeometricToleranceWithDatumReference) withDatums =
      Handle(StepDimTol_GeometricToleranceWithDatumReference)::DownCast(iTolerance);
  if (const auto t = Handle(StepDimTol_GeoTolAndGeoTolWthDatRef)::DownCast(iTolerance); !t.IsNull())
    withDatums = t->GetGeometricToleranceWithDatumReference();
  if (const auto t =
          Handle(StepDimTol_GeoTolAndGeoTolWthDatRefAndGeoTolWthMod)::DownCast(iTolerance);
      !t.IsNull())
    withDatums = t->GetGeometricToleranceWithDatumReference();
  if (const auto t =
          Handle(StepDimTol_GeoTolAndGeoTolWthDatRefAndModGeoTolAndPosTol)::DownCast(iTolerance);
      !t.IsNull())
    withDatums = t->GetGeometricToleranceWithDatumReference();
  std::vector<Entity> list;
  const Handle(StepDimTol_HArray1OfDatumSystemOrReference) system =
      withDatums.IsNull() ? Handle(StepDimTol_HArray1OfDatumSystemOrReference)()
                          : withDatums->DatumSystemAP242();
  for (int i = 1; !system.IsNull() && i <= system->Length(); ++i)
    if (!system->Value(i).Value().IsNull()) list.push_back(system->Value(i).Value());
  return list;
}

bool IsDimension(const Entity& iEntity) {
  return iEntity->IsKind(STANDARD_TYPE(StepShape_DimensionalSize)) ||
         iEntity->IsKind(STANDARD_TYPE(StepShape_DimensionalLocation)) ||
         !PartStartingWith(iEntity, "DIMENSIONAL_SIZE").IsNull() ||
         !PartStartingWith(iEntity, "DIMENSIONAL_LOCATION").IsNull();
}

// A dimension's kind: its name, else the words of its type.
std::string DimensionKind(const Entity& iDimension) {
  std::string name;
  std::string type;
  if (const auto size = Handle(StepShape_DimensionalSize)::DownCast(iDimension); !size.IsNull()) {
    name = Text(size->Name());
    type = size->IsKind(STANDARD_TYPE(StepShape_AngularSize)) ? "angular size" : "size";
  } else if (const auto location = Handle(StepShape_DimensionalLocation)::DownCast(iDimension);
             !location.IsNull()) {
    name = Text(location->Name());
    type = location->IsKind(STANDARD_TYPE(StepShape_AngularLocation)) ? "angular location"
                                                                      : "location";
  } else if (const Undefined size = PartStartingWith(iDimension, "DIMENSIONAL_SIZE");
             !size.IsNull()) {
    // A size's own attributes (applies to, name) follow those of its other supertypes.
    name = LastText(size);
    type = "size";
  } else {
    name = FirstText(PartStartingWith(iDimension, "DIMENSIONAL_LOCATION"));
    type = "location";
  }
  return name.empty() ? type : name;
}

// What the items of a dimension's representation give: its nominal value and its limits.
struct DimensionValues {
  std::optional<double> nominal;
  std::optional<double> other;  // a measure of another name, taken when there is no nominal one
  std::optional<double> upper;
  std::optional<double> lower;

  void Take(const Entity& iItem, int iDepth) {
    if (iItem.IsNull() || iDepth > kDeepest) return;
    if (const auto compound = Handle(StepRepr_CompoundRepresentationItem)::DownCast(iItem);
        !compound.IsNull()) {
      // A value range holds the two limits.
      for (int i = 1; !compound->ItemElement().IsNull() && i <= compound->NbItemElement(); ++i)
        Take(compound->ItemElementValue(i), iDepth + 1);
      return;
    }
    const std::optional<double> value = MeasureValue(iItem);
    if (!value) return;
    const std::string name = ItemName(iItem);
    std::optional<double>& slot = name == "nominal value" ? nominal
                                  : name == "upper limit" ? upper
                                  : name == "lower limit" ? lower
                                                          : other;
    if (!slot) slot = value;
  }
};

// The usage that links a presentation to its element, in a form the reader gives undefined: a
// plain association with a placeholder (or of another subtype of the association), or a complex
// instance of an association's types, whose item identified representation usage part holds
// the link's attributes. The reader's own class of the plain association is read elsewhere.
Undefined LinkUsage(const Entity& iEntity) {
  Undefined link = PartStartingWith(iEntity, "DRAUGHTING_MODEL_ITEM_ASSOCIATION");
  if (link.IsNull()) return Undefined();
  if (!Handle(StepData_UndefinedEntity)::DownCast(iEntity)->IsComplex()) return link;
  return PartOf(iEntity, "ITEM_IDENTIFIED_REPRESENTATION_USAGE");
}

}  // namespace

StepLabels::StepLabels(const Handle(StepData_StepModel) & iModel)
    : mModel(iModel), mEntered([](const Handle(Standard_Type) & iType) {
        return iType->SubType(STANDARD_TYPE(StepShape_DimensionalCharacteristicRepresentation)) ||
               iType->SubType(STANDARD_TYPE(StepShape_PlusMinusTolerance)) ||
               iType->SubType(STANDARD_TYPE(StepRepr_ShapeAspectRelationship)) ||
               iType->SubType(STANDARD_TYPE(StepData_UndefinedEntity));
      }) {
  if (mModel.IsNull()) return;
  const int count = mModel->NbEntities();
  for (int i = 1; i <= count; ++i) {
    try {
      Enter(mModel->Value(i));
    } catch (const Standard_Failure&) {
      // An entity that cannot be read gives nothing to the labels.
    }
  }
}

void StepLabels::Enter(const Entity& iEntity) {
  if (iEntity.IsNull() || !mEntered(iEntity)) return;
  if (const auto representation =
          Handle(StepShape_DimensionalCharacteristicRepresentation)::DownCast(iEntity);
      !representation.IsNull()) {
    // The reader keeps a dimension of a type it does not know, with a complaint.
    const Entity dimension = representation->Dimension().Value();
    if (!dimension.IsNull()) mValues.emplace(dimension.get(), representation);
  } else if (const auto tolerance = Handle(StepShape_PlusMinusTolerance)::DownCast(iEntity);
             !tolerance.IsNull()) {
    const Entity dimension = tolerance->TolerancedDimension().Value();
    if (!dimension.IsNull()) mBounds.emplace(dimension.get(), tolerance);
  } else if (const auto relationship = Handle(StepRepr_ShapeAspectRelationship)::DownCast(iEntity);
             !relationship.IsNull() && !IsDimension(relationship)) {
    // The relationship that ties a datum feature (or target) to its datum, either way round.
    const Handle(StepRepr_ShapeAspect) a = relationship->RelatingShapeAspect();
    const Handle(StepRepr_ShapeAspect) b = relationship->RelatedShapeAspect();
    if (a.IsNull() || b.IsNull()) return;
    const bool aIsDatum = a->IsKind(STANDARD_TYPE(StepDimTol_Datum));
    const bool bIsDatum = b->IsKind(STANDARD_TYPE(StepDimTol_Datum));
    if (aIsDatum != bIsDatum) mDatumOf.emplace(aIsDatum ? b.get() : a.get(), aIsDatum ? a : b);
  } else if (const Undefined link = LinkUsage(iEntity); !link.IsNull()) {
    // (name, description, definition, used representation, identified item[, placeholder])
    const Entity element = ParamEntity(link, 3);
    if (element.IsNull()) return;
    for (const Entity& item : ParamEntities(link, 5)) mLinksWithoutClass.push_back({item, element});
  }
}

std::string StepLabels::LabelOf(const Handle(Standard_Transient) & iSemanticElement) const {
  if (iSemanticElement.IsNull()) return std::string();
  try {
    return Label(iSemanticElement);
  } catch (const Standard_Failure&) {
    return std::string();
  }
}

std::string StepLabels::LabelOf(
    const std::vector<Handle(Standard_Transient)>& iSemanticElements) const {
  std::vector<std::string> labels;
  for (const Entity& element : iSemanticElements) {
    std::string label = LabelOf(element);
    if (label.empty() || std::find(labels.begin(), labels.end(), label) != labels.end()) continue;
    labels.push_back(std::move(label));
  }
  std::string joined;
  for (const std::string& label : labels) joined += (joined.empty() ? "" : "; ") + label;
  return joined;
}

std::string StepLabels::Label(const Entity& iElement) const {
  if (IsDimension(iElement)) return DimensionLabel(iElement, DimensionKind(iElement));
  if (iElement->IsKind(STANDARD_TYPE(StepDimTol_GeometricTolerance)) ||
      !PartOf(iElement, "GEOMETRIC_TOLERANCE").IsNull())
    return ToleranceLabel(iElement);
  if (const auto datum = Handle(StepDimTol_Datum)::DownCast(iElement); !datum.IsNull()) {
    const std::string letter = Text(datum->Identification());
    return letter.empty() ? std::string() : "datum " + letter;
  }
  if (const auto target = Handle(StepDimTol_DatumTarget)::DownCast(iElement); !target.IsNull()) {
    std::string id = Text(target->TargetId());
    if (id.empty()) return std::string();
    // A target numbered only ("1") takes the letter of its datum ("A1").
    const std::string letter = DatumOf(target);
    if (id.find_first_not_of("0123456789") == std::string::npos) id = letter + id;
    return "datum target " + id;
  }
  if (iElement->IsKind(STANDARD_TYPE(StepDimTol_DatumFeature)) ||
      iElement->IsKind(STANDARD_TYPE(StepRepr_CompShAspAndDatumFeatAndShAsp))) {
    const std::string letter = DatumOf(iElement);
    return letter.empty() ? std::string() : "datum " + letter;
  }
  return std::string();
}

std::string StepLabels::DatumOf(const Entity& iFeature) const {
  const auto found = mDatumOf.find(iFeature.get());
  if (found == mDatumOf.end()) return std::string();
  return Text(Handle(StepDimTol_Datum)::DownCast(found->second)->Identification());
}

std::vector<std::string> StepLabels::TypeNames(const Entity& iEntity) const {
  // "POSITION_TOLERANCE", or "(GEOMETRIC_TOLERANCE,...,POSITION_TOLERANCE)" for a complex one.
  const char* listed = mModel.IsNull() ? nullptr : mModel->TypeName(iEntity, Standard_True);
  std::vector<std::string> names;
  std::string name;
  for (const char* c = listed; c != nullptr && *c != '\0'; ++c) {
    if (*c == '(' || *c == ')' || *c == ',' || *c == ' ') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += *c;
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

std::string StepLabels::ToleranceKind(const Entity& iTolerance) const {
  const std::vector<std::string> names = TypeNames(iTolerance);
  for (const auto& [type, words] : kToleranceKinds)
    if (std::find(names.begin(), names.end(), type) != names.end()) return words;
  // The reader's combined classes list the parts they share and keep the kind apart.
  std::optional<StepDimTol_GeometricToleranceType> kind;
  if (const auto t = Handle(StepDimTol_GeoTolAndGeoTolWthDatRef)::DownCast(iTolerance); !t.IsNull())
    kind = t->GetToleranceType();
  if (const auto t =
          Handle(StepDimTol_GeoTolAndGeoTolWthDatRefAndGeoTolWthMod)::DownCast(iTolerance);
      !t.IsNull())
    kind = t->GetToleranceType();
  if (const auto t = Handle(StepDimTol_GeoTolAndGeoTolWthMod)::DownCast(iTolerance); !t.IsNull())
    kind = t->GetToleranceType();
  if (iTolerance->IsKind(STANDARD_TYPE(StepDimTol_GeoTolAndGeoTolWthDatRefAndModGeoTolAndPosTol)))
    kind = StepDimTol_GTTPositionTolerance;
  const auto index = kind ? static_cast<std::size_t>(*kind) : std::size(kToleranceKinds);
  return index < std::size(kToleranceKinds) ? kToleranceKinds[index].second : "geometric tolerance";
}

std::string StepLabels::ToleranceLabel(const Entity& iTolerance) const {
  Entity magnitude;
  if (const auto tolerance = Handle(StepDimTol_GeometricTolerance)::DownCast(iTolerance);
      !tolerance.IsNull())
    magnitude = tolerance->Magnitude();
  // A magnitude of a type that the reader's class does not take (a measure representation item
  // where it expects a measure with unit) is only in the record: (name, description, magnitude,
  // toleranced shape aspect), the first attributes of a simple entity, those of the
  // GEOMETRIC_TOLERANCE part of a complex one.
  const Entity record = RecordOf(mModel, iTolerance);
  if (magnitude.IsNull()) {
    Undefined part = PartOf(record, "GEOMETRIC_TOLERANCE");
    if (const auto simple = Handle(StepData_UndefinedEntity)::DownCast(record);
        part.IsNull() && !simple.IsNull() && !simple->IsComplex())
      part = simple;
    magnitude = ParamEntity(part, 3);
  }
  const std::optional<double> value = MeasureValue(magnitude);
  if (!value) return std::string();
  std::string label = ToleranceKind(iTolerance) + " " + NumberText(*value);
  std::vector<Entity> datums = DatumSystemList(iTolerance);
  if (datums.empty())
    datums = ParamEntities(PartOf(record, "GEOMETRIC_TOLERANCE_WITH_DATUM_REFERENCE"), 1);
  for (const std::string& letter : DatumLetters(datums)) label += " " + letter;
  return label;
}

std::string StepLabels::DimensionLabel(const Entity& iDimension, const std::string& iKind) const {
  const auto found = mValues.find(iDimension.get());
  if (found == mValues.end()) return std::string();
  const auto representation =
      Handle(StepShape_DimensionalCharacteristicRepresentation)::DownCast(found->second)
          ->Representation();
  if (representation.IsNull()) return std::string();
  DimensionValues values;
  if (!representation->Items().IsNull()) {
    for (int i = 1; i <= representation->NbItems(); ++i)
      values.Take(representation->ItemsValue(i), 0);
  } else if (const auto items = representation->ItemsAP242(); !items.IsNull()) {
    for (int i = items->Lower(); i <= items->Upper(); ++i) values.Take(items->Value(i).Value(), 0);
  }
  if (!values.nominal) values.nominal = values.other;
  if (!values.nominal && !values.upper && !values.lower) return std::string();

  std::string label = iKind;
  if (values.nominal) label += " " + NumberText(*values.nominal);
  if (const auto bounds = mBounds.find(iDimension.get()); bounds != mBounds.end()) {
    const StepShape_ToleranceMethodDefinition range =
        Handle(StepShape_PlusMinusTolerance)::DownCast(bounds->second)->Range();
    if (const auto tolerance = range.ToleranceValue(); !tolerance.IsNull()) {
      const std::optional<double> upper = MeasureValue(tolerance->UpperBound());
      const std::optional<double> lower = MeasureValue(tolerance->LowerBound());
      if (upper && lower) label += " " + SignedNumberText(*upper) + "/" + SignedNumberText(*lower);
    } else if (const auto fit = range.LimitsAndFits(); !fit.IsNull()) {
      std::string text;
      for (const auto& part : {fit->FormVariance(), fit->ZoneVariance(), fit->Grade()})
        if (Text(part) != "$") text += Text(part);
      if (!text.empty()) label += " " + text;
    }
  }
  if (values.lower && values.upper) {
    label += " [" + NumberText(*values.lower) + ", " + NumberText(*values.upper) + "]";
  } else if (values.lower) {
    label += " min " + NumberText(*values.lower);
  } else if (values.upper) {
    label += " max " + NumberText(*values.upper);
  }
  return label;
}

}  // namespace qovscene::step
