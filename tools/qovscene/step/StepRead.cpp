// Reading a STEP model with Open CASCADE's XDE reader, and taking from the STEP entities it
// loads what the scenario needs: product definitions and their usages, the annotations and
// what they present, and the saved views with the annotations each one lists.
//
// The XDE document that the reader fills keeps its views' annotations without their entities,
// drops text notes, and lists an annotation once per shape it annotates; so the views are read
// from their draughting models here, each annotation once, by its entity number.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>

#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Check.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <StepAP242_DraughtingModelItemAssociation.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepData_StepModel.hxx>
#include <StepDimTol_Datum.hxx>
#include <StepDimTol_DatumFeature.hxx>
#include <StepDimTol_DatumTarget.hxx>
#include <StepDimTol_GeometricTolerance.hxx>
#include <StepDimTol_GeometricToleranceTarget.hxx>
#include <StepRepr_CharacterizedDefinition.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepRepr_PropertyDefinition.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentedDefinition.hxx>
#include <StepRepr_ShapeAspect.hxx>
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
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XSControl_WorkSession.hxx>

#include "StepImport.h"
#include "StepLabelText.h"
#include "StepLabels.h"
#include "StepModel.h"

namespace qovscene::step {
namespace {

using Entity = Handle(Standard_Transient);

std::string Text(const Handle(TCollection_HAsciiString) & iText) {
  return iText.IsNull() ? std::string() : std::string(iText->ToCString());
}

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
  enum Phase { kReading = 0, kTransferring = 1, kMapping = 2 };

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
    static const char* const kPhases[] = {"reading the file", "transferring the model",
                                          "mapping the model"};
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

// An XDE document that is closed on every way out.
class Document {
 public:
  Document() : mApp(XCAFApp_Application::GetApplication()) { mApp->NewDocument("MDTV-XCAF", mDoc); }
  ~Document() {
    if (!mDoc.IsNull() && mDoc->IsOpened()) mApp->Close(mDoc);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Handle(TDocStd_Document) & Get() { return mDoc; }

 private:
  Handle(XCAFApp_Application) mApp;
  Handle(TDocStd_Document) mDoc;
};

// The entities of a model, walked once in file order.
class Walk {
 public:
  explicit Walk(const Handle(StepData_StepModel) & iModel) : mModel(iModel), mLabels(iModel) {}

  int Number(const Entity& iEntity) const { return mModel->IdentLabel(iEntity); }

  // A callout or an annotation occurrence (an annotation plane holds presentations, it is none).
  static bool IsPresentation(const Entity& iEntity) {
    if (iEntity->IsKind(STANDARD_TYPE(StepVisual_AnnotationPlane))) return false;
    return iEntity->IsKind(STANDARD_TYPE(StepVisual_DraughtingCallout)) ||
           iEntity->IsKind(STANDARD_TYPE(StepVisual_AnnotationOccurrence)) ||
           iEntity->IsKind(STANDARD_TYPE(StepVisual_TessellatedAnnotationOccurrence));
  }

  bool Run(StepModel& oModel, std::string& oError) {
    const int count = mModel->NbEntities();
    for (int i = 1; i <= count; ++i) Index(mModel->Value(i));
    Definitions(oModel);
    if (!Usages(oModel, oError)) return false;
    Annotations(oModel);
    Views(oModel);
    return true;
  }

