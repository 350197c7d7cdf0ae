// The STEP import in a process of its own: the child imports and writes what it found to a
// pipe as one JSON document; the parent reads it back, or names the signal that ended the child.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "StepApart.h"
#include "text/Text.h"

namespace qovscene::step {
namespace {

using Json = nlohmann::json;

Json ToJson(const Import& iImport) {
  Json views = Json::array();
  for (const ViewTruth& view : iImport.views)
    views.push_back({{"name", view.name},
                     {"presented", view.presented},
                     {"entity", view.entity},
                     {"counted", view.counted}});
  return {{"scenario", iImport.scenario},
          {"views", views},
          {"annotations", iImport.annotations},
          {"cameras", iImport.cameras},
          {"camerasWithoutView", iImport.camerasWithoutView},
          {"annotationsCounted", iImport.annotationsCounted},
          {"notes", iImport.notes}};
}

Import FromJson(const Json& iJson) {
  Import import;
  iJson.at("scenario").get_to(import.scenario);
  for (const Json& view : iJson.at("views"))
    import.views.push_back({view.at("name").get<std::string>(),
                            view.at("presented").get<std::vector<std::string>>(),
                            view.at("entity").get<int>(), view.at("counted").get<long>()});
  iJson.at("annotations").get_to(import.annotations);
  iJson.at("cameras").get_to(import.cameras);
  iJson.at("camerasWithoutView").get_to(import.camerasWithoutView);
  iJson.at("annotationsCounted").get_to(import.annotationsCounted);
  iJson.at("notes").get_to(import.notes);
  return import;
}

bool WriteAll(int iFd, const std::string& iText) {
  std::size_t written = 0;
  while (written < iText.size()) {
    const ssize_t n = ::write(iFd, iText.data() + written, iText.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ReadAll(int iFd) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(iFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// The child's side: the import, and its outcome on the pipe. It ends with _exit, so that
// nothing of the parent's (buffered output, handlers at exit) runs twice.
[[noreturn]] void ImportInChild(const std::string& iPath, int iFd) {
  // A fault of the library ends this process at once, by its signal, which the parent names in
  // one line; no handler of the program's (a sanitizer's report, say) writes more about it.
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(fault, SIG_DFL);
  int status = 0;
  try {
    Import import;
    std::string error;
    const bool ok = ImportStep(iPath, import, error);
    const Json outcome = ok ? Json{{"import", ToJson(import)}} : Json{{"error", error}};
    if (!WriteAll(iFd, outcome.dump())) status = 3;
  } catch (const std::bad_alloc&) {
    status = 4;
  }
  ::close(iFd);
  ::_exit(status);
}

}  // namespace

bool ImportStepApart(const std::string& iPath, Import& oImport, std::string& oError) {
  int fds[2];
  if (::pipe(fds) != 0) {
    oError = iPath + ": cannot start the STEP reader: " + std::strerror(errno);
    return false;
  }
  std::cout.flush();
  std::cerr.flush();
  const pid_t pid = ::fork();
  if (pid < 0) {
    oError = iPath + ": cannot start the STEP reader: " + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::close(fds[0]);
    ImportInChild(iPath, fds[1]);
  }
  ::close(fds[1]);
  const std::string answer = ReadAll(fds[0]);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    oError = iPath + ": the STEP reader crashed (" + SignalName(WTERMSIG(status)) + ")";
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4) throw std::bad_alloc();
  const Json outcome = Json::parse(answer, nullptr, false);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !outcome.is_object()) {
    oError = iPath + ": the STEP reader ended without an answer";
    return false;
  }
  if (outcome.contains("error")) {
    outcome.at("error").get_to(oError);
    return false;
  }
  oImport = FromJson(outcome.at("import"));
  return true;
}

}  // namespace qovscene::step
