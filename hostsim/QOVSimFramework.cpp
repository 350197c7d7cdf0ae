// The stand-in host's scene framework and display code, as they use a module's extensions.
#include "QOVSimFramework.h"

#include "SimNodes.h"

namespace qovsim {

namespace {
const std::size_t kMostFailingNexts = 1000;
// More objects than any product here has: an iterator past it never ends, and is left there
// before it takes the process's memory with it.
const std::size_t kMostObjects = 1000000;

// The overload the framework hands to a grabber or an updater for the call: live to it,
// whatever it let go of before, and dead after it unless it took a reference.
QOVUSMOverload* HandedForTheCall(Overload& iOverload) {
  iOverload.ReachRoot();
  LendForTheCall(static_cast<QOVUSMOverload*>(&iOverload));
  return &iOverload;
}
}  // namespace

std::vector<QOVBaseUnknown_var> SceneFramework::Enumerate(Node& iContext,
                                                          std::vector<HRESULT>* oNexts) {
  std::vector<QOVBaseUnknown_var> objects;
  void* found = nullptr;
  if (FAILED(
          Dictionary::CreateExtension("USMEnum_Vorex", IID_QOVIUSMEnumerator, nullptr, &found)) ||
      found == nullptr)
    return objects;
  QOVIUSMEnumerator* enumerator = static_cast<QOVIUSMEnumerator*>(found);
  QOVUSMObjIterator* iterator = nullptr;
  enumerator->CreateIterator(iContext.RootObject(), iterator);
  Buffers::EndOfCall();
  if (iterator != nullptr) {
    // Next is called until it gives E_FAIL, whatever comes before; an iterator that keeps
    // failing otherwise without end breaks the contract, and is left after a bound.
    std::size_t failuresInARow = 0;
    for (;;) {
      QOVUSMObject object;
      const HRESULT result = iterator->Next(&object);
      Buffers::EndOfCall();
      if (oNexts != nullptr) oNexts->push_back(result);
      if (result == E_FAIL) break;
      if (FAILED(result)) {
        if (++failuresInARow < kMostFailingNexts) continue;
        Violations::Record("QOVUSMObjIterator::Next", "the result",
                           std::to_string(kMostFailingNexts) + " failures in a row",
                           "E_FAIL once nothing is left to hand out");
        break;
      }
      failuresInARow = 0;
      objects.push_back(object.GetObject());
      if (objects.size() < kMostObjects) continue;
      Violations::Record("QOVUSMObjIterator::Next", "the result",
                         std::to_string(kMostObjects) + " objects handed out without end",
                         "E_FAIL once nothing is left to hand out");
      break;
    }
    delete iterator;
  }
  enumerator->Release();
  return objects;
}

std::vector<SceneFramework::Step> SceneFramework::Capture(SceneState& iState,
                                                          const std::vector<Node*>& iObjects) {
  std::vector<Step> steps;
  for (Node* object : iObjects) {
    Step step{object->Label(), E_NOINTERFACE};
    void* found = nullptr;
    if (SUCCEEDED(object->RootObject()->QueryInterface(IID_QOVIUSMGrabber, &found)) &&
        found != nullptr) {
      QOVIUSMGrabber* grabber = static_cast<QOVIUSMGrabber*>(found);
      step.result = grabber->Grab(HandedForTheCall(iState.OverloadFor(*object)));
      Buffers::EndOfCall();
      grabber->Release();
    }
    steps.push_back(step);
  }
  return steps;
}

std::vector<SceneFramework::Step> SceneFramework::Apply(SceneState& iState,
                                                        const std::vector<Node*>& iObjects,
                                                        int iFlag) {
  std::vector<Step> steps;
  for (Node* object : iObjects) {
    Overload* overload = iState.Find(object);
    if (overload == nullptr) continue;
    Step step{object->Label(), E_NOINTERFACE};
    void* found = nullptr;
    if (SUCCEEDED(object->RootObject()->QueryInterface(IID_QOVIUSMUpdater, &found)) &&
        found != nullptr) {
      QOVIUSMUpdater* updater = static_cast<QOVIUSMUpdater*>(found);
      step.result = updater->Update(HandedForTheCall(*overload), iFlag);
      Buffers::EndOfCall();
      updater->Release();
    }
    steps.push_back(step);
  }
  return steps;
}

Display::Shown Display::ShowOf(Node& iObject, SceneState& iState) const {
  Shown shown;
  QOVVisPropertiesValues values;
  if (auto* object = dynamic_cast<LightObjectNode*>(&iObject))
    values.FillShow(static_cast<QOVShowAttribut>(object->show));
  QOVBaseUnknown_var handle(iObject.RootObject());
  QOVBaseUnknown_var state(iState.RootObject());
  shown.result = m_Get(handle, state, values, QOVVisPropertyShow, 0, 0, 0);
  Buffers::EndOfCall();
  shown.hasShow = values.HasShow();
  shown.show = values.PeekShow();
  return shown;
}

HRESULT Display::ChangeShow(Node& iObject, SceneState& iState, int iShow) const {
  if (auto* object = dynamic_cast<LightObjectNode*>(&iObject)) object->show = iShow;
  QOVVisPropertiesValues values;
  values.FillShow(static_cast<QOVShowAttribut>(iShow));
  QOVBaseUnknown_var handle(iObject.RootObject());
  QOVBaseUnknown_var state(iState.RootObject());
  const HRESULT result = m_Set(handle, state, values, QOVVisPropertyShow, 0, 0, 0);
  Buffers::EndOfCall();
  return result;
}

}  // namespace qovsim
