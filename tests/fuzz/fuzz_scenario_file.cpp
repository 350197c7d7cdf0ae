// libFuzzer target over the scene runner's scenario files. The input is the file's text; it is
// read and checked as the runner reads a file, and what the runner then makes of an accepted
// scenario (its objects, the objects its steps name, the results due) is worked out. A
// broken promise aborts, so the fuzzer keeps the input:
//
// - a refused file gives one line that names the source, with no control character in it;
// - an accepted one keeps the limits and the rules the checks enforce: every UUID present,
//   unique and free of control characters, every step naming an object of its kind, every
//   set of the occurrence way at an occurrence of its representation, the tree at most 64
//   levels and 100,000 occurrences below the root, and a value due for every object;
// - reading the same text twice gives the same answer.
//
// The seeds in scenario_file_corpus/ are the examples, the built-in scenario, a few small files
// of each kind, and files at each limit and one past it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "play/Due.h"
#include "scenario/ScenarioInput.h"
#include "text/Text.h"

namespace {

using qovscene::Scenario;

constexpr std::size_t kMaxLevels = 64;
constexpr std::size_t kMaxOccurrences = 100000;
const char kSource[] = "fuzz.json";

// Whether a text holds a control character: C0, DEL, or C1 (U+0080 to U+009F, two bytes in
// UTF-8). Told here on its own, not by the runner's helper that the checks use.
bool HoldsControl(const std::string& iText) {
  for (std::size_t i = 0; i < iText.size(); ++i) {
    const auto c = static_cast<unsigned char>(iText[i]);
    const auto next = i + 1 < iText.size() ? static_cast<unsigned char>(iText[i + 1]) : 0;
    if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F)) return true;
  }
  return false;
}

std::vector<std::string> CheckRefusal(const std::string& iError) {
  std::vector<std::string> problems;
  if (iError.compare(0, sizeof kSource - 1, kSource) != 0)
    problems.push_back("the message does not name the source");
  if (iError.find('\n') != std::string::npos) problems.push_back("the message is not one line");
  if (HoldsControl(iError) || qovscene::Printable(iError) != iError)
    problems.push_back("the message holds a control character or a byte that is not UTF-8");
  return problems;
}

std::size_t Levels(const std::string& iLabel) {
  std::size_t levels = 0;
  for (char c : iLabel) levels += c == '/' ? 1 : 0;
  return levels;
}

std::vector<std::string> CheckAccepted(const Scenario& iScenario) {
  std::vector<std::string> problems;
  auto problem = [&problems](const std::string& iText) { problems.push_back(iText); };

  // The occurrence tree: the root's first, then at most the limit below it, no product
  // deeper than the limit (a representation occurrence lies one level below its product).
  if (iScenario.occurrences.empty() || iScenario.occurrences[0].isRepresentation ||
      iScenario.occurrences[0].target != iScenario.root)
    problem("the first occurrence is not the root product's");
  // A play's added occurrences follow the tree's own; those it took off again stay listed.
  if (iScenario.treeOccurrences > kMaxOccurrences + 1)
    problem(std::to_string(iScenario.treeOccurrences - 1) + " occurrences below the root");
  for (const qovscene::Occurrence& occurrence : iScenario.occurrences) {
    if (HoldsControl(occurrence.label))
      problem("a control character in the label of occurrence \"" +
              qovscene::Printable(qovscene::Excerpt(occurrence.label)) + "\"");
    const std::size_t levels = Levels(occurrence.label);
    if (levels > kMaxLevels + (occurrence.isRepresentation ? 1 : 0))
      problem("occurrence \"" + qovscene::Printable(qovscene::Excerpt(occurrence.label)) +
              "\" lies " + std::to_string(levels) + " levels below the root");
  }

  const std::vector<qovscene::ObjectId> objects = qovscene::AllObjects(iScenario);
  if (objects.size() != qovscene::CountSets(iScenario) + qovscene::CountAnnotations(iScenario))
    problem("the objects are not the sets and the annotations");
  std::unordered_set<std::string> uuids;
  for (const qovscene::ObjectId& id : objects) {
    const std::string& uuid = qovscene::UuidOf(iScenario, id);
    if (uuid.empty() || HoldsControl(uuid))
      problem("an empty UUID, or one with a control character, at " + qovscene::ObjectPath(id));
    if (!uuids.insert(uuid).second)
      problem("UUID given twice, again at " + qovscene::ObjectPath(id));
  }

  for (std::size_t r = 0; r < iScenario.representations.size(); ++r) {
    const qovscene::Representation& rep = iScenario.representations[r];
    if (rep.way != qovscene::SetWay::Occurrence) continue;
    for (std::size_t s = 0; s < rep.sets.size(); ++s) {
      const qovscene::Set& set = rep.sets[s];
      const bool placed = set.site < iScenario.occurrences.size() &&
                          iScenario.occurrences[set.site].isRepresentation &&
                          iScenario.occurrences[set.site].target == r &&
                          iScenario.occurrences[set.site].label == set.at;
      if (!placed) problem("the set at " + qovscene::SetPath(r, s) + " is not at its occurrence");
    }
  }

  // Every step that names an object names one of its kind, and a display asked together with
  // the next step's is followed by a display.
  for (std::size_t p = 0; p < iScenario.play.size(); ++p) {
    const qovscene::PlayStep& step = iScenario.play[p];
    const bool onSet =
        step.kind == qovscene::StepKind::Disable || step.kind == qovscene::StepKind::Enable;
    const bool names = onSet || step.kind == qovscene::StepKind::Hide ||
                       step.kind == qovscene::StepKind::Show ||
                       step.kind == qovscene::StepKind::Remove;
    if (names && (step.object >= iScenario.playObjects.size() ||
                  qovscene::UuidOf(iScenario, iScenario.playObjects[step.object]) != step.uuid ||
                  (onSet && !iScenario.playObjects[step.object].IsSet())))
      problem("the step at " + step.where + " names no object of its kind");
    if (step.displayWithNext && (p + 1 == iScenario.play.size() ||
                                 iScenario.play[p + 1].kind != qovscene::StepKind::Display))
      problem("the step at " + step.where + " displays with a next step that is no display");
  }

  // The results due: one entry per step, each covering every object it lists.
  const std::vector<qovscene::StepResult> steps = qovscene::ComputeDue(iScenario);
  if (steps.size() != iScenario.play.size() + 1) problem("the steps due are not one per step");
  for (const qovscene::StepResult& step : steps)
    for (std::size_t size : {step.codeDue.size(), step.shownDue.size()})
      if (size != 0 && size != iScenario.playObjects.size())
        problem("the results due of a step do not cover every object");
  return problems;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize) {
  const std::string text(reinterpret_cast<const char*>(iData), iSize);
  Scenario scenario;
  std::string error;
  const bool accepted = qovscene::LoadScenarioText(text, kSource, scenario, error);
  std::vector<std::string> problems = accepted ? CheckAccepted(scenario) : CheckRefusal(error);

  Scenario again;
  std::string errorAgain;
  const bool acceptedAgain = qovscene::LoadScenarioText(text, kSource, again, errorAgain);
  if (acceptedAgain != accepted || errorAgain != error ||
      again.occurrences.size() != scenario.occurrences.size())
    problems.push_back("a second reading gives another answer");
  if (problems.empty()) return 0;

  std::fprintf(stderr, "the input was %s", accepted ? "accepted\n" : "refused: ");
  if (!accepted) std::fprintf(stderr, "%s\n", qovscene::Printable(error).c_str());
  for (const std::string& problem : problems) std::fprintf(stderr, "  %s\n", problem.c_str());
  std::abort();
}
