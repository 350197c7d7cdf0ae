// The module's logic: static operations that join the annotation model to the scene framework.
// Each returns a result code (0, E_FAIL or E_UNEXPECTED) and gives its results through
// reference parameters. Failures are reported in the host's log, never thrown.
#pragma once

#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"
#include "QOVTPSLightUSMExport.h"
#include "QOVTPSUSMVisEnum.h"
#include "QOVVisualization.h"

class QOVTPSLightUSMExport QOVTPSUSMToolbox {
 public:
  // --- Scene state ---------------------------------------------------------------------------
  // The current scene state; the found flag says whether there is one.
  static HRESULT GetCurrentUSMState(QOVBaseUnknown_var& oState, unsigned char& oFound);

  // --- Diagnostics ---------------------------------------------------------------------------
  // 1 when QOV_KOR_DMU_SLIDE_TRACES is set, else 0.
  static unsigned char CheckUSMTraces();
  // The object's alias, never empty on success.
  static HRESULT GetObjAlias(const QOVBaseUnknown_var& iObject, QOVUnicodeString& oAlias);

  // --- Display property filter ---------------------------------------------------------------
  // Writes the show attribute the scene state recorded for the object into the values.
  static HRESULT GetPropertiesAtt(QOVBaseUnknown_var& iObject, QOVBaseUnknown_var& iState,
                                  QOVVisPropertiesValues& ioValues, QOVVisPropertyType iType,
                                  int iA, unsigned int iB, int iC);
  // Records the show attribute of the values for the object in the scene state.
  static HRESULT SetPropertiesAtt(QOVBaseUnknown_var& iObject, QOVBaseUnknown_var& iState,
                                  QOVVisPropertiesValues& iValues, QOVVisPropertyType iType, int iA,
                                  unsigned int iB, int iC);

  // --- Capture and restore -------------------------------------------------------------------
  static HRESULT GrabRepRef(QOVUSMOverload* iOverload);
  static HRESULT UpdateRepInstOfRepRef(QOVUSMOverload* iOverload);

  // --- Enumeration ---------------------------------------------------------------------------
  // Appends the representation references below the context that carry annotation sets.
  static HRESULT GetSetRepRefListFromCtx(const QOVBaseUnknown_var& iCtx,
                                         QOVListValQOVBaseUnknown_var& ioSetRepRefList);

 private:
  friend struct QOVTPSUSMToolboxProbe;
  struct WalkPath;

  // --- Failure report ------------------------------------------------------------------------
  // Formats one failure report into a buffer of kReportSize bytes; gives its length.
  static constexpr int kReportSize = 288;
  static int FormatFailureReport(char* oBuffer, const char* iKind, const char* iMessage,
                                 const char* iFile, int iLine);
  // Writes one failure report to the host's log (and standard output in a development stage).
  static void ReportFailure(const char* iKind, const char* iMessage, const char* iFile, int iLine);
  // Writes the five trace lines that describe an object.
  static HRESULT DumpObjAlias(const QOVBaseUnknown_var& iObject);

  // --- Overload property record --------------------------------------------------------------
  static HRESULT ComputeLightObjUSMVisStatus(const unsigned char& iEnable,
                                             const unsigned char& iShow, QOVTPSUSMVisEnum& oCode);
  static HRESULT GetOverloadProperty(QOVUSMOverload* iOverload, QOVUnicodeString& iName,
                                     QOVBaseUnknown_var& oProperty, unsigned char& oFound);
  static HRESULT CreateOverloadProperty(QOVUSMOverload* iOverload, QOVUnicodeString& iName,
                                        QOVTPSUSMVisEnum iCode);
  // Writes the record of an object into its property: the name list, then the code.
  static HRESULT WriteOverloadRecord(QOVUSMProperty* iProperty, QOVUnicodeString& iName,
                                     QOVTPSUSMVisEnum iCode);
  static HRESULT GetLightObjUSMVis(const QOVBaseUnknown_var& iObject, QOVUSMOverload* iOverload,
                                   QOVTPSUSMVisEnum& oCode);

