// libFuzzer target over the runner's own part of the STEP import, the library's read left out
// (it runs in the runner's process of its own): the pass over the text before the reader reads,
// and the mapping of a model onto a scenario. The input's first byte chooses which:
//
// - even: the rest is a STEP text for the pass. Where it refuses nothing, the text handed to the
//   reader has exactly the input's newlines, so that the reader's line numbers are the file's,
//   and is no longer than the input; a refusal names a line of the input.
// - odd: the rest shapes a model (products, usages, annotations, views, with distinct entity
//   numbers, as a file gives them) for the mapping. A model it maps must give a scenario the
//   runner reads; one it does not map is refused for a structure that contains itself, or for
//   one beyond the scenario's limits (levels, occurrences), which the import names itself.
//
// A broken promise aborts, so the fuzzer keeps the input. The seeds in step_corpus/ are the
// project's STEP texts (tests/step/) and small cuts of them, each behind a zero byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "StepImport.h"
#include "StepScenario.h"
#include "StepText.h"
#include "scenario/ScenarioInput.h"

namespace {

void Broken(const char* iPromise, const std::string& iDetail) {
  std::fprintf(stderr, "broken: %s: %s\n", iPromise, iDetail.c_str());
  std::abort();
}

void CheckScan(const std::string& iText) {
  const qovscene::step::ScannedText scanned = qovscene::step::ScanText(iText);
  if (!scanned.refusal.empty()) {
    const std::size_t lines = std::count(iText.begin(), iText.end(), '\n') + 1;
    const std::size_t at = scanned.refusal.rfind("(line ");
    if (at == std::string::npos) Broken("a refusal names its line", scanned.refusal);
    const unsigned long line = std::strtoul(scanned.refusal.c_str() + at + 6, nullptr, 10);
    if (line < 1 || line > lines) Broken("a refusal's line is in the text", scanned.refusal);
    return;
  }
  if (std::count(iText.begin(), iText.end(), '\n') !=
      std::count(scanned.forReading.begin(), scanned.forReading.end(), '\n'))
    Broken("the reader's lines are the file's", std::to_string(scanned.listsEmptied));
  if (scanned.forReading.size() > iText.size()) Broken("the text handed on is no longer", "");
}

qovscene::step::StepModel ModelOf(FuzzedDataProvider& ioData) {
  qovscene::step::StepModel model;
  int entity = 1;
  const auto next = [&] { return entity += 1 + ioData.ConsumeIntegralInRange(0, 3); };
  const std::size_t definitions = ioData.ConsumeIntegralInRange<std::size_t>(1, 6);
  for (std::size_t d = 0; d < definitions; ++d)
    model.definitions.push_back(
        {next(), ioData.ConsumeRandomLengthString(12), ioData.ConsumeRandomLengthString(12)});
  const std::size_t usages = ioData.ConsumeIntegralInRange<std::size_t>(0, 8);
  for (std::size_t u = 0; u < usages; ++u)
    model.usages.push_back({next(), ioData.ConsumeIntegralInRange<std::size_t>(0, definitions - 1),
                            ioData.ConsumeIntegralInRange<std::size_t>(0, definitions - 1),
                            ioData.ConsumeRandomLengthString(12)});
  const std::size_t annotations = ioData.ConsumeIntegralInRange<std::size_t>(0, 12);
  for (std::size_t a = 0; a < annotations; ++a)
    model.annotations.push_back(
        {next(), ioData.ConsumeRandomLengthString(16),
         static_cast<qovscene::step::Kind>(ioData.ConsumeIntegralInRange(0, 3)),
         ioData.ConsumeIntegralInRange<long>(-1, static_cast<long>(definitions) - 1)});
  const std::size_t views = ioData.ConsumeIntegralInRange<std::size_t>(0, 4);
  for (std::size_t v = 0; v < views; ++v) {
    qovscene::step::View view;
    view.entity = next();
    view.name = ioData.ConsumeRandomLengthString(12);
    std::vector<bool> listed(annotations, false);
    const std::size_t presented = ioData.ConsumeIntegralInRange<std::size_t>(0, annotations);
    for (std::size_t p = 0; p < presented && annotations > 0; ++p) {
      const auto a = ioData.ConsumeIntegralInRange<std::size_t>(0, annotations - 1);
      if (!listed[a]) view.presented.push_back(a);
      listed[a] = true;
    }
    view.counted = ioData.ConsumeIntegralInRange<long>(-1, 3);
    model.views.push_back(view);
  }
  model.cameras = views + ioData.ConsumeIntegralInRange<std::size_t>(0, 7);
  for (std::size_t c = views; c < model.cameras; ++c)
    model.camerasWithoutView.push_back({next(), "no draughting model holds it"});
  return model;
}

void CheckMapping(FuzzedDataProvider& ioData) {
  const std::string stem = ioData.ConsumeRandomLengthString(8);
  const qovscene::step::StepModel model = ModelOf(ioData);
  qovscene::step::Import import;
  std::string error;
  if (!qovscene::step::BuildImport(model, stem, "fuzz.stp", import, error)) {
    if (error.find(": the product structure contains itself") == std::string::npos &&
        error.find(": the product structure goes more than 64 levels deep here") ==
            std::string::npos &&
        error.rfind("the product structure gives more than 100000 occurrences", 0) != 0)
      Broken("a model is refused only for a cycle or beyond what a play holds", error);
    return;
  }
  qovscene::Scenario scenario;
  if (!qovscene::LoadScenarioText(import.scenario, "fuzz.stp", scenario, error))
    Broken("the runner reads what the import gives", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, std::size_t iSize) {
  if (iSize == 0) return 0;
  if (iData[0] % 2 == 0) {
    CheckScan(std::string(reinterpret_cast<const char*>(iData) + 1, iSize - 1));
    return 0;
  }
  FuzzedDataProvider data(iData + 1, iSize - 1);
  CheckMapping(data);
  return 0;
}
