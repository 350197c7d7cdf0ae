// Building a scenario's product structure in the stand-in host, as its file describes it
// before any step of a play.
#pragma once

#include <vector>

#include "Probe.h"
#include "QOVSimWorld.h"
#include "scenario/Scenario.h"

namespace qovscene {

// The stand-in objects of a scenario, by the scenario's indices.
struct Built {
  std::vector<qovsim::Product*> products;
  std::vector<qovsim::RepRef*> reps;
  std::vector<qovsim::RepInstance*> repInstances;  // by representation: its last instance
  std::vector<qovsim::Occurrence*> occurrences;    // by scenario occurrence
  std::vector<qovsim::LightObjectNode*> objects;   // by object
  qovsim::Occurrence* root = nullptr;
};

// Builds the products, representations, occurrences, and the given objects (a set before its
// members, as AllObjects lists them).
void Build(qovsim::World& iWorld, const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
           Built& oBuilt);

// Hands over to the host for a step and takes over again at the end of the scope.
class HostStep {
 public:
  HostStep(Probe* iProbe, const char* iStep) : m_Probe(iProbe) {
    if (m_Probe != nullptr) m_Probe->Host(iStep);
  }
  ~HostStep() {
    if (m_Probe != nullptr) m_Probe->Runner();
  }
  HostStep(const HostStep&) = delete;
  HostStep& operator=(const HostStep&) = delete;

 private:
  Probe* m_Probe;
};

}  // namespace qovscene
