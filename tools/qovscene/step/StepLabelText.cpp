// The text of annotation labels: numbers as a person writes them, and the callout's name beside
// the label.
#include "StepLabelText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qovscene::step {
namespace {

// Numbers of a decimal exponent in this range are written in decimals, the others with a power
// of ten.
constexpr int kSmallestDecimalExponent = -6;
constexpr int kLargestDecimalExponent = 9;

std::string Trimmed(const std::string& iText) {
  const std::size_t first = iText.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return iText.substr(first, iText.find_last_not_of(' ') - first + 1);
}

std::string Lower(std::string iText) {
  for (char& c : iText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return iText;
}

}  // namespace

std::string NumberText(double iValue) {
  if (std::isnan(iValue)) return "nan";
  if (std::isinf(iValue)) return iValue < 0 ? "-inf" : "inf";
  if (iValue == 0) return "0";
  // "d.ddddddddde-XX": the ten significant digits after rounding (which may carry into the
  // exponent, 9.9999999999 gives 1.000000000e+01), whatever character the locale puts between the
  // first digit and the others.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.9e", std::fabs(iValue));
  std::string printed = buffer;
  const std::size_t e = printed.find('e');
  if (e == std::string::npos || e < 2) return printed;
  std::string digits = printed.substr(0, 1) + printed.substr(2, e - 2);
  const int exponent = std::atoi(printed.c_str() + e + 1);
  digits.erase(digits.find_last_not_of('0') + 1);  // the first digit is never 0

  std::string text;
  if (exponent < kSmallestDecimalExponent || exponent > kLargestDecimalExponent) {
    text = digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += "e" + std::to_string(exponent);
  } else if (exponent < 0) {
    text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      text = digits + std::string(whole - digits.size(), '0');
    } else {
      text = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return iValue < 0 ? "-" + text : text;
}

std::string SignedNumberText(double iValue) {
  const std::string text = NumberText(iValue);
  return text[0] == '-' || text == "0" || text == "nan" ? text : "+" + text;
}

std::string LabelWithName(const std::string& iLabel, const std::string& iCalloutName) {
  const std::string name = Trimmed(iCalloutName);
  if (name.empty() || Lower(iLabel).find(Lower(name)) != std::string::npos) return iLabel;
  return iLabel + " (" + name + ")";
}

}  // namespace qovscene::step
