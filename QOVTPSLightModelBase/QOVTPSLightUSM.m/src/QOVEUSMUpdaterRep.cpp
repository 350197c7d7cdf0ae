// QOVEUSMUpdaterRep: the updater of representation references, as a TIE extension.
#include "QOVEUSMUpdaterRep.h"

#include <cstdio>

#include "QOVTPSUSMChecks.h"
#include "QOVTPSUSMTie.h"
#include "QOVTPSUSMToolbox.h"

namespace {
// Connects the scene framework's restore request to the toolbox. The host reaches the creation
// function through the dictionary entry made at load; the resulting TIE forwards Update through
// CallImpl to the implementation, which calls QOVTPSUSMToolbox::UpdateRepInstOfRepRef. The
// description cached in this pointer must be found first, since both the dictionary entry and the
// TIE are made only when it exists.
QOVMetaClass* g_UpdaterClass = nullptr;
}

QOVEUSMUpdaterRep::QOVEUSMUpdaterRep() = default;
QOVEUSMUpdaterRep::~QOVEUSMUpdaterRep() = default;

QOVMetaClass* QOVEUSMUpdaterRep::MetaObject() {
  if (g_UpdaterClass == nullptr)
    g_UpdaterClass = fct_RetrieveMetaObject("QOVEUSMUpdaterRep", QOVLateTypeExtension,
                                            QOVBaseUnknown::MetaObject(), "BSMReference",
                                            "QOVTPSLightModelBase", 32);
  return g_UpdaterClass;
}
// Gives the implementation's own description, whereas the TIE in front of it answers GetMetaObject
// with the interface class.
QOVMetaClass* QOVEUSMUpdaterRep::GetMetaObject() const { return MetaObject(); }
const char* QOVEUSMUpdaterRep::IsA() const { return MetaObject()->GetName(); }
int QOVEUSMUpdaterRep::IsAKindOf(const char* iClassName) const {
  return MetaObject()->IsAKindOf(iClassName);
}
QOVBaseUnknown* QOVEUSMUpdaterRep::CreateInstance() {
  return new (std::nothrow) QOVEUSMUpdaterRep();
}

// The integer stays in the signature because the TIE passes on what the interface's Update
// receives; it has no effect on the result.
HRESULT QOVEUSMUpdaterRep::Update(QOVUSMOverload* iOverload, int) {
  QOV_CHECK_POINTER(iOverload);
  if (QOVTPSUSMToolbox::CheckUSMTraces() == 1)
    std::fprintf(stderr, "QOVEUSMUpdaterRep::Update Updater call:\n\n");
  QOV_CHECK(SUCCEEDED(QOVTPSUSMToolbox::UpdateRepInstOfRepRef(iOverload)));
  return 0;
}

namespace {

class TIEQOVIUSMUpdaterQOVEUSMUpdaterRep
    : public QOVTieOf<TIEQOVIUSMUpdaterQOVEUSMUpdaterRep, QOVIUSMUpdater, QOVEUSMUpdaterRep> {
 public:
  static const IID& InterfaceId() { return IID_QOVIUSMUpdater; }
  static const char* InterfaceName() { return "QOVIUSMUpdater"; }

  HRESULT Update(QOVUSMOverload* iOverload, int iFlag) override {
    // The return type is written out so that the check's E_UNEXPECTED and the result of Update
    // need not have the same type for the lambda to compile.
    return CallImpl([iOverload, iFlag](QOVEUSMUpdaterRep* iImpl) -> HRESULT {
      QOV_CHECK_POINTER(iImpl);
      return iImpl->Update(iOverload, iFlag);
    });
  }
};

// The lambda runs inside the entry's constructor at load. Without a description it reports and
// returns before Make, so no updater is entered in the dictionary.
QOVLoadEntry g_UpdaterEntry([](QOVLoadEntry& oEntry) {
  QOVMetaClass* const description = QOVEUSMUpdaterRep::MetaObject();
  QOV_CHECK_POINTER_OR(description, return );
  oEntry.Make(description, QOVIUSMUpdater::MetaObject(), &CreateTIEQOVIUSMUpdaterQOVEUSMUpdaterRep,
              nullptr, 1);
});

}  // namespace

// Gives null when the memory or one of the two class descriptions cannot be had.
QOVBaseUnknown* CreateTIEQOVIUSMUpdaterQOVEUSMUpdaterRep(QOVBaseUnknown* iFirst,
                                                         QOVBaseUnknown* iSecond) {
  return TIEQOVIUSMUpdaterQOVEUSMUpdaterRep::Create(iFirst, iSecond);
}
