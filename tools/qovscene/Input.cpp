/*
 * Turns the input named on the command line into a loaded scenario. A STEP model is first imported
 * to scenario text, which is then loaded like any other scenario, while other input goes straight
 * to the file loader or the built-in one. The step text is set before each stage, so it names the
 * stage under way if an exception leaves the function.
 */
#include "Input.h"

#include <fstream>
#include <iostream>

#include "scenario/ScenarioInput.h"
#include "step/StepApart.h"
#include "text/Text.h"

namespace qovscene {

namespace {

bool WriteText(const std::string& iPath, const std::string& iText) {
  std::ofstream out(iPath, std::ios::binary | std::ios::trunc);
  out << iText;
  // Closing before the test flushes the buffer, so a failed last write is reported as well as a
  // failed open.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool ReadInput(const Options& iOptions, Input& oInput, std::string& oError, const char*& oStep) {
  oStep = "reading the scenario";
  const std::string& file = iOptions.scenario;
  oInput.isModel = !file.empty() && step::BeginsAsStep(file);
  if (!oInput.isModel && !iOptions.scenarioOut.empty()) {
    oError = "--scenario-out writes the scenario of a STEP model, which is not given";
    return false;
  }
  if (oInput.isModel) {
    oStep = "reading the STEP model";
    // The line names the file as given: a newline or an escape in its name is printed escaped.
    if (!step::ImportStepApart(file, oInput.model, oError)) {
      oError = Printable(oError);
      return false;
    }
    for (const std::string& note : oInput.model.notes)
      std::cerr << "qovscene: " << Printable(file) << ": " << note << "\n";
    // Written before the text is loaded, so the file is there to look at even when loading fails.
    if (!iOptions.scenarioOut.empty() && !WriteText(iOptions.scenarioOut, oInput.model.scenario)) {
      oError = iOptions.scenarioOut + ": cannot be written";
      return false;
    }
    oStep = "reading the scenario";
    return LoadScenarioText(oInput.model.scenario, file, oInput.scenario, oError);
  }
  return file.empty() ? LoadBuiltInScenario(oInput.scenario, oError)
                      : LoadScenarioFile(file, oInput.scenario, oError);
}

}  // namespace qovscene
