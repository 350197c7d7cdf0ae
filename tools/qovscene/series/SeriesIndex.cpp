/*
 * Prepares a series' report folder and writes its index page. MakeFolder runs before any child
 * starts, ReportNames then fixes each report's file name from the list of files, and WriteIndex
 * runs once every child has ended. The name chosen by ReportNames travels in the file's outcome:
 * the child writes its report under it and FileRow links to it, percent-encoded by LinkTo. Names
 * from outside pass through HtmlText on their way into the page. No state is kept between calls.
 */
#include "SeriesIndex.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "output/Report.h"

namespace qovscene::series {

namespace {

// The selectors rely on the ids, classes and data-exit and data-status values that WriteIndex and
// FileRow write, so a change on one side needs the same change on the other.
const char kStyle[] = R"(
body { font: 14px/1.4 sans-serif; margin: 1em 2em; color: #222; }
h1 { font-size: 1.4em; margin-bottom: 0.2em; }
#exit[data-exit="0"] { color: #176b2c; font-weight: bold; }
#exit[data-exit="1"], #exit[data-exit="2"] { color: #b00020; font-weight: bold; }
table#files { border-collapse: collapse; }
#files th, #files td { border: 1px solid #ccc; padding: 2px 6px; text-align: left; }
#files thead th { background: #eee; }
#files td.figure { text-align: right; font-family: monospace; }
tr[data-status="1"] td.status { background: #f6d58e; }
tr[data-status="2"] td.status { background: #fbd3d3; }
.no-report { color: #666; }
)";

// The cut comes before ReportNames adds its ending: 200 bytes become 205 with ".html" and 209 with
// " (2).html".
const std::size_t kNameMax = 200;  // bytes of a base name kept, well below a file name's limit

// stat follows symbolic links, so a link to a directory counts as a folder.
bool IsFolder(const std::string& iPath) {
  struct stat status {};
  return stat(iPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The base name, its control characters (C0, DEL, C1) each one '_'.
std::string SafeBaseName(const std::string& iFile) {
  std::string path = iFile;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, which keeps the whole path.
  std::string base = path.substr(path.find_last_of('/') + 1);
  // A path of "/" alone leaves nothing after its slash, and so does an empty path.
  if (base.empty() || base == "/") base = "file";
  std::string safe;
  for (std::size_t i = 0; i < base.size(); ++i) {
    const auto byte = static_cast<unsigned char>(base[i]);
    // In UTF-8 a C1 control is 0xC2 followed by 0x80 to 0x9F: C2 85 becomes a single '_', while C2
    // A9 is kept as a printable character.
    const bool c1 = byte == 0xC2 && i + 1 < base.size() &&
                    (static_cast<unsigned char>(base[i + 1]) & 0xE0) == 0x80;
    if (byte < 0x20 || byte == 0x7F || c1) {
      safe += '_';
      if (c1) ++i;
    } else {
      safe += base[i];
    }
  }
  // Cut at the start of a UTF-8 character.
  if (safe.size() > kNameMax) {
    // A two-byte character at bytes 199 and 200 moves the end back to 199, so it is dropped whole
    // instead of leaving half of it.
    std::size_t end = kNameMax;
    while (end > 0 && (static_cast<unsigned char>(safe[end]) & 0xC0) == 0x80) --end;
    safe.resize(end);
  }
  return safe;
}

// A name as a link's address: every byte but the unreserved ones percent-encoded, so that no
// '#', '?', '%', ':' or space of a file's name changes where the link goes. The result holds
// nothing that HTML escapes.
std::string LinkTo(const std::string& iName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string link;
  for (const char c : iName) {
    // A plain char may be negative, and the shift below would then index before the start of kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      link += c;
    } else {
      // A space gives "%20", and the two bytes C3 A9 give "%C3%A9".
      link += '%';
      link += kHex[byte >> 4];
      link += kHex[byte & 0xF];
    }
  }
  return link;
}

// Why a file has no report.
std::string NoReport(const FileOutcome& iOutcome, unsigned iTimeout) {
  // A child that was killed or crashed never gets an exit code from Series::End, so these two
  // cases are tested before the codes.
  if (iOutcome.timedOut) return "it gave no answer in " + std::to_string(iTimeout) + " s";
  if (iOutcome.signal != 0) return "it crashed";
  // A readable document shows that the child did run, so a 2 beside it is put down to the report.
  if (iOutcome.exitCode == 2 && iOutcome.hasDocument) return "its report could not be written";
  if (iOutcome.exitCode == 2 || iOutcome.exitCode < 0) return "it could not start";
  // Left here are codes 0 and 1 with no regular file at the report's path, and codes above 2.
  return "none was written";
}

// Neither argument is escaped here: the caller passes finished HTML.
std::string Cell(const std::string& iClass, const std::string& iHtml) {
  return "<td class=\"" + iClass + "\">" + iHtml + "</td>";
}

void FileRow(const FileOutcome& iOutcome, unsigned iTimeout, std::ostream& oOut) {
  const std::string name = HtmlText(iOutcome.file);
  const std::string file =
      iOutcome.reportWritten
          ? "<a href=\"" + HtmlText(LinkTo(iOutcome.report)) + "\">" + name + "</a>"
          : name + " <span class=\"no-report\">(no report: " + NoReport(iOutcome, iTimeout) +
                ")</span>";
  // Shows "-" and not 0 without a document, so that figures never read are not taken for counts of
  // zero.
  const auto figure = [&](std::size_t iCount) {
    return Cell("figure", iOutcome.hasDocument ? std::to_string(iCount) : std::string("-"));
  };
  const Figures& figures = iOutcome.figures;
  oOut << "<tr class=\"file\" data-status=\"" << iOutcome.status << "\">" << Cell("name", file)
       << figure(figures.scenes) << figure(figures.annotations) << figure(figures.mismatches)
       << figure(figures.failureReports) << Cell("status", HtmlText(StatusText(iOutcome, iTimeout)))
       << Cell("time", SecondsText(iOutcome.seconds)) << "</tr>\n";
}

}  // namespace

bool MakeFolder(const std::string& iPath, std::string& oError) {
  // Each folder on the way, from the top; one that exists already is passed.
  for (std::size_t slash = iPath.find('/', 1);; slash = iPath.find('/', slash + 1)) {
    // The search starts at index 1 to step over a leading '/': "/a/b" makes "/a", then, at npos,
    // the whole path.
    const std::string folder = iPath.substr(0, slash);
    // EEXIST also passes for a plain file. One in the middle of the path makes the next mkdir
    // fail; one at its end is caught by IsFolder below.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      oError = std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  if (!IsFolder(iPath)) {
    oError = "exists and is not a directory";
    return false;
  }
  return true;
}

std::vector<std::string> ReportNames(const std::vector<std::string>& iFiles) {
  // The index's own name is taken from the start, so a file called "index" gets "index (2).html".
  std::set<std::string> taken{kIndexName};
  std::vector<std::string> names;
  for (const std::string& file : iFiles) {
    const std::string base = SafeBaseName(file);
    std::string name = base + ".html";
    // Each candidate is checked as well: for "a/x", "b/x" and "x (2)" the names are "x.html", "x
    // (2).html" and "x (2) (2).html".
    for (int repeat = 2; taken.count(name) != 0; ++repeat)
      name = base + " (" + std::to_string(repeat) + ").html";
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

// Stream errors are not looked at here: Series::WriteResults closes the file and tests it
// afterwards.
void WriteIndex(const std::vector<FileOutcome>& iOutcomes, const Total& iTotal, unsigned iTimeout,
                std::ostream& oOut) {
  // Fixed words and a number, so it goes into the page twice without HtmlText.
  const std::string title = "qovscene: " + std::to_string(iTotal.files) + " files";
  oOut << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
          "style-src 'unsafe-inline'\">\n"
       << "<title>" << title << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
       << "<header id=\"series\">\n<h1>" << title << "</h1>\n"
       << "<p id=\"total\">" << HtmlText(TotalLine(iTotal)) << "</p>\n"
       << "<p id=\"exit\" data-exit=\"" << iTotal.status << "\">exit status " << iTotal.status
       << "</p>\n</header>\n"
       << "<table id=\"files\">\n<thead><tr><th>file</th><th>scenes</th><th>annotations</th>"
          "<th>mismatches</th><th>failure reports</th><th>status</th><th>time</th></tr></thead>\n"
       << "<tbody>\n";
  for (const FileOutcome& outcome : iOutcomes) FileRow(outcome, iTimeout, oOut);
  oOut << "</tbody>\n</table>\n</body>\n</html>\n";
}

}  // namespace qovscene::series