 private:
  void Index(const Entity& iEntity) {
    if (iEntity.IsNull()) return;
    if (iEntity->IsKind(STANDARD_TYPE(StepBasic_ProductDefinition))) {
      mDefinitions.push_back(Handle(StepBasic_ProductDefinition)::DownCast(iEntity));
    } else if (iEntity->IsKind(STANDARD_TYPE(StepRepr_NextAssemblyUsageOccurrence))) {
      mUsages.push_back(Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(iEntity));
    } else if (iEntity->IsKind(STANDARD_TYPE(StepShape_ShapeDefinitionRepresentation))) {
      mShapes.push_back(Handle(StepShape_ShapeDefinitionRepresentation)::DownCast(iEntity));
    } else if (iEntity->IsKind(STANDARD_TYPE(StepAP242_DraughtingModelItemAssociation))) {
      mAssociations.push_back(Handle(StepAP242_DraughtingModelItemAssociation)::DownCast(iEntity));
    } else if (iEntity->IsKind(STANDARD_TYPE(StepVisual_DraughtingModel))) {
      mDraughtingModels.push_back(Handle(StepVisual_DraughtingModel)::DownCast(iEntity));
    } else if (iEntity->IsKind(STANDARD_TYPE(StepVisual_CameraModelD3))) {
      mCameras.push_back(iEntity);
    } else if (IsPresentation(iEntity)) {
      mCandidates.push_back(iEntity);
    }
  }

  void Definitions(StepModel& oModel) {
    for (const auto& pd : mDefinitions) {
      Definition def;
      def.entity = Number(pd);
      if (!pd->Formation().IsNull() && !pd->Formation()->OfProduct().IsNull())
        def.name = Text(pd->Formation()->OfProduct()->Name());
      mDefinitionIndex[pd.get()] = oModel.definitions.size();
      oModel.definitions.push_back(def);
    }
    // The name of each part's shape representation, from its shape definition representation.
    for (const auto& sdr : mShapes) {
      const Handle(StepRepr_PropertyDefinition) property = sdr->Definition().PropertyDefinition();
      if (property.IsNull() || sdr->UsedRepresentation().IsNull()) continue;
      const auto found = mDefinitionIndex.find(property->Definition().ProductDefinition().get());
      if (found == mDefinitionIndex.end()) continue;
      std::string& name = oModel.definitions[found->second].shapeName;
      if (name.empty()) name = Text(sdr->UsedRepresentation()->Name());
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
      oModel.usages.push_back(usage);
    }
    return true;
  }

  // The product definition a shape aspect belongs to, or -1.
  long DefinitionOf(const Handle(StepRepr_ShapeAspect) & iAspect) const {
    if (iAspect.IsNull() || iAspect->OfShape().IsNull()) return -1;
    const auto found =
        mDefinitionIndex.find(iAspect->OfShape()->Definition().ProductDefinition().get());
    return found == mDefinitionIndex.end() ? -1 : static_cast<long>(found->second);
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
      ioNote.definition = DefinitionOf(size->AppliesTo());
    } else if (const auto location = Handle(StepShape_DimensionalLocation)::DownCast(iDefinition);
               !location.IsNull()) {
      ioNote.kind = Kind::Dimension;
      name = Text(location->Name());
      ioNote.definition = DefinitionOf(location->RelatingShapeAspect());
    } else if (const auto tolerance = Handle(StepDimTol_GeometricTolerance)::DownCast(iDefinition);
               !tolerance.IsNull()) {
      ioNote.kind = Kind::Tolerance;
      name = Text(tolerance->Name());
      const StepDimTol_GeometricToleranceTarget target = tolerance->TolerancedShapeAspect();
      ioNote.definition = DefinitionOf(Handle(StepRepr_ShapeAspect)::DownCast(target.Value()));
      if (ioNote.definition < 0 && !target.DimensionalSize().IsNull())
        ioNote.definition = DefinitionOf(target.DimensionalSize()->AppliesTo());
      if (ioNote.definition < 0 && !target.DimensionalLocation().IsNull())
        ioNote.definition = DefinitionOf(target.DimensionalLocation()->RelatingShapeAspect());
    } else if (iDefinition->IsKind(STANDARD_TYPE(StepDimTol_Datum)) ||
               iDefinition->IsKind(STANDARD_TYPE(StepDimTol_DatumTarget)) ||
               iDefinition->IsKind(STANDARD_TYPE(StepDimTol_DatumFeature))) {
      const auto aspect = Handle(StepRepr_ShapeAspect)::DownCast(iDefinition);
      ioNote.kind = Kind::Datum;
      name = Text(aspect->Name());
      ioNote.definition = DefinitionOf(aspect);
    } else {
      return false;
    }
    if (!name.empty()) ioNote.alias = name;
    return true;
  }

