// The words the module's tests share: the texts ReportTexts gives for the module's failure
// reports, the switches and the source file the tests name, the root object of a node, one
// call's result together with what it wrote to standard error, and the name of a case of a
// parameterised suite.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QOVSimWorld.h"

// A report of an empty handle, of a null pointer, of a condition found false.
inline constexpr const char* kNullHandle = "ON POINTER /NULL handler";
inline constexpr const char* kNullPointer = "ON POINTER /";
inline constexpr const char* kFalse = "BOOL IS FALSE/";

// The feature switch and the trace switch the module reads from the environment.
inline constexpr const char* kSlide = "QOV_KOR_DMU_SLIDE";
inline constexpr const char* kTraces = "QOV_KOR_DMU_SLIDE_TRACES";

// The source file the toolbox's reports name.
inline constexpr const char* kToolboxFile =
    "QOVTPSLightModelBase/QOVTPSLightUSM.m/src/QOVTPSUSMToolbox.cpp";

// The object that stands for a node of the world, with a reference of its own.
QOVBaseUnknown_var Root(qovsim::Node& iNode);

// What one call gave and what it wrote to standard error while it ran.
struct Captured {
  HRESULT result = S_OK;
  std::string err;
};
Captured CaptureResult(const std::function<HRESULT()>& iCall);

// Names a case of a parameterised suite by the case's own `name` field.
struct NameOf {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& iInfo) const {
    return std::string(iInfo.param.name);
  }
};
