// Told when the runner hands over to the host (the stand-in, and the module through it) and when
// it takes over again, so that a benchmark can tell their time and memory apart.
#pragma once

namespace qovscene {

class Probe {
 public:
  // iStep: "build", "enumerate", "capture", "apply", "display", "edit", "teardown".
  virtual void Host(const char* iStep) = 0;
  virtual void Runner() = 0;

 protected:
  ~Probe() = default;
};

}  // namespace qovscene