  void Annotations(StepModel& oModel) {
    // An occurrence inside a callout is presented as that callout.
    for (const Entity& candidate : mCandidates) {
      const auto callout = Handle(StepVisual_DraughtingCallout)::DownCast(candidate);
      if (callout.IsNull() || callout->Contents().IsNull()) continue;
      for (int i = 1; i <= callout->NbContents(); ++i) {
        const Entity element = callout->ContentsValue(i).Value();
        if (!element.IsNull()) mCalloutOf.emplace(element.get(), callout.get());
      }
    }
    // What each annotation's associations link it to, those with a placeholder included.
    std::map<const Standard_Transient*, std::vector<Entity>> definitionsOf;
    for (const auto& association : mAssociations) {
      if (association->IdentifiedItem().IsNull()) continue;
      for (int i = 1; i <= association->NbIdentifiedItem(); ++i) {
        const Entity item = association->IdentifiedItemValue(i);
        if (item.IsNull()) continue;
        definitionsOf[Presented(item)].push_back(association->Definition().Value());
      }
    }
    for (const StepLabels::Link& link : mLabels.PlaceholderLinks())
      definitionsOf[Presented(link.item)].push_back(link.element);
    for (const Entity& candidate : mCandidates) {
      if (mCalloutOf.count(candidate.get()) != 0) continue;
      Annotation note;
      note.entity = Number(candidate);
      const std::string own = OwnName(candidate);
      note.alias = own;
      bool semantic = false;
      long shapeOnly = -1;  // the part that an association to a plain shape aspect gives
      const std::vector<Entity>& definitions = definitionsOf[candidate.get()];
      for (const Entity& definition : definitions) {
        if (!semantic) semantic = Semantic(definition, note);
        if (shapeOnly < 0)
          shapeOnly = DefinitionOf(Handle(StepRepr_ShapeAspect)::DownCast(definition));
      }
      if (!semantic) note.kind = KindOfName(own);
      if (const std::string label = mLabels.LabelOf(definitions); !label.empty())
        note.alias = LabelWithName(label, own);
      if (note.definition < 0) note.definition = shapeOnly;
      mAnnotationIndex[candidate.get()] = oModel.annotations.size();
      oModel.annotations.push_back(note);
    }
  }

