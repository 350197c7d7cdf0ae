// Reading a STEP model with Open CASCADE's STEP reader, and taking from the STEP entities it
// loads what the scenario needs: product definitions and their usages, the annotations and
// what they present, the saved views with the annotations each one lists, and the file's own
// counts of them.
//
// Only the entities are read: nothing is transferred into shapes or a document of the library's,
// which the mapping would not use (the views are read from their draughting models, each
// annotation once, by its entity number), and which fails, or crashes, on entities that the read
// holds well enough (a camera whose view volume is of the wrong type, say).
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Check.hxx>
#include <Interface_UndefinedContent.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <StepAP242_DraughtingModelItemAssociation.hxx>
#include <StepBasic_MeasureValueMember.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_UndefinedEntity.hxx>
#include <StepDimTol_Datum.hxx>
#include <StepDimTol_DatumFeature.hxx>
#include <StepDimTol_DatumTarget.hxx>
#include <StepDimTol_GeometricTolerance.hxx>
#include <StepDimTol_GeometricToleranceTarget.hxx>
#include <StepRepr_CharacterizedDefinition.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepRepr_PropertyDefinition.hxx>
#include <StepRepr_PropertyDefinitionRepresentation.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentedDefinition.hxx>
#include <StepRepr_ShapeAspect.hxx>
#include <StepRepr_ValueRepresentationItem.hxx>
#include <StepShape_DimensionalLocation.hxx>
#include <StepShape_DimensionalSize.hxx>
#include <StepShape_ShapeDefinitionRepresentation.hxx>
#include <StepVisual_AnnotationOccurrence.hxx>
#include <StepVisual_AnnotationPlane.hxx>
#include <StepVisual_CameraModelD3.hxx>
#include <StepVisual_DraughtingCallout.hxx>
#include <StepVisual_DraughtingModel.hxx>
#include <StepVisual_TessellatedAnnotationOccurrence.hxx>
#include <TCollection_HAsciiString.hxx>
#include <XSControl_WorkSession.hxx>

#include "StepImport.h"
#include "StepLabelText.h"
#include "StepLabels.h"
#include "StepModel.h"
#include "StepParts.h"
#include "StepPlaces.h"
#include "StepScenario.h"
#if defined(QOV_STEP_LEAK_SUPPRESSIONS)
#include "StepLeaks.h"
#endif
#include "StepReasons.h"
#include "StepText.h"

namespace qovscene::step {
namespace {

// Keeps the first failure that the reader reports through its messenger (where it says why a
// text does not parse, and at which line); it prints nothing.
class FailureKeeper : public Message_Printer {
 public:
  const std::string& First() const { return mFirst; }

 protected:
  void send(const TCollection_AsciiString& iText, const Message_Gravity iGravity) const override {
    if (iGravity < Message_Fail || !mFirst.empty()) return;
    std::string text = iText.ToCString();
    // One line: the reader's message may run over several.
    for (char& c : text)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    const std::size_t first = text.find_first_not_of("* ");
    const std::size_t last = text.find_last_not_of("* ");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    mFirst = text;
  }

 private:
  mutable std::string mFirst;
};

// Standard output stays the runner's: the reader's messenger prints nothing (its printers are
// removed once, for every read), a keeper takes its failures while it reads, and whatever it
// would write to std::cout meanwhile goes nowhere.
class QuietReader {
 public:
  QuietReader() : mKeeper(new FailureKeeper), mSaved(std::cout.rdbuf(&mSink)) {
    static const bool removed = [] {
      Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
      return true;
    }();
    (void)removed;
    Message::DefaultMessenger()->AddPrinter(mKeeper);
  }
  ~QuietReader() {
    Message::DefaultMessenger()->RemovePrinter(mKeeper);
    std::cout.rdbuf(mSaved);
  }
  QuietReader(const QuietReader&) = delete;
  QuietReader& operator=(const QuietReader&) = delete;
  const std::string& FirstFailure() const { return mKeeper->First(); }

 private:
  class Sink : public std::streambuf {
   protected:
    int_type overflow(int_type iChar) override { return traits_type::not_eof(iChar); }
    std::streamsize xsputn(const char*, std::streamsize iCount) override { return iCount; }
  };
  Handle(FailureKeeper) mKeeper;
  Sink mSink;
  std::streambuf* mSaved;
};

// The line of progress that an import writes to standard error once it has run a second, when
// standard error is a terminal: the file and the import's phase, rewritten in place as they
// change, and erased when the import ends. Its thread lives exactly as long as the object, so
// that nothing is written after the import returns; it writes with write(2), apart from the
// streams that the thread of the import uses.
class ProgressLine {
 public:
  enum Phase { kReading = 0, kMapping = 1 };

