/*
 * Keeps one status line up to date on standard error, and only when that is a terminal. Show
 * redraws the line in place after a carriage return, and Hide blanks it so that other output can
 * start on an empty line. Both depend on m_Shown matching what is on the screen.
 */
#include "Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace qovscene::series {

void WriteAll(int iFd, const std::string& iText) {
  std::size_t written = 0;
  while (written < iText.size()) {
    const ssize_t n = write(iFd, iText.data() + written, iText.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // Any other error drops the rest of the text silently.
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

ProgressLine::ProgressLine(std::size_t iFiles) : m_Files(iFiles) {
  if (isatty(STDERR_FILENO) != 1) return;
  m_Terminal = true;
  winsize size{};
  const int columns =
      ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  // One column stays free so that a full line does not wrap, which a carriage return could not
  // undo.
  m_Width = static_cast<std::size_t>(columns > 1 ? columns - 1 : 1);
}

void ProgressLine::Show(std::size_t iDone, std::size_t iFailing) {
  if (!m_Terminal) return;
  std::string line = "qovscene: " + std::to_string(iDone) + " of " + std::to_string(m_Files) +
                     " files done, " + std::to_string(iFailing) + " failing";
  // The line is ASCII: one byte a column.
  if (line.size() > m_Width) line.resize(m_Width);
  if (line == m_Shown) return;
  Draw(line);
}

void ProgressLine::Hide() {
  if (m_Shown.empty()) return;
  WriteAll(STDERR_FILENO, "\r" + std::string(m_Shown.size(), ' ') + "\r");
  // Emptied so that the next Show draws even if the counts are unchanged.
  m_Shown.clear();
}

void ProgressLine::Draw(const std::string& iLine) {
  // Spaces cover what is left of a longer line before.
  const std::size_t cover = m_Shown.size() > iLine.size() ? m_Shown.size() - iLine.size() : 0;
  WriteAll(STDERR_FILENO, "\r" + iLine + std::string(cover, ' '));
  m_Shown = iLine;
}

}  // namespace qovscene::series