  static std::string OwnName(const Entity& iEntity) {
    if (const auto item = Handle(StepRepr_RepresentationItem)::DownCast(iEntity); !item.IsNull())
      return Text(item->Name());
    return std::string();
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

  void Views(StepModel& oModel) {
    for (const Entity& camera : mCameras) {
      Handle(StepVisual_DraughtingModel) holder;
      for (const auto& model : mDraughtingModels) {
        if (model->Items().IsNull()) continue;
        for (int i = 1; i <= model->NbItems() && holder.IsNull(); ++i)
          if (model->ItemsValue(i) == camera) holder = model;
        if (!holder.IsNull()) break;
      }
      if (holder.IsNull()) continue;  // a camera of no draughting model saves no view
      View view;
      std::set<std::size_t> listed;
      view.entity = Number(camera);
      view.name = OwnName(camera);
      if (view.name.empty()) view.name = Text(holder->Name());
      for (int i = 1; i <= holder->NbItems(); ++i) {
        const Entity item = holder->ItemsValue(i);
        if (item.IsNull()) continue;
        if (const auto plane = Handle(StepVisual_AnnotationPlane)::DownCast(item);
            !plane.IsNull()) {
          if (plane->Elements().IsNull()) continue;
          for (int e = 1; e <= plane->NbElements(); ++e) {
            const Entity element = plane->ElementsValue(e).Value();
            if (!element.IsNull()) Present(element, view, listed);
          }
          continue;
        }
        Present(item, view, listed);
      }
      oModel.views.push_back(std::move(view));
    }
  }

  Handle(StepData_StepModel) mModel;
  StepLabels mLabels;
  std::vector<Handle(StepBasic_ProductDefinition)> mDefinitions;
  std::vector<Handle(StepRepr_NextAssemblyUsageOccurrence)> mUsages;
  std::vector<Handle(StepShape_ShapeDefinitionRepresentation)> mShapes;
  std::vector<Handle(StepAP242_DraughtingModelItemAssociation)> mAssociations;
  std::vector<Handle(StepVisual_DraughtingModel)> mDraughtingModels;
  std::vector<Entity> mCameras;
  std::vector<Entity> mCandidates;  // callouts and annotation occurrences, in file order
  std::map<const Standard_Transient*, std::size_t> mDefinitionIndex;
  std::map<const Standard_Transient*, const Standard_Transient*> mCalloutOf;
  std::map<const Standard_Transient*, std::size_t> mAnnotationIndex;
};

// The failure that makes the model unusable: one of the whole file (a reference to an entity that
// it does not hold, say). A failure of one entity (a parameter of a type it does not allow) is
// left to the walk, which reads what is there: real models have such entities.
std::string ModelFailure(const Handle(StepData_StepModel) & iModel) {
  const Handle(Interface_Check)& global = iModel->GlobalCheck(true);
  if (global.IsNull() || !global->HasFailed()) return std::string();
  std::string failure = global->CFail(1);
  // The reader says "Unresolved Reference, Ent.Id.#-3 Param.n0 3 (Id.#999)", its own count of
  // the referring entity first: the entity the file lacks is what a reader of the file needs.
  static constexpr char kMissing[] = "(Id.#";
  const std::size_t at = failure.find(kMissing);
  if (failure.rfind("Unresolved Reference", 0) != 0 || at == std::string::npos) return failure;
  const std::size_t digits = at + sizeof kMissing - 1;
  const std::size_t end = failure.find_first_not_of("0123456789", digits);
  if (end == digits) return failure;
  return "the file names #" + failure.substr(digits, end - digits) + ", which it does not hold";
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

bool ReadModel(const std::string& iPath, const std::function<void()>& iDuringRead, Import& oImport,
               ImportTimes& oTimes, std::string& oError) {
  using Clock = std::chrono::steady_clock;
  ProgressLine progress(FileName(iPath));
  const QuietReader quiet;
  auto start = Clock::now();
  Document document;
  STEPCAFControl_Reader reader;
  reader.SetNameMode(true);
  reader.SetGDTMode(true);
  reader.SetViewMode(true);
  if (reader.ReadFile(iPath.c_str()) != IFSelect_RetDone) {
    oError = quiet.FirstFailure().empty() ? "not a STEP model that can be read"
                                          : "not a STEP model: " + quiet.FirstFailure();
    return false;
  }
  const auto model = Handle(StepData_StepModel)::DownCast(reader.Reader().WS()->Model());
  if (model.IsNull()) {
    oError = "not a STEP model that can be read";
    return false;
  }
  if (const std::string failure = ModelFailure(model); !failure.empty()) {
    oError = failure;
    return false;
  }
  if (iDuringRead) iDuringRead();
  oTimes.read = Clock::now() - start;

  progress.Enter(ProgressLine::kTransferring);
  start = Clock::now();
  reader.Transfer(document.Get());
  oTimes.transfer = Clock::now() - start;

  progress.Enter(ProgressLine::kMapping);
  start = Clock::now();
  StepModel taken;
  if (!Walk(model).Run(taken, oError)) return false;
  Import import;
  if (!BuildImport(taken, Stem(iPath), FileName(iPath), import, oError)) return false;
  oTimes.mapping = Clock::now() - start;
  oImport = std::move(import);
  return true;
}

}  // namespace

bool BeginsAsStep(const std::string& iPath) {
  static constexpr char kMagic[] = "ISO-10303-21;";
  // Only a regular file is opened: opening a FIFO would wait for a writer.
  struct stat info {};
  if (stat(iPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream in(iPath, std::ios::binary);
  char head[sizeof kMagic - 1] = {};
  return in.read(head, sizeof head) && std::string(head, sizeof head) == kMagic;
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