  explicit ProgressLine(const std::string& iFile) {
    if (isatty(STDERR_FILENO) != 1) return;
    winsize size{};
    const int columns =
        ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    // One row at most (a line that wraps could not be erased), and no control character of the
    // file's name reaches the terminal.
    mWidth = static_cast<std::size_t>(columns > 1 ? columns - 1 : 1);
    mPrefix = "qovscene: importing ";
    for (const char c : iFile) {
      const auto byte = static_cast<unsigned char>(c);
      mPrefix += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    mPrefix += ": ";
    try {
      // A line that cannot be made (out of memory) is no reason to end the import.
      mThread = std::thread([this] {
        try {
          Run();
        } catch (const std::exception&) {
        }
      });
    } catch (const std::system_error&) {
      // No thread, no progress: the import itself goes on.
    }
  }
  ~ProgressLine() {
    if (!mThread.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      mDone = true;
    }
    mWake.notify_one();
    mThread.join();
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Enter(Phase iPhase) { mPhase.store(iPhase); }

 private:
  static void Write(const std::string& iText) {
    std::size_t written = 0;
    while (written < iText.size()) {
      const ssize_t n = ::write(STDERR_FILENO, iText.data() + written, iText.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  }

  // The line cut to the terminal's width, at the start of a character.
  std::string Fitted(std::string iLine) const {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < iLine.size(); ++i) {
      if ((static_cast<unsigned char>(iLine[i]) & 0xC0) == 0x80) continue;
      if (++columns > mWidth) {
        iLine.resize(i);
        break;
      }
    }
    return iLine;
  }

  void Run() {
    static const char* const kPhases[] = {"reading the file", "mapping the model"};
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mMutex);
    std::string shown;
    std::size_t shownColumns = 0;
    while (!mWake.wait_for(lock, std::chrono::milliseconds(200), [this] { return mDone; })) {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
              .count();
      if (seconds < 1) continue;
      const std::string line =
          Fitted(mPrefix + kPhases[mPhase.load()] + ", " + std::to_string(seconds) + " s");
      if (line == shown) continue;
      std::size_t columns = 0;
      for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
      // Spaces cover what is left of a longer line before.
      Write("\r" + line + std::string(shownColumns > columns ? shownColumns - columns : 0, ' '));
      shown = line;
      shownColumns = std::max(shownColumns, columns);
    }
    if (shownColumns > 0) Write("\r" + std::string(shownColumns, ' ') + "\r");
  }

  std::size_t mWidth = 0;
  std::string mPrefix;
  std::atomic<int> mPhase{kReading};
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mDone = false;
  std::thread mThread;
};

bool IsCameraType(const char* iType) { return std::strncmp(iType, "CAMERA_MODEL_D3", 15) == 0; }

bool IsOccurrenceType(const char* iType) {
  const std::string type = iType;
  static constexpr char kEnd[] = "OCCURRENCE";
  return type.rfind("ANNOTATION", 0) == 0 && type.size() >= sizeof kEnd - 1 &&
         type.compare(type.size() - (sizeof kEnd - 1), sizeof kEnd - 1, kEnd) == 0;
}

bool IsCalloutType(const char* iType) { return std::strcmp(iType, "DRAUGHTING_CALLOUT") == 0; }

bool IsPlaceholderType(const char* iType) {
  return std::strncmp(iType, "ANNOTATION_PLACEHOLDER_OCCURRENCE", 33) == 0;
}

// A draughting model as the import reads it, whatever form the file writes it in.
struct DraughtingModel {
  Entity entity;
  std::string name;
  std::vector<Entity> items;
};

// The entities of a model, walked once in file order. An entity that the reader's model cannot
// give (its accessors throw) is left out and named; the others are read as they are.
class Walk {
 public:
  Walk(const Handle(StepData_StepModel) & iModel, const ScannedText& iText)
      : mModel(iModel), mText(iText), mLabels(iModel) {}

  int Number(const Entity& iEntity) const { return mModel->IdentLabel(iEntity); }

  bool Run(StepModel& oModel, std::string& oError) {
    const int count = mModel->NbEntities();
    RawInstances();
    for (int i = 1; i <= count; ++i) Index(mModel->Value(i));
    Definitions(oModel);
    if (!Usages(oModel, oError)) return false;
    mPlaces = std::make_unique<StepPlaces>(mModel, mDefinitionIndex, mUsageIndex, oModel);
    Annotations(oModel);
    Counts(oModel);
    Views(oModel);
    return true;
  }

 private:
  // A callout or an annotation occurrence written as a chain of parts (an annotation plane
  // holds presentations, it is none); the reader's own classes of them are told by their type.
  static bool IsPresentationOfParts(const Entity& iEntity) {
    return PartOf(iEntity, "ANNOTATION_PLANE").IsNull() &&
           (HasPartLike(iEntity, IsCalloutType) || HasPartLike(iEntity, IsOccurrenceType));
  }

  static bool IsCamera(const Entity& iEntity) {
    return iEntity->IsKind(STANDARD_TYPE(StepVisual_CameraModelD3)) ||
           HasPartLike(iEntity, IsCameraType);
  }

  // The entity as a draughting model: a plain one, one of the reader's classes of complex
  // forms, or a chain of parts of which one is a draughting model, its name and items in the
  // representation part.
  static bool AsDraughtingModel(const Entity& iEntity, DraughtingModel& oModel) {
    if (const auto model = Handle(StepVisual_DraughtingModel)::DownCast(iEntity); !model.IsNull()) {
      oModel = {iEntity, Text(model->Name()), {}};
      if (!model->Items().IsNull())
        for (int i = 1; i <= model->NbItems(); ++i) oModel.items.push_back(model->ItemsValue(i));
      return true;
    }
    if (PartOf(iEntity, "DRAUGHTING_MODEL").IsNull()) return false;
    const Handle(StepData_UndefinedEntity) representation = PartOf(iEntity, "REPRESENTATION");
    oModel = {iEntity, ParamText(representation, 1).value_or(std::string()),
              ParamEntities(representation, 2)};
    return true;
  }

  // What the walk takes an entity for, as far as its type says: an undefined entity's parts
  // say the rest.
  enum class Role : char {
    kNone,
    kDefinition,
    kUsage,
    kShape,
    kAssociation,
    kPropertyRepresentation,
    kDraughtingModel,
    kCamera,
    kPresentation,
    kParts
  };
  static Role RoleOf(const Handle(Standard_Type) & iType) {
    const auto is = [&iType](const Handle(Standard_Type) & iKind) { return iType->SubType(iKind); };
    if (is(STANDARD_TYPE(StepData_UndefinedEntity))) return Role::kParts;
    if (is(STANDARD_TYPE(StepBasic_ProductDefinition))) return Role::kDefinition;
    if (is(STANDARD_TYPE(StepRepr_NextAssemblyUsageOccurrence))) return Role::kUsage;
    if (is(STANDARD_TYPE(StepShape_ShapeDefinitionRepresentation))) return Role::kShape;
    if (is(STANDARD_TYPE(StepAP242_DraughtingModelItemAssociation))) return Role::kAssociation;
    if (is(STANDARD_TYPE(StepRepr_PropertyDefinitionRepresentation)))
      return Role::kPropertyRepresentation;
    if (is(STANDARD_TYPE(StepVisual_DraughtingModel))) return Role::kDraughtingModel;
    if (is(STANDARD_TYPE(StepVisual_CameraModelD3))) return Role::kCamera;
    if (is(STANDARD_TYPE(StepVisual_AnnotationPlane))) return Role::kNone;
    if (is(STANDARD_TYPE(StepVisual_DraughtingCallout)) ||
        is(STANDARD_TYPE(StepVisual_AnnotationOccurrence)) ||
        is(STANDARD_TYPE(StepVisual_TessellatedAnnotationOccurrence)))
      return Role::kPresentation;
    return Role::kNone;
  }

  void Index(const Entity& iEntity) {
    if (iEntity.IsNull()) return;
    if (!mNamedInText.empty()) {
      const auto named = mNamedInText.find(Number(iEntity));
      if (named != mNamedInText.end()) mByNumber.emplace(*named, iEntity);
    }
    DraughtingModel draughting;
    switch (mRoles(iEntity)) {
      case Role::kNone:
        return;
      case Role::kDefinition:
        mDefinitions.push_back(Handle(StepBasic_ProductDefinition)::DownCast(iEntity));
        return;
      case Role::kUsage:
        mUsages.push_back(Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(iEntity));
        return;
      case Role::kShape:
        mShapes.push_back(Handle(StepShape_ShapeDefinitionRepresentation)::DownCast(iEntity));
        return;
      case Role::kAssociation:
        mAssociations.push_back(
            Handle(StepAP242_DraughtingModelItemAssociation)::DownCast(iEntity));
        return;
      case Role::kPropertyRepresentation:
        mPropertyRepresentations.push_back(
            Handle(StepRepr_PropertyDefinitionRepresentation)::DownCast(iEntity));
        return;
      case Role::kCamera:
        mCameras.push_back(iEntity);
        return;
      case Role::kPresentation:
        mCandidates.push_back(iEntity);
        return;
      case Role::kDraughtingModel:
      case Role::kParts:
        break;
    }
    if (AsDraughtingModel(iEntity, draughting)) {
      mDraughtingModels.push_back(std::move(draughting));
    } else if (IsCamera(iEntity)) {
      mCameras.push_back(iEntity);
    } else if (IsPresentationOfParts(iEntity)) {
      mCandidates.push_back(iEntity);
    }
  }

  // Runs iRead on one entity; an exception of the reader's model leaves the entity out, named.
  template <typename Read>
  bool Guarded(const Entity& iEntity, StepModel& ioModel, const char* iWhat, Read&& iRead) {
    try {
      iRead();
      return true;
    } catch (const Standard_Failure& failure) {
      ioModel.failed.push_back({Number(iEntity), std::string("the reader could not give ") + iWhat +
                                                     ": " + failure.GetMessageString()});
    }
    return false;
  }

  void Definitions(StepModel& oModel) {
    for (const auto& pd : mDefinitions) {
      Definition def;
      def.entity = Number(pd);
      Guarded(pd, oModel, "its product", [&] {
        if (!pd->Formation().IsNull() && !pd->Formation()->OfProduct().IsNull())
          def.name = Text(pd->Formation()->OfProduct()->Name());
      });
      mDefinitionIndex[pd.get()] = oModel.definitions.size();
      oModel.definitions.push_back(def);
    }
    // The name of each part's shape representation, from its shape definition representation.
    for (const auto& sdr : mShapes) {
      Guarded(sdr, oModel, "its shape", [&] {
        const Handle(StepRepr_PropertyDefinition) property = sdr->Definition().PropertyDefinition();
        if (property.IsNull() || sdr->UsedRepresentation().IsNull()) return;
        const auto found = mDefinitionIndex.find(property->Definition().ProductDefinition().get());
        if (found == mDefinitionIndex.end()) return;
        Definition& definition = oModel.definitions[found->second];
        definition.shaped = true;
        if (definition.shapeName.empty())
          definition.shapeName = Text(sdr->UsedRepresentation()->Name());
      });
    }
  }

  bool Usages(StepModel& oModel, std::string& oError) {
    for (const auto& nauo : mUsages) {
      const auto parent = mDefinitionIndex.find(nauo->RelatingProductDefinition().get());
      const auto child = mDefinitionIndex.find(nauo->RelatedProductDefinition().get());
      if (parent == mDefinitionIndex.end() || child == mDefinitionIndex.end()) {
        oError = "entity #" + std::to_string(Number(nauo)) +
                 ": the assembly usage does not name two product definitions";
        return false;
      }
      Usage usage;
      usage.entity = Number(nauo);
      usage.parent = parent->second;
      usage.child = child->second;
      usage.name = Text(nauo->Name());
      if (usage.name.empty()) usage.name = Text(nauo->Id());
      mUsageIndex.emplace(nauo.get(), oModel.usages.size());
      oModel.usages.push_back(usage);
    }
    return true;
  }

  // The element's name, a text parameter of one of its parts, when it has one.
  static void AliasFrom(const Undefined& iPart, int iParameter, Annotation& ioNote) {
    const std::string name = ParamText(iPart, iParameter).value_or(std::string());
    if (!name.empty()) ioNote.alias = name;
  }

  // What an element written as a chain of parts makes of an annotation: a geometric tolerance
  // (its GEOMETRIC_TOLERANCE part: name, description, magnitude, toleranced aspect), a datum or
  // datum feature (its SHAPE_ASPECT part), a dimension (its DIMENSIONAL_SIZE part: applies to,
  // name; or DIMENSIONAL_LOCATION: name, description, relating aspect, related).
  bool SemanticParts(const Entity& iDefinition, Annotation& ioNote) const {
    if (HasPartLike(iDefinition, IsToleranceType)) {
      const Handle(StepData_UndefinedEntity) tolerance = PartOf(iDefinition, "GEOMETRIC_TOLERANCE");
      ioNote.kind = Kind::Tolerance;
      AliasFrom(tolerance, 1, ioNote);
      return true;
    }
    if (HasPartLike(iDefinition, IsDatumType)) {
      const Handle(StepData_UndefinedEntity) aspect = PartOf(iDefinition, "SHAPE_ASPECT");
      ioNote.kind = Kind::Datum;
      AliasFrom(aspect, 1, ioNote);
      return true;
    }
    if (const auto size = PartOf(iDefinition, "DIMENSIONAL_SIZE"); !size.IsNull()) {
      ioNote.kind = Kind::Dimension;
      AliasFrom(size, 2, ioNote);
      return true;
    }
    if (const auto location = PartOf(iDefinition, "DIMENSIONAL_LOCATION"); !location.IsNull()) {
      ioNote.kind = Kind::Dimension;
      AliasFrom(location, 1, ioNote);
      return true;
    }
    return false;
  }

  // What an association's definition makes of an annotation: its kind, the name of what it
  // presents and the part, when the definition is a dimension, a tolerance or a datum.
  bool Semantic(const Entity& iDefinition, Annotation& ioNote) const {
    if (iDefinition.IsNull()) return false;
    std::string name;
    if (const auto size = Handle(StepShape_DimensionalSize)::DownCast(iDefinition);
        !size.IsNull()) {
      ioNote.kind = Kind::Dimension;
      name = Text(size->Name());
    } else if (const auto location = Handle(StepShape_DimensionalLocation)::DownCast(iDefinition);
               !location.IsNull()) {
      ioNote.kind = Kind::Dimension;
      name = Text(location->Name());
    } else if (const auto tolerance = Handle(StepDimTol_GeometricTolerance)::DownCast(iDefinition);
               !tolerance.IsNull()) {
      ioNote.kind = Kind::Tolerance;
      name = Text(tolerance->Name());
    } else if (iDefinition->IsKind(STANDARD_TYPE(StepDimTol_Datum)) ||
               iDefinition->IsKind(STANDARD_TYPE(StepDimTol_DatumTarget)) ||
               iDefinition->IsKind(STANDARD_TYPE(StepDimTol_DatumFeature))) {
      const auto aspect = Handle(StepRepr_ShapeAspect)::DownCast(iDefinition);
      ioNote.kind = Kind::Datum;
      name = Text(aspect->Name());
    } else {
      return SemanticParts(iDefinition, ioNote);
    }
    if (!name.empty()) ioNote.alias = name;
    return true;
  }

  // The entities a callout holds, in whatever form the file writes it. A plain callout's list is
  // read from the text: the reader drops the elements of types it does not expect there.
  std::vector<Entity> CalloutContents(const Entity& iCandidate) const {
    std::vector<Entity> contents;
    if (const auto raw = mRawCallouts.find(Number(iCandidate)); raw != mRawCallouts.end()) {
      for (const int number : raw->second)
        if (const auto found = mByNumber.find(number); found != mByNumber.end())
          contents.push_back(found->second);
      return contents;
    }
    if (const auto callout = Handle(StepVisual_DraughtingCallout)::DownCast(iCandidate);
        !callout.IsNull()) {
      if (callout->Contents().IsNull()) return contents;
      for (int i = 1; i <= callout->NbContents(); ++i)
        contents.push_back(callout->ContentsValue(i).Value());
      return contents;
    }
    return ParamEntities(PartOf(iCandidate, "DRAUGHTING_CALLOUT"), 1);
  }

  // What the text gives that the reader's model does not: callouts' lists, validation
  // properties and integer items.
  void RawInstances() {
    for (const RawInstance& raw : mText.instances) {
      const auto& p = raw.parameters;
      std::string name;
      if (raw.keyword == "DRAUGHTING_CALLOUT" && p.size() == 2) {
        std::vector<int> contents;
        if (!ReferencesOf(p[1], contents)) continue;
        mNamedInText.insert(contents.begin(), contents.end());
        mRawCallouts.emplace(raw.entity, std::move(contents));
      } else if (raw.keyword == "PROPERTY_DEFINITION" && p.size() == 3 && StringOf(p[0], name) &&
                 name == "pmi validation property") {
        int of = 0;
        if (!ReferenceOf(p[2], of)) continue;
        mNamedInText.insert(of);
        mValidationOf.emplace(raw.entity, of);
      } else if ((raw.keyword == "MODEL_GEOMETRIC_VIEW" ||
                  raw.keyword == "DEFAULT_MODEL_GEOMETRIC_VIEW") &&
                 p.size() == 4) {
        int model = 0;
        if (ReferenceOf(p[3], model)) mModelOfView.emplace(raw.entity, model);
      } else if (raw.keyword == "INTEGER_REPRESENTATION_ITEM" && p.size() == 2 &&
                 StringOf(p[0], name) && name == "number of annotations") {
        long value = 0;
        if (WholeNumberOf(p[1], value)) mIntegerCounts.emplace(raw.entity, value);
      }
    }
  }

  void Annotations(StepModel& oModel) {
    // An occurrence inside a callout is presented as that callout.
    for (const Entity& candidate : mCandidates) {
      Guarded(candidate, oModel, "its contents", [&] {
        for (const Entity& element : CalloutContents(candidate))
          if (!element.IsNull()) mCalloutOf.emplace(element.get(), candidate.get());
      });
    }
    // What each annotation's associations link it to, those with a placeholder included.
    std::map<const Standard_Transient*, std::vector<Entity>> definitionsOf;
    for (const auto& association : mAssociations) {
      Guarded(association, oModel, "the items it links", [&] {
        if (association->IdentifiedItem().IsNull()) return;
        for (int i = 1; i <= association->NbIdentifiedItem(); ++i) {
          const Entity item = association->IdentifiedItemValue(i);
          if (!item.IsNull())
            definitionsOf[Presented(item)].push_back(association->Definition().Value());
        }
      });
    }
    for (const StepLabels::Link& link : mLabels.LinksWithoutClass())
      definitionsOf[Presented(link.item)].push_back(link.element);
    for (const Entity& candidate : mCandidates) {
      if (mCalloutOf.count(candidate.get()) != 0 || IsPlaceholder(candidate)) continue;
      Annotation note;
      note.entity = Number(candidate);
      const bool read = Guarded(candidate, oModel, "its presentation", [&] {
        const std::string own = OwnName(candidate);
        note.alias = own;
        // The annotation belongs where its first semantic element does, else where the first
        // plain shape aspect it is linked to does.
        Place place;
        Place shapeOnly;
        const std::vector<Entity>& definitions = definitionsOf[candidate.get()];
        bool semantic = false;
        for (const Entity& definition : definitions) {
          if (!semantic && Semantic(definition, note)) {
            semantic = true;
            place = mPlaces->OfElement(definition);
          }
          if (shapeOnly.definition < 0) shapeOnly = mPlaces->OfAspect(definition);
        }
        if (!semantic) note.kind = KindOfName(own);
        if (const std::string label = mLabels.LabelOf(definitions); !label.empty())
          note.alias = LabelWithName(label, own);
        if (place.definition < 0) place = shapeOnly;
        note.definition = place.definition;
        note.path = std::move(place.path);
      });
      if (!read) continue;
      mAnnotationIndex[candidate.get()] = oModel.annotations.size();
      oModel.annotations.push_back(note);
    }
  }

  // A placeholder marks where a receiving system may place a presentation of its own: an
  // annotation placeholder occurrence, or a callout of nothing else. It presents nothing itself.
  bool IsPlaceholder(const Entity& iCandidate) const {
    if (HasPartLike(iCandidate, IsPlaceholderType)) return true;
    bool placeholders = false;
    for (const Entity& element : CalloutContents(iCandidate)) {
      if (element.IsNull() || !HasPartLike(element, IsPlaceholderType)) return false;
      placeholders = true;
    }
    return placeholders;
  }

  static std::string OwnName(const Entity& iEntity) {
    if (const auto item = Handle(StepRepr_RepresentationItem)::DownCast(iEntity); !item.IsNull())
      return Text(item->Name());
    return ParamText(PartOf(iEntity, "REPRESENTATION_ITEM"), 1).value_or(std::string());
  }

  // The annotation an item presents: its callout when it lies in one, else itself.
  const Standard_Transient* Presented(const Entity& iItem) const {
    const auto callout = mCalloutOf.find(iItem.get());
    return callout != mCalloutOf.end() ? callout->second : iItem.get();
  }

  // Adds the annotation an item presents to the view, unless it is there already.
  void Present(const Entity& iItem, View& ioView, std::set<std::size_t>& ioListed) const {
    const auto found = mAnnotationIndex.find(Presented(iItem));
    if (found == mAnnotationIndex.end() || !ioListed.insert(found->second).second) return;
    ioView.presented.push_back(found->second);
  }

  // The file's own counts ("pmi validation property"): a property definition names what it
  // counts (a draughting model, or the product's shape), and the representation that a property
  // definition representation gives it holds "number of annotations" as an integer item or as a
  // value item of a count measure.
  void Counts(StepModel& oModel) {
    for (const auto& pdr : mPropertyRepresentations) {
      Guarded(pdr, oModel, "its property", [&] {
        const Handle(StepRepr_PropertyDefinition) property = pdr->Definition().PropertyDefinition();
        const Handle(StepRepr_Representation) representation = pdr->UsedRepresentation();
        if (property.IsNull() || representation.IsNull() || representation->Items().IsNull())
          return;
        const auto of = mValidationOf.find(Number(property));
        if (of == mValidationOf.end()) return;
        // A property of a model geometric view counts the view's draughting model.
        const auto view = mModelOfView.find(of->second);
        const int counted = view != mModelOfView.end() ? view->second : of->second;
        for (int i = 1; i <= representation->NbItems(); ++i) {
          long value = -1;
          if (AnnotationCount(representation->ItemsValue(i), value))
            mCounts.emplace(counted, value);
        }
      });
    }
    // The count of the whole file, where the file holds one product: given to its definition
    // or its shape.
    if (mDefinitions.size() != 1) return;
    for (const auto& [entity, value] : mCounts) {
      const auto found = mByNumber.find(entity);
      if (found == mByNumber.end()) continue;
      const Entity& of = found->second;
      const auto shape = Handle(StepRepr_ProductDefinitionShape)::DownCast(of);
      const bool ofTheProduct =
          of == mDefinitions.front() ||
          (!shape.IsNull() && shape->Definition().ProductDefinition() == mDefinitions.front());
      if (ofTheProduct) oModel.annotationsCounted = value;
    }
  }

  bool AnnotationCount(const Entity& iItem, long& oValue) const {
    static constexpr char kName[] = "number of annotations";
    if (const auto integer = mIntegerCounts.find(Number(iItem)); integer != mIntegerCounts.end()) {
      oValue = integer->second;
      return true;
    }
    const auto value = Handle(StepRepr_ValueRepresentationItem)::DownCast(iItem);
    if (value.IsNull() || Text(value->Name()) != kName || value->ValueComponentMember().IsNull())
      return false;
    const double real = value->ValueComponentMember()->Real();
    if (!(real >= 0 && real <= 1e9) || real != static_cast<double>(static_cast<long>(real)))
      return false;
    oValue = static_cast<long>(real);
    return true;
  }

  // The saved views: each draughting model that holds a camera model, in the file's order; its
  // first camera names it, else the draughting model. A camera that no view holds saves none.
  void Views(StepModel& oModel) {
    oModel.cameras = mCameras.size();
    std::set<const Standard_Transient*> saving;                // the first camera of a view
    std::map<const Standard_Transient*, std::string> besides;  // another camera of a view
    for (const DraughtingModel& model : mDraughtingModels) {
      const auto camera =
          std::find_if(model.items.begin(), model.items.end(),
                       [](const Entity& iItem) { return !iItem.IsNull() && IsCamera(iItem); });
      if (camera == model.items.end()) continue;
      View view;
      const bool read = Guarded(model.entity, oModel, "its view", [&] {
        std::set<std::size_t> listed;
        view.entity = Number(model.entity);
        view.name = OwnName(*camera);
        if (view.name.empty()) view.name = model.name;
        for (const Entity& item : model.items) {
          if (item.IsNull()) continue;
          if (!IsCamera(item)) {
            PresentItem(item, view, listed);
          } else if (item != *camera) {
            besides.emplace(item.get(), "its draughting model #" + std::to_string(view.entity) +
                                            " saves its view with camera #" +
                                            std::to_string(Number(*camera)));
          }
        }
        const auto count = mCounts.find(view.entity);
        if (count != mCounts.end()) view.counted = count->second;
      });
      if (!read) continue;
      saving.insert(camera->get());
      oModel.views.push_back(std::move(view));
    }
    for (const Entity& camera : mCameras) {
      if (saving.count(camera.get()) != 0) continue;
      const auto other = besides.find(camera.get());
      oModel.camerasWithoutView.push_back(
          {Number(camera),
           other != besides.end() ? other->second : std::string("no draughting model holds it")});
    }
  }

  // An item a view lists: an annotation, or an annotation plane whose elements are.
  void PresentItem(const Entity& iItem, View& ioView, std::set<std::size_t>& ioListed) const {
    const auto plane = Handle(StepVisual_AnnotationPlane)::DownCast(iItem);
    if (plane.IsNull()) {
      Present(iItem, ioView, ioListed);
      return;
    }
    if (plane->Elements().IsNull()) return;
    for (int e = 1; e <= plane->NbElements(); ++e) {
      const Entity element = plane->ElementsValue(e).Value();
      if (!element.IsNull()) Present(element, ioView, ioListed);
    }
  }

  Handle(StepData_StepModel) mModel;
  const ScannedText& mText;
  ByType<Role> mRoles{RoleOf};
  std::unordered_set<int> mNamedInText;       // the entities the raw instances name
  std::unordered_map<int, Entity> mByNumber;  // those of them the reader gives
  StepLabels mLabels;
  std::vector<Handle(StepBasic_ProductDefinition)> mDefinitions;
  std::vector<Handle(StepRepr_NextAssemblyUsageOccurrence)> mUsages;
  std::vector<Handle(StepShape_ShapeDefinitionRepresentation)> mShapes;
  std::vector<Handle(StepAP242_DraughtingModelItemAssociation)> mAssociations;
  std::vector<Handle(StepRepr_PropertyDefinitionRepresentation)> mPropertyRepresentations;
  std::vector<DraughtingModel> mDraughtingModels;
  std::vector<Entity> mCameras;
  std::vector<Entity> mCandidates;        // callouts and annotation occurrences, in file order
  std::unordered_map<int, long> mCounts;  // counted entity: its "number of annotations"
  std::unordered_map<int, std::vector<int>> mRawCallouts;  // a plain callout: its elements
  std::unordered_map<int, int> mValidationOf;    // a validation property: the entity it counts
  std::unordered_map<int, int> mModelOfView;     // a model geometric view: its draughting model
  std::unordered_map<int, long> mIntegerCounts;  // an integer item of "number of annotations"
  std::unordered_map<const Standard_Transient*, std::size_t> mDefinitionIndex;
  std::unordered_map<const Standard_Transient*, std::size_t> mUsageIndex;
  std::unique_ptr<StepPlaces> mPlaces;  // once the definitions and usages are known
  std::map<const Standard_Transient*, const Standard_Transient*> mCalloutOf;
  std::map<const Standard_Transient*, std::size_t> mAnnotationIndex;
};

// The failure that makes the model unusable: one of the whole file (a reference to an entity that
// it does not hold, say). A failure of one entity (a parameter of a type it does not allow) is
// left to the walk, which reads what is there: real models have such entities.
std::string ModelFailure(const Handle(StepData_StepModel) & iModel) {
  const Handle(Interface_Check)& global = iModel->GlobalCheck(true);
  if (global.IsNull() || !global->HasFailed()) return std::string();
  return global->CFail(1);
}

std::string Stem(const std::string& iPath) {
  const std::size_t slash = iPath.find_last_of('/');
  std::string name = slash == std::string::npos ? iPath : iPath.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string FileName(const std::string& iPath) {
  const std::size_t slash = iPath.find_last_of('/');
  return slash == std::string::npos ? iPath : iPath.substr(slash + 1);
}

// The file's whole text, or false with the reason.
bool ReadText(const std::string& iPath, std::string& oText, std::string& oError) {
  std::ifstream in(iPath, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    oError = "cannot be read";
    return false;
  }
  oText = text.str();
  return true;
}

// A stream over a text held elsewhere, which the reader reads without a copy of its own.
class TextStream : private std::streambuf, public std::istream {
 public:
  explicit TextStream(std::string& iText) : std::istream(this) {
    setg(iText.data(), iText.data(), iText.data() + iText.size());
  }
};

bool ReadModel(const std::string& iPath, const std::function<void()>& iDuringRead, Import& oImport,
               ImportTimes& oTimes, std::string& oError) {
  using Clock = std::chrono::steady_clock;
  ProgressLine progress(FileName(iPath));
  const QuietReader quiet;
  auto start = Clock::now();
  std::string text;
  if (!ReadText(iPath, text, oError)) return false;
  ScannedText scanned = ScanText(text);
  text = std::string();
  if (!scanned.refusal.empty()) {
    oError = scanned.refusal;
    return false;
  }
  oTimes.scan = Clock::now() - start;

  start = Clock::now();
  STEPControl_Reader reader;
  TextStream stream(scanned.forReading);
  if (reader.ReadStream(iPath.c_str(), stream) != IFSelect_RetDone) {
    oError = quiet.FirstFailure().empty() ? "not a STEP model that can be read"
                                          : ReaderReason(quiet.FirstFailure(), scanned.forReading);
    return false;
  }
  const auto model = Handle(StepData_StepModel)::DownCast(reader.WS()->Model());
  if (model.IsNull()) {
    oError = "not a STEP model that can be read";
    return false;
  }
  if (const std::string failure = ModelFailure(model); !failure.empty()) {
    oError = ReaderReason(failure, scanned.forReading);
    return false;
  }
  if (iDuringRead) iDuringRead();
  oTimes.read = Clock::now() - start;

  progress.Enter(ProgressLine::kMapping);
  start = Clock::now();
  StepModel taken;
  if (!Walk(model, scanned).Run(taken, oError)) return false;
  Import import;
  if (!BuildImport(taken, Stem(iPath), FileName(iPath), import, oError)) return false;
  oTimes.mapping = Clock::now() - start;
  oImport = std::move(import);
  return true;
}

}  // namespace

#if defined(QOV_STEP_LEAK_SUPPRESSIONS)
// LeakSanitizer asks the program for suppressions of its own at exit: the library's global
// tables, which it never gives back (lsan-occt.supp).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return QOV_STEP_LEAKS;
}
#endif

bool BeginsAsStep(const std::string& iPath) {
  static constexpr char kMagic[] = "ISO-10303-21;";
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  // Only a regular file is opened: opening a FIFO would wait for a writer.
  struct stat info {};
  if (stat(iPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream in(iPath, std::ios::binary);
  char head[sizeof kByteOrderMark - 1 + sizeof kMagic - 1] = {};
  in.read(head, sizeof head);
  std::string text(head, static_cast<std::size_t>(in.gcount()));
  // An editor's byte-order mark, and the magic in another case, still make a STEP file: one the
  // reader is then given to read, or to refuse as STEP.
  if (text.rfind(kByteOrderMark, 0) == 0) text.erase(0, sizeof kByteOrderMark - 1);
  if (text.size() < sizeof kMagic - 1) return false;
  for (std::size_t i = 0; i < sizeof kMagic - 1; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != kMagic[i]) return false;
  return true;
}

bool ImportStep(const std::string& iPath, Import& oImport, std::string& oError,
                const std::function<void()>& iDuringRead, ImportTimes* oTimes) {
  std::string error;
  struct stat info {};
  if (stat(iPath.c_str(), &info) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
  } else if (!BeginsAsStep(iPath)) {
    error = "not a STEP file (its text does not begin with ISO-10303-21;)";
  } else {
    try {
      ImportTimes times;
      if (ReadModel(iPath, iDuringRead, oImport, times, error)) {
        if (oTimes != nullptr) *oTimes = times;
        return true;
      }
    } catch (const Standard_Failure& failure) {
      error = std::string("the reader failed: ") + failure.GetMessageString();
    } catch (const std::exception& failure) {
      error = std::string("the reader failed: ") + failure.what();
    }
  }
  oError = iPath + ": " + error;
  return false;
}

}  // namespace qovscene::step
