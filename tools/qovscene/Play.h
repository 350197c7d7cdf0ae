// What playing a scenario in the stand-in host needs beside the scenario: the module's display
// filters, and a probe told when the runner hands over to the host. The player (PlaySteps) acts
// as the scene framework and as the display code, with the module that was loaded.
#pragma once

#include <cstdint>
#include <string>

#include "QOVSimFramework.h"

namespace qovscene {

// A property of a representation's overload that names none of its objects.
struct Stray {
  uint32_t rep = 0;
  std::string property;
  int32_t code = 0;
};

struct Filters {
  qovsim::Display::PropertiesFilter get = nullptr;
  qovsim::Display::PropertiesFilter set = nullptr;
};

// Told when the runner hands over to the host (the stand-in, and the module through it) and
// when it takes over again, so that a benchmark can tell their time and memory apart.
class Probe {
 public:
  // iStep: "build", "enumerate", "capture", "apply", "display", "edit", "teardown".
  virtual void Host(const char* iStep) = 0;
  virtual void Runner() = 0;

 protected:
  ~Probe() = default;
};

}  // namespace qovscene
