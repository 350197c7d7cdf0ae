// The series' line of progress on standard error: how many files are done and how many of them
// failed, rewritten in place while the children run and erased at the end. Written only when
// standard error is a terminal; a pipe or a file never receives it.
#pragma once

#include <cstddef>
#include <string>

namespace qovscene::series {

class ProgressLine {
 public:
  explicit ProgressLine(std::size_t iFiles);
  ~ProgressLine() { Hide(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows the counts, in place of the line before.
  void Show(std::size_t iDone, std::size_t iFailing);
  // Erases the line (before other text goes to standard error); Show brings it back.
  void Hide();

 private:
  void Draw(const std::string& iLine);

  bool m_Terminal = false;
  std::size_t m_Width =
      0;  // the terminal's columns less one: a line that wrapped could not be erased
  std::size_t m_Files = 0;
  std::string m_Shown;  // the text on the terminal now, empty when hidden
};

// Writes all of a text to a file descriptor (standard error for the series' own lines).
void WriteAll(int iFd, const std::string& iText);

}  // namespace qovscene::series