  // --- Representation links ------------------------------------------------------------------
  static HRESULT GetRepInstOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                    QOVBaseUnknown_var& oRepInst);
  static HRESULT GetRepRefOfRepInst(const QOVBaseUnknown_var& iRepInst,
                                    QOVBaseUnknown_var& oRepRef);

  // --- Reference expansion and context resolution --------------------------------------------
  static HRESULT GetRepRefOfPLMRef(const QOVBaseUnknown_var& iCtx,
                                   const QOVBaseUnknown_var& iPLMRef,
                                   QOVListValQOVBaseUnknown_var& ioRepRefList);
  static HRESULT GetFirstLevelRepRefFromPLMRef(const QOVBaseUnknown_var& iCtx,
                                               const QOVBaseUnknown_var& iPLMRef,
                                               QOVListValQOVBaseUnknown_var& ioRepRefList);
  static HRESULT GetAllLevelsRepRefFromPLMRef(const QOVBaseUnknown_var& iCtx,
                                              const QOVBaseUnknown_var& iPLMRef,
                                              QOVListValQOVBaseUnknown_var& ioRepRefList);
  // The walk below a reference, with the pairs on the path to it; the flag says whether the
  // context is an occurrence that stands for the reference.
  static HRESULT GetAllLevelsRepRefOnPath(const QOVBaseUnknown_var& iCtx,
                                          const QOVBaseUnknown_var& iPLMRef,
                                          QOVListValQOVBaseUnknown_var& ioRepRefList,
                                          WalkPath& ioPath, bool iContextStandsForRef);
  static HRESULT GetRepRefListFromCtx(const QOVBaseUnknown_var& iCtx,
                                      QOVListValQOVBaseUnknown_var& ioRepRefList);

  // --- Set discovery and loading -------------------------------------------------------------
  static HRESULT GetLightSetOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                     QOVListValQOVBaseUnknown_var& ioLightSetList);
  static HRESULT GetSetsOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                 QOVListValQOVBaseUnknown_var& ioLightSetList);
  static HRESULT LoadLightSetOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                      QOVListValQOVBaseUnknown_var& ioLightSetList);
  static HRESULT LoadSetsOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                  QOVListValQOVBaseUnknown_var& ioLightSetList);

  // --- Object, set and representation links --------------------------------------------------
  static HRESULT GetLightSetFromLightObj(const QOVBaseUnknown_var& iLightObj,
                                         QOVBaseUnknown_var& oLightSet);
  static HRESULT IsLightObjALightSet(const QOVBaseUnknown_var& iLightObj,
                                     unsigned char& oIsALightSet);
  static HRESULT GetLightObjUUID(const QOVBaseUnknown_var& iLightObj, QOVUnicodeString& oUUID);
  static HRESULT GetRepRefOfLightSet(const QOVBaseUnknown_var& iLightSet,
                                     QOVBaseUnknown_var& oRepRef);
  static HRESULT GetRepRefFromLightObj(const QOVBaseUnknown_var& iLightObj,
                                       QOVBaseUnknown_var& oRepRef);

  // --- Show and enable status ----------------------------------------------------------------
  static HRESULT GetLightObjShowStatus(const QOVBaseUnknown_var& iLightObj,
                                       const QOVBaseUnknown_var& iLightSet, unsigned char& oShow);
  static HRESULT GetLightSetEnableStatus(const QOVBaseUnknown_var& iLightSet,
                                         unsigned char& oEnable, unsigned char& oVisu);
  static HRESULT SetLightSetEnableStatus(const QOVBaseUnknown_var& iLightSet,
                                         const unsigned char& iEnable, const unsigned char& iVisu);
  static HRESULT GetLightObjEnableStatus(const QOVBaseUnknown_var& iLightObj,
                                         const QOVBaseUnknown_var& iLightSet,
                                         unsigned char& oEnable);

  // --- Capture -------------------------------------------------------------------------------
  static HRESULT GrabSet(QOVBaseUnknown_var& iLightSet, QOVUSMOverload* iOverload);
  static HRESULT GrabLightObj(const QOVBaseUnknown_var& iLightObj, QOVBaseUnknown_var& iLightSet,
                              QOVUSMOverload* iOverload);
};

// Tells the host whether the scene feature is on: 0 for a null object, else 1 when
// QOV_KOR_DMU_SLIDE is set and 0 when it is not.
extern "C" QOVTPSLightUSMExport int QOVTPSLightCondDmuSlide(QOVBaseUnknown* iObject);
