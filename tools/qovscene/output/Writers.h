// The pieces both outputs of the runner are written with: tables padded to their widest
// cell, whose rows are made twice so that none is kept, and a streaming JSON writer.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "play/Results.h"
#include "scenario/Scenario.h"

namespace qovscene {

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------
// Width of a UTF-8 text in characters.
std::size_t Width(const std::string& iText);

// Gives the cells of row iRow (already printable) and whether it holds a mismatch.
using RowSource =
    std::function<void(std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch)>;

// Columns padded to their widest cell; the rows are made twice (once for the widths), so that
// none is kept. The first column marks rows that hold a mismatch.
void WriteTable(std::ostream& oOut, const std::vector<std::string>& iHeader, std::size_t iRows,
                const RowSource& iSource);

std::string Code(int iCode);
std::string ShownCell(const Shown& iShown);

// The value given, followed by the one due when they differ.
template <class T, class Render>
std::string Cell(const T& iDue, const T& iGot, Render iRender, bool& ioMismatch) {
  if (iDue == iGot) return iRender(iGot);
  ioMismatch = true;
  return iRender(iGot) + " (expected " + iRender(iDue) + ")";
}

std::string AliasCell(const Named& iNamed);
void Heading(std::ostream& oOut, const std::string& iTitle);
std::string ListCell(const ObjectId& iId);

// ---------------------------------------------------------------------------------------------
// JSON
// ---------------------------------------------------------------------------------------------
// A streaming writer: two-space indentation, commas and keys placed by the nesting.
class JsonOut {
 public:
  explicit JsonOut(std::ostream& oOut) : m_Out(oOut) {}

  JsonOut& Key(const char* iKey);
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Value(const std::string& iText);
  void Value(const char* iText) { Value(std::string(iText)); }
  void Value(long long iNumber);
  void Value(int iNumber) { Value(static_cast<long long>(iNumber)); }
  void Value(std::size_t iNumber) { Value(static_cast<long long>(iNumber)); }
  void Value(bool iFlag);
  void Null();
  template <class T>
  void Field(const char* iKey, const T& iValue) {
    Key(iKey).Value(iValue);
  }
  void NullField(const char* iKey) { Key(iKey).Null(); }

 private:
  void Separate();
  void Open(char iBracket);
  void Close(char iBracket);
  void Indent();
  // Quoted, with the escapes JSON needs; bytes that are not UTF-8 become U+FFFD.
  void String(const std::string& iText);

  std::ostream& m_Out;
  std::vector<bool> m_First;
  bool m_AfterKey = false;
};

template <class T>
void PairOfInt(JsonOut& oJson, const char* iKey, T iDue, T iGot) {
  oJson.Key(iKey).BeginObject();
  oJson.Field("expected", static_cast<long long>(iDue));
  oJson.Field("got", static_cast<long long>(iGot));
  oJson.EndObject();
}

void ShownValue(JsonOut& oJson, const char* iKey, const Shown& iShown);
void AliasField(JsonOut& oJson, const char* iKey, const Named& iNamed);

}  // namespace qovscene
