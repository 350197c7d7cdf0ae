// Seeded random scenarios: product structures of a few levels with shared sub-products, both
// navigation ways, annotation sets and annotations with random flags; and the checks a
// scenario must pass, with or without host faults.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimWorld.h"

namespace qovtest {

// Where a scenario's choices come from: a seeded engine, or (in the fuzz target) the bytes of
// an input.
class Choices {
 public:
  virtual ~Choices() = default;
  // True with the probability given (0 to 1).
  virtual bool Chance(double iProbability) = 0;
  // A number from iLow to iHigh, both included.
  virtual int Between(int iLow, int iHigh) = 0;
};

class SeededChoices : public Choices {
 public:
  explicit SeededChoices(uint32_t iSeed) : m_Engine(iSeed) {}
  bool Chance(double iProbability) override {
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_Engine) < iProbability;
  }
  int Between(int iLow, int iHigh) override {
    return std::uniform_int_distribution<int>(iLow, iHigh)(m_Engine);
  }

 private:
  std::mt19937 m_Engine;
};

struct RandomScenario {
  qovsim::Occurrence* context = nullptr;
  std::vector<qovsim::Node*> nodes;           // every object of the structure, occurrences too
  std::vector<qovsim::RepRef*> reps;          // every representation
  std::vector<qovsim::RepRef*> repsWithSets;  // those under which a set is found
  std::vector<qovsim::LightSet*> sets;
  std::vector<qovsim::Annotation*> annotations;           // in their sets' lists
  std::map<qovsim::LightSet*, qovsim::RepRef*> repOfSet;  // where each set is found
  bool referenceWayOnly = true;                           // no product takes the occurrence way
  int faultsFired = 0;                // how many host calls PlayWithFaults made fail
  bool allocationFaultFired = false;  // PlayWithFaults's failing non-throwing new was reached
};

// Builds a scenario into the world from the choices given, or from a seed.
RandomScenario BuildRandomScenario(qovsim::World& ioWorld, Choices& ioChoices);
RandomScenario BuildRandomScenario(qovsim::World& ioWorld, uint32_t iSeed);

// Plays capture, a change of every set's flags, and restore, and the display query; gives the
// differences from what the scenario says, one line each (none when all agree).
std::vector<std::string> CheckCaptureRestoreAndDisplay(qovsim::World& ioWorld,
                                                       RandomScenario& ioScenario);

// Plays the same with the host faults planned; gives what broke of the end conditions: an
// exception, a result an entry point may not give, E_UNEXPECTED without a failure report. The
// caller checks the ledger once the world is gone. With iFailingNothrowNew, that non-throwing
// allocation of the play (1-based) gives null as well.
std::vector<std::string> PlayWithFaults(qovsim::World& ioWorld, RandomScenario& ioScenario,
                                        const std::vector<qovsim::FaultRule>& iFaults,
                                        std::size_t iFailingNothrowNew = 0);
// The same with faults fired at the rate given (per call, 0 to 1), placed by the seed.
std::vector<std::string> PlayWithFaults(qovsim::World& ioWorld, RandomScenario& ioScenario,
                                        uint32_t iSeed, double iRate);

// Takes the alias away from objects the trace lines name, each with the chance given: the
// context and the occurrences below it, the representations, the sets and the annotations.
// Half of them lose the alias interface, the others keep it with an empty alias.
void TakeAliasesAway(qovsim::World& ioWorld, RandomScenario& ioScenario, uint32_t iSeed,
                     double iChance);

// Whether a host call is one the module makes only to write trace lines (an alias, or an
// implementation object; the latter is never planned to fail by call either).
bool IsTraceOnlyCall(const qovsim::Call& iCall);

// Faults planned by operation and object: calls picked at the rate given from the journal of
// a play, trace-only calls left out, each turned into a rule naming the call's operation,
// object and arguments with its rank among the calls that rule matches. Two plays that make
// the same calls besides trace-only ones meet the same faults.
std::vector<qovsim::FaultRule> PlanFaultsByCall(const std::vector<qovsim::Call>& iCalls,
                                                uint32_t iSeed, double iRate);

// What one play of every entry point gave, reports and trace text left out: results, the
// objects enumerated, the records in the overloads, the sets' flags, the notifications, the
// show attributes, the faults fired, and the host calls made besides trace-only ones.
struct Outcome {
  std::vector<std::string> lines;
  std::vector<qovsim::Call> calls;  // every host call, trace-only ones included
  int faultsFired = 0;
};

// Plays enumeration, capture, a change of every set's flags, restore, and the display filter
// both ways, with the faults given planned.
Outcome PlayAndRecord(qovsim::World& ioWorld, RandomScenario& ioScenario,
                      const std::vector<qovsim::FaultRule>& iFaults);

}  // namespace qovtest
