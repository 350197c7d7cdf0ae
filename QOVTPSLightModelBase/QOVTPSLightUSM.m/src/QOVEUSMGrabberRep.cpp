// QOVEUSMGrabberRep: the grabber of representation references, as a TIE extension.
#include "QOVEUSMGrabberRep.h"

#include <cstdio>

#include "QOVTPSUSMChecks.h"
#include "QOVTPSUSMTie.h"
#include "QOVTPSUSMToolbox.h"

namespace {
// Connects the scene framework's capture request to the toolbox. The dictionary entry made at load
// leads the host to the creation function at the end, which builds a TIE; the TIE's Grab goes
// through CallImpl to the implementation's Grab, and that calls QOVTPSUSMToolbox::GrabRepRef. The
// implementation and the TIE both rely on the class description cached in this pointer.
QOVMetaClass* g_GrabberClass = nullptr;
}

QOVEUSMGrabberRep::QOVEUSMGrabberRep() = default;
QOVEUSMGrabberRep::~QOVEUSMGrabberRep() = default;

QOVMetaClass* QOVEUSMGrabberRep::MetaObject() {
  if (g_GrabberClass == nullptr)
    g_GrabberClass = fct_RetrieveMetaObject("QOVEUSMGrabberRep", QOVLateTypeExtension,
                                            QOVBaseUnknown::MetaObject(), "BSMReference",
                                            "QOVTPSLightModelBase", 32);
  return g_GrabberClass;
}
QOVMetaClass* QOVEUSMGrabberRep::GetMetaObject() const { return MetaObject(); }
// Needs the description to be there. For an object made through the TIE it is, because Create
// gives up before building anything when MetaObject returns null.
const char* QOVEUSMGrabberRep::IsA() const { return MetaObject()->GetName(); }
int QOVEUSMGrabberRep::IsAKindOf(const char* iClassName) const {
  return MetaObject()->IsAKindOf(iClassName);
}
QOVBaseUnknown* QOVEUSMGrabberRep::CreateInstance() {
  return new (std::nothrow) QOVEUSMGrabberRep();
}

HRESULT QOVEUSMGrabberRep::Grab(QOVUSMOverload* iOverload) {
  QOV_CHECK_POINTER(iOverload);
  if (QOVTPSUSMToolbox::CheckUSMTraces() == 1)
    std::fprintf(stderr, "QOVEUSMGrabberRep::Grab Grabber call:\n\n");
  // Whatever failing code the toolbox gives, the caller receives E_UNEXPECTED, after a report.
  QOV_CHECK(SUCCEEDED(QOVTPSUSMToolbox::GrabRepRef(iOverload)));
  return 0;
}

namespace {

class TIEQOVIUSMGrabberQOVEUSMGrabberRep
    : public QOVTieOf<TIEQOVIUSMGrabberQOVEUSMGrabberRep, QOVIUSMGrabber, QOVEUSMGrabberRep> {
 public:
  // QOVTieOf describes the interface class with this identifier and the name below, so both must
  // match the interface given as its second template argument.
  static const IID& InterfaceId() { return IID_QOVIUSMGrabber; }
  static const char* InterfaceName() { return "QOVIUSMGrabber"; }

  HRESULT Grab(QOVUSMOverload* iOverload) override {
    return CallImpl([iOverload](QOVEUSMGrabberRep* iImpl) -> HRESULT {
      // The implementation is null when the runtime could not make one; the call then ends as
      // E_UNEXPECTED instead of dereferencing it.
      QOV_CHECK_POINTER(iImpl);
      return iImpl->Grab(iOverload);
    });
  }
  // Not implemented by this grabber: only whole representations are captured.
  HRESULT GrabSubObjects(QOVUSMOverload*, const QOVListValQOVBaseUnknown_var&) override {
    // Answers E_FAIL without looking at the implementation, so a null one gives the same result.
    return CallImpl([](QOVEUSMGrabberRep*) { return E_FAIL; });
  }
  HRESULT GrabProperties(QOVUSMOverload*, const QOVListValQOVUnicodeString&) override {
    return CallImpl([](QOVEUSMGrabberRep*) { return E_FAIL; });
  }
};

QOVLoadEntry g_GrabberEntry([](QOVLoadEntry& oEntry) {
  QOVMetaClass* const description = QOVEUSMGrabberRep::MetaObject();
  QOV_CHECK_POINTER_OR(description, return );
  oEntry.Make(description, QOVIUSMGrabber::MetaObject(), &CreateTIEQOVIUSMGrabberQOVEUSMGrabberRep,
              nullptr, 1);
});

}  // namespace

// The definition takes its C linkage and its export from the declaration in the header, so the two
// signatures must stay the same.
QOVBaseUnknown* CreateTIEQOVIUSMGrabberQOVEUSMGrabberRep(QOVBaseUnknown* iFirst,
                                                         QOVBaseUnknown* iSecond) {
  return TIEQOVIUSMGrabberQOVEUSMGrabberRep::Create(iFirst, iSecond);
}
