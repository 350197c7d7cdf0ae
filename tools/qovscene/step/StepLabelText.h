// How an annotation's label is written, apart from the STEP entities it is read from (and so
// without Open CASCADE's types): the numbers in it, and the callout's own name beside it.
#pragma once

#include <string>

namespace qovscene::step {

// A number as a person writes it: rounded to 10 significant digits (which takes off the binary
// noise that files carry, 0.0500000000002 is 0.05), without trailing zeros or a trailing point
// (35, -0.1, 1234.5). From 0.000001 up to below 10^10 (in magnitude) it is written in decimals;
// outside, as digits and a power of ten without a plus sign or leading zeros (1e-7, -2.5e12). Zero
// is 0 (also when negative); not a number is nan, the infinities inf and -inf.
std::string NumberText(double iValue);

// A bound of a plus/minus tolerance: the number with its sign (+0.1, -0.05), zero without one (0).
std::string SignedNumberText(double iValue);

// The alias of an annotation that has a label: the label, then the callout's own name in
// parentheses ("position 0.25 A B C (Position.1)"), so that a user finds the callout in the CAD
// system. The name is left out when it is empty (or spaces only), or when the label already says
// it (the label holds it, letter case aside: "diameter 35" for a callout named "Diameter"). The
// name is trimmed of spaces at both ends.
std::string LabelWithName(const std::string& iLabel, const std::string& iCalloutName);

}  // namespace qovscene::step
