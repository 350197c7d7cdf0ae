// One pass over a STEP text: the lists the reader need not read, emptied, and the property
// definitions as they are written.
#include "StepText.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace qovscene::step {
namespace {

using Span = std::pair<std::size_t, std::size_t>;  // first and last byte, both included

bool IsNumberByte(char iChar) {
  return std::isdigit(static_cast<unsigned char>(iChar)) != 0 || iChar == '.' || iChar == 'E' ||
         iChar == 'e' || iChar == '+' || iChar == '-' || iChar == ',' || iChar == ' ' ||
         iChar == '\t' || iChar == '\r' || iChar == '\n';
}

// The end of the string that opens at iAt: the index of its closing quote, or npos.
std::size_t StringEnd(const std::string& iText, std::size_t iAt) {
  for (std::size_t i = iAt + 1; i < iText.size(); ++i) {
    if (iText[i] != '\'') continue;
    if (i + 1 < iText.size() && iText[i + 1] == '\'') {
      ++i;
      continue;
    }
    return i;
  }
  return std::string::npos;
}

// The parameters of a plain instance "KEYWORD(p1,p2,...)" between iOpen (its "(") and the end
// of the instance, split at the commas of the first level.
std::vector<std::string> Parameters(const std::string& iText, std::size_t iOpen, std::size_t iEnd) {
  std::vector<std::string> parameters(1);
  int depth = 0;
  for (std::size_t i = iOpen + 1; i < iEnd; ++i) {
    const char c = iText[i];
    if (c == '\'') {
      const std::size_t close = StringEnd(iText, i);
      if (close == std::string::npos || close >= iEnd) return {};
      parameters.back() += iText.substr(i, close - i + 1);
      i = close;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) return parameters;
    if (c == ',' && depth == 0) {
      parameters.emplace_back();
      continue;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') parameters.back() += c;
  }
  return {};
}

class Scanner {
 public:
  explicit Scanner(const std::string& iText) : mText(iText) {}

  ScannedText Run() {
    for (std::size_t i = 0; i < mText.size() && mResult.refusal.empty(); ++i) {
      const char c = mText[i];
      if (c == '\'') {
        if (!mFrames.empty()) mFrames.back().numeric = false;
        const std::size_t close = StringEnd(mText, i);
        if (close == std::string::npos) break;
        if (close - i - 1 > kLongestString)
          Refuse(i, "a string of " + std::to_string(close - i - 1) + " bytes, longer than the " +
                        std::to_string(kLongestString) + " the reader takes");
        i = close;
      } else if (c == '/' && i + 1 < mText.size() && mText[i + 1] == '*') {
        const std::size_t close = mText.find("*/", i + 2);
        if (close == std::string::npos) break;
        i = close + 1;
      } else if (c == '(') {
        if (mFrames.size() == kDeepestNesting)
          Refuse(i, "a list nested deeper than " + std::to_string(kDeepestNesting) + " levels");
        mFrames.push_back({i, true, {}});
      } else if (c == '#' && !mFrames.empty()) {
        i = Reference(i);
      } else if (c == ')') {
        Close(i);
      } else if (mFrames.empty()) {
        i = OutsideParentheses(i);
      } else if (!IsNumberByte(c)) {
        mFrames.back().numeric = false;
      }
    }
    return Emptied();
  }

 private:
  struct Frame {
    std::size_t open = 0;
    bool numeric = true;
    std::vector<Span> emptied;  // the long lists of numbers within it
  };

  // What the scan refuses, with the line it is on; the scan ends there.
  void Refuse(std::size_t iAt, const std::string& iWhat) {
    const auto line = 1 + std::count(mText.begin(), mText.begin() + static_cast<long>(iAt), '\n');
    mResult.refusal = iWhat + " (line " + std::to_string(line) + ")";
  }

  // An entity's number ("#N", where an instance starts or a parameter names one): one the
  // reader cannot hold is refused. Returns the index of its last digit.
  std::size_t Reference(std::size_t iAt) {
    std::size_t end = iAt + 1;
    while (end < mText.size() && std::isdigit(static_cast<unsigned char>(mText[end])) != 0) ++end;
    int number = 0;
    if (end > iAt + 1 && !ReferenceOf(mText.substr(iAt, end - iAt), number))
      Refuse(iAt, "entity number " + mText.substr(iAt, std::min<std::size_t>(end - iAt, 24)) +
                      " is above 2147483647, the largest the reader takes");
    if (!mFrames.empty()) mFrames.back().numeric = false;
    return end - 1;
  }

  // At the first level: the start of an instance ("#N=") or its end (";").
  std::size_t OutsideParentheses(std::size_t iAt) {
    const char c = mText[iAt];
    if (c == ';') {
      EndInstance(iAt);
      return iAt;
    }
    if (c != '#' || mInstance) return iAt;
    if (Reference(iAt) == iAt) return iAt;
    std::size_t i = iAt + 1;
    while (i < mText.size() && std::isdigit(static_cast<unsigned char>(mText[i])) != 0) ++i;
    std::size_t equals = i;
    while (equals < mText.size() && std::isspace(static_cast<unsigned char>(mText[equals])) != 0)
      ++equals;
    if (i == iAt + 1 || equals >= mText.size() || mText[equals] != '=') return iAt;
    mInstance = true;
    mNumber = 0;
    ReferenceOf(mText.substr(iAt, i - iAt), mNumber);
    std::size_t body = equals + 1;
    while (body < mText.size() && std::isspace(static_cast<unsigned char>(mText[body])) != 0)
      ++body;
    mComplex = body < mText.size() && mText[body] == '(';
    std::size_t end = body;
    while (end < mText.size() &&
           (std::isalnum(static_cast<unsigned char>(mText[end])) != 0 || mText[end] == '_'))
      ++end;
    mKeyword = mText.substr(body, end - body);
    mBody = end;
    while (mBody < mText.size() && std::isspace(static_cast<unsigned char>(mText[mBody])) != 0)
      ++mBody;
    return end > iAt ? end - 1 : iAt;
  }

  void EndInstance(std::size_t iEnd) {
    if (mInstance && !mComplex && mBody < iEnd && mText[mBody] == '(' && IsKept(mKeyword)) {
      std::vector<std::string> parameters = Parameters(mText, mBody, iEnd);
      if (!parameters.empty())
        mResult.instances.push_back({mNumber, mKeyword, std::move(parameters)});
    }
    mInstance = false;
  }

  static bool IsKept(const std::string& iKeyword) {
    for (const char* keyword : kRawKeywords)
      if (iKeyword == keyword) return true;
    return false;
  }

  // A list closes: a long one of numbers alone, inside an instance's parameters, is emptied
  // (unless a longer one around it is).
  void Close(std::size_t iAt) {
    if (mFrames.empty()) return;
    Frame frame = std::move(mFrames.back());
    mFrames.pop_back();
    // A plain instance's parameters are the first level, a complex one's parts the second.
    const std::size_t inner = mComplex ? 2 : 1;
    if (frame.numeric && mInstance && mFrames.size() >= inner &&
        iAt - frame.open + 1 > kLongestListRead)
      frame.emptied = {{frame.open, iAt}};
    if (mFrames.empty()) {
      mEmptied.insert(mEmptied.end(), frame.emptied.begin(), frame.emptied.end());
      return;
    }
    Frame& outer = mFrames.back();
    outer.numeric = outer.numeric && frame.numeric;
    outer.emptied.insert(outer.emptied.end(), frame.emptied.begin(), frame.emptied.end());
  }

  ScannedText Emptied() {
    std::string& text = mResult.forReading;
    text.reserve(mText.size());
    // A byte-order mark is no part of the exchange structure: the reader is given what follows.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    std::size_t from = mText.rfind(kByteOrderMark, 0) == 0 ? sizeof kByteOrderMark - 1 : 0;
    for (const Span& span : mEmptied) {
      text.append(mText, from, span.first - from);
      text += "()";
      for (std::size_t i = span.first; i <= span.second; ++i)
        if (mText[i] == '\n') text += '\n';
      from = span.second + 1;
    }
    text.append(mText, from, std::string::npos);
    mResult.listsEmptied = mEmptied.size();
    return std::move(mResult);
  }

  const std::string& mText;
  std::vector<Frame> mFrames;
  std::vector<Span> mEmptied;
  bool mInstance = false;  // between "#N=" and its ";"
  bool mComplex = false;
  int mNumber = 0;
  std::string mKeyword;
  std::size_t mBody = 0;  // where the instance's parameters open
  ScannedText mResult;
};

}  // namespace

bool StringOf(const std::string& iParameter, std::string& oText) {
  if (iParameter.size() < 2 || iParameter.front() != '\'' || iParameter.back() != '\'')
    return false;
  oText.clear();
  for (std::size_t i = 1; i + 1 < iParameter.size(); ++i) {
    oText += iParameter[i];
    if (iParameter[i] == '\'') ++i;
  }
  return true;
}

bool ReferenceOf(const std::string& iParameter, int& oEntity) {
  if (iParameter.size() < 2 || iParameter.size() > 11 || iParameter[0] != '#') return false;
  long long number = 0;
  for (std::size_t i = 1; i < iParameter.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(iParameter[i])) == 0) return false;
    number = number * 10 + (iParameter[i] - '0');
  }
  if (number <= 0 || number > 0x7FFFFFFF) return false;
  oEntity = static_cast<int>(number);
  return true;
}

bool ReferencesOf(const std::string& iParameter, std::vector<int>& oEntities) {
  if (iParameter.size() < 2 || iParameter.front() != '(' || iParameter.back() != ')') return false;
  oEntities.clear();
  std::size_t from = 1;
  while (from < iParameter.size() - 1) {
    std::size_t comma = iParameter.find(',', from);
    if (comma == std::string::npos) comma = iParameter.size() - 1;
    int entity = 0;
    if (!ReferenceOf(iParameter.substr(from, comma - from), entity)) return false;
    oEntities.push_back(entity);
    from = comma + 1;
  }
  return true;
}

bool WholeNumberOf(const std::string& iParameter, long& oValue) {
  std::string digits = iParameter;
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  if (digits.empty() || digits.size() > 12) return false;
  long value = 0;
  for (const char c : digits) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    value = value * 10 + (c - '0');
  }
  oValue = value;
  return true;
}

ScannedText ScanText(const std::string& iText) { return Scanner(iText).Run(); }

}  // namespace qovscene::step
