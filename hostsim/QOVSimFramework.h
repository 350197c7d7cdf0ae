// What the stand-in host's frameworks do with the extensions and functions a module gives:
// the scene framework enumerates, captures and applies scenes through the dictionary, and the
// display code asks a property filter for an object's show attribute under a scene state.
#pragma once

#include <string>
#include <vector>

#include "QOVSimWorld.h"

namespace qovsim {

class QOVHostExport SceneFramework {
 public:
  // The result of one call the framework made, per object.
  struct Step {
    std::string object;
    HRESULT result = S_OK;
  };

  // Asks the dictionary for the enumerator of "USMEnum_Vorex", creates an iterator on the
  // context, takes each object through QOVUSMObject::SetObject until Next gives E_FAIL, then
  // deletes the iterator. Another failure is passed by (its object is not kept); a thousand
  // in a row are recorded as a violation and end the enumeration. iNexts receives every Next
  // result.
  static std::vector<QOVBaseUnknown_var> Enumerate(Node& iContext,
                                                   std::vector<HRESULT>* oNexts = nullptr);

  // Captures the state of each object into its overload of the state: asks the object for
  // QOVIUSMGrabber (through the dictionary for its late type) and calls Grab.
  static std::vector<Step> Capture(SceneState& iState, const std::vector<Node*>& iObjects);
  // Applies the state back: asks each object for QOVIUSMUpdater and calls Update with the
  // overload the state holds for it (objects without one are passed by).
  static std::vector<Step> Apply(SceneState& iState, const std::vector<Node*>& iObjects,
                                 int iFlag = 0);
};

// The display code's side of the property filter a module gives.
class QOVHostExport Display {
 public:
  typedef HRESULT (*PropertiesFilter)(QOVBaseUnknown_var& iObject, QOVBaseUnknown_var& iState,
                                      QOVVisPropertiesValues& ioValues, QOVVisPropertyType iType,
                                      int iA, unsigned int iB, int iC);
  Display(PropertiesFilter iGet, PropertiesFilter iSet) : m_Get(iGet), m_Set(iSet) {}

  struct Shown {
    HRESULT result = S_OK;
    bool hasShow = false;  // whether the values carry a show attribute afterwards
    int show = 0;          // the show attribute the display uses
  };
  // Computes the object's values the way the display does (its own visualization properties
  // first), then asks the filter under the state and reads the show attribute back.
  Shown ShowOf(Node& iObject, SceneState& iState) const;
  // A display change: the object's show attribute becomes iShow, and the filter records it
  // in the state.
  HRESULT ChangeShow(Node& iObject, SceneState& iState, int iShow) const;

 private:
  PropertiesFilter m_Get;
  PropertiesFilter m_Set;
};

}  // namespace qovsim
