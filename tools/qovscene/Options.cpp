/*
 * Reads the command line into Options, writes the help, and builds argument lists back from
 * Options. One table, kOptions, drives both parsing and help: its rows become the getopt_long
 * options, and the value getopt_long returns leads back to the row whose function stores the
 * setting. Rules that involve several options are checked only after the whole line is read, so
 * the options may come in any order. The argument lists are written by hand, so a new option that
 * must be handed on needs a line there besides its row in the table.
 */
#include "Options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "QOVSimOperations.h"
#include "text/Text.h"

namespace qovscene {

namespace {

// UsageText puts the option rows between this head and the tail. QOV_INSTALL_LIBDIR has to be a
// string literal, since it is joined to its neighbours at compile time.
const char kUsageHead[] =
    "usage: qovscene [OPTION]... [SCENARIO.json | MODEL.stp | -]...\n"
    "Plays SCENARIO.json (- reads standard input), a STEP model (a file whose text begins\n"
    "with ISO-10303-21;) as one scene per saved view, or the built-in scenario, with the module\n"
    "(by default libQOVTPSLightUSM.so next to this program, or in ../" QOV_INSTALL_LIBDIR
    " from it),\n"
    "and compares every result with what the scenario makes due. Two files or more are\n"
    "each played in a process of their own: one line for each, then a total line.\n"
    "\n";
const char kUsageTail[] =
    "\n"
    "Exit status: 0 nothing differs, 1 a mismatch (or a fault that never fired), 2 the run\n"
    "cannot start, crashed or gave no answer in time; with several files, the worst of theirs.\n";

// Accepts plain decimal digits up to iMax. The digit test comes first because strtoull would also
// take leading blanks and a sign, and would turn "-1" into the largest value.
bool ParseCount(const std::string& iText, unsigned long long iMax, unsigned long long& oValue) {
  if (iText.empty() || iText.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  oValue = std::strtoull(iText.c_str(), &end, 10);
  return errno == 0 && *end == 0 && oValue <= iMax;
}

// Splits at the last "@": "OP@3" gives operation OP and call 3, while "OP" alone gives call 1.
// "OP@" is refused, because ParseCount takes no empty text. The rule is filled in before it is
// checked, so its content means nothing after a failure.
bool ParseFault(const std::string& iText, qovsim::FaultRule& oRule, std::string& oError) {
  const std::size_t at = iText.rfind('@');
  oRule.op = iText.substr(0, at);
  oRule.nth = 1;
  oRule.action = qovsim::Fault::Fail;
  if (at != std::string::npos) {
    unsigned long long nth = 0;
    // The INT_MAX limit lets the count fit the int it is cast to below.
    if (!ParseCount(iText.substr(at + 1), INT_MAX, nth)) {
      oError = "--fault takes OPERATION or OPERATION@N (N from 0), not \"" +
               Printable(Excerpt(iText)) + "\"";
      return false;
    }
    oRule.nth = static_cast<int>(nth);
  }
  if (!qovsim::IsJournaledOperation(oRule.op)) {
    oError = "--fault: the stand-in host has no operation \"" + Printable(Excerpt(oRule.op)) +
             "\" (--help lists them)";
    return false;
  }
  return true;
}

// A count of iWhat from iLeast to iMost, for the message: "--scenes takes a number of scenes
// from 1 to 1000, not "x"".
bool TakeCount(const char* iValue, const char* iOption, const char* iWhat,
               unsigned long long iLeast, unsigned long long iMost, unsigned long long& oCount,
               std::string& oError) {
  // ParseCount must run first, as it sets the count that is then compared with the least value.
  // After a failure oCount may hold the rejected number: "--scenes=0" parses as 0 and then falls
  // below 1.
  if (ParseCount(iValue, iMost, oCount) && oCount >= iLeast) return true;
  oError = std::string(iOption) + " takes a number of " + iWhat + " from " +
           std::to_string(iLeast) + " to " + std::to_string(iMost) + ", not \"" +
           Printable(Excerpt(iValue)) + "\"";
  return false;
}

// A path that may not be empty.
bool TakePath(const char* iValue, const char* iOption, const char* iWhat, std::string& oPath,
              std::string& oError) {
  oPath = iValue;
  // An empty path elsewhere means that the option was not given, so "--report=" would be ignored
  // without a word if it were let through.
  if (!oPath.empty()) return true;
  oError = std::string(iOption) + " takes " + iWhat + ", not \"\"";
  return false;
}

// One option: its long name, the placeholder of its value (null: it takes none), its help (the
// lines after the first are indented under it), and what it does with its value (null: a second
// form of the option above, written in the help only). A short name, when it has one.
struct OptionRow {
  const char* name;
  const char* value;
  const char* help;
  // Returns false with oError set to end the parsing. The value is optarg, which is null for an
  // option without a value, so those rows leave the parameter unnamed.
  bool (*act)(const char* iValue, Options& ioOptions, std::string& oError);
  char shortName = 0;
};

// The order of the rows is the order of the help. It may change freely, because the value of a row
// without a short name is worked out from its position each time. A setting given twice keeps the
// last value, except --fault, which adds to a list.
const OptionRow kOptions[] = {
    {"module", "PATH", "load the module from PATH",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       return TakePath(iValue, "--module", "the module's path", ioOptions.module, oError);
     }},
    {"trace", nullptr, "set QOV_KOR_DMU_SLIDE_TRACES: the module's trace lines go to stderr",
     [](const char*, Options& ioOptions, std::string&) {
       ioOptions.trace = true;
       return true;
     }},
    {"json", nullptr, "write the results as one JSON document instead of the tables",
     [](const char*, Options& ioOptions, std::string&) {
       ioOptions.json = true;
       return true;
     }},
    {"quiet", nullptr, "write only the summary line (with several files, the total line)",
     [](const char*, Options& ioOptions, std::string&) {
       ioOptions.quiet = true;
       return true;
     }},
    {"fault", "OP[@N]",
     "make the host operation OP fail on its N-th call from the enumeration\n"
     "on (every call when N is 0; default 1); may be given more than once",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       qovsim::FaultRule rule;
       if (!ParseFault(iValue, rule, oError)) return false;
       ioOptions.faults.push_back(rule);
       // The text is kept beside the parsed rule so that OneFileArguments can pass the fault on
       // exactly as it was typed.
       ioOptions.faultTexts.emplace_back(iValue);
       return true;
     }},
    {"generate", "N", "write a generated product of N annotations as a scenario, and stop",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       unsigned long long count = 0;
       // Zero is allowed here, so there is only an upper limit and TakeCount, whose message names
       // a range, is not used.
       if (!ParseCount(iValue, 100000000ULL, count)) {
         oError = "--generate takes a number of annotations up to 100000000, not \"" +
                  Printable(Excerpt(iValue)) + "\"";
         return false;
       }
       ioOptions.generate = true;
       ioOptions.annotations = static_cast<std::size_t>(count);
       return true;
     }},
    {"scenes", "K", "with --generate: a play of K scenes (default 2)",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       unsigned long long count = 0;
       if (!TakeCount(iValue, "--scenes", "scenes", 1, 1000, count, oError)) return false;
       ioOptions.scenes = static_cast<std::size_t>(count);
       // Records that the option was given at all: "--scenes=2" equals the default, so the number
       // alone could not show it.
       ioOptions.playShaped = true;
       return true;
     }},
    {"edits", "E", "with --generate: E edits of the product in the play (default 0)",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       unsigned long long count = 0;
       if (!TakeCount(iValue, "--edits", "edits", 0, 1000, count, oError)) return false;
       ioOptions.edits = static_cast<std::size_t>(count);
       ioOptions.playShaped = true;
       return true;
     }},
    {"scenario-out", "FILE",
     "with a STEP model: write the imported product and its play to\n"
     "FILE as a scenario file, then play",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       return TakePath(iValue, "--scenario-out", "a file's path", ioOptions.scenarioOut, oError);
     }},
    {"report", "FILE.html",
     "write a report of the run to FILE.html as well: the scenes side\n"
     "by side, the mismatches, the failure reports, the product tree",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       return TakePath(iValue, "--report", "a file's path", ioOptions.report, oError);
     }},
    {"report", "DIR",
     "with several files: a report for each file in the folder DIR, and\n"
     "DIR/index.html listing them",
     nullptr},
    {"jobs", "N", "with several files: play N at once (default: the machine's cores)",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       unsigned long long count = 0;
       if (!TakeCount(iValue, "--jobs", "processes", 1, 1000, count, oError)) return false;
       ioOptions.jobs = static_cast<std::size_t>(count);
       return true;
     }},
    {"timeout", "S",
     "end a file that plays longer than S seconds, with all it started\n"
     "(exit status 2); a single file is then played in a process of its own",
     [](const char* iValue, Options& ioOptions, std::string& oError) {
       unsigned long long count = 0;
       // The least value is 1 because a timeout of 0 stands for none given, which is how
       // GenerateAllowed reads it.
       if (!TakeCount(iValue, "--timeout", "seconds", 1, 1000000, count, oError)) return false;
       ioOptions.timeout = static_cast<unsigned>(count);
       return true;
     }},
    {"help", nullptr, "show this help, and the host operations --fault knows",
     [](const char*, Options& ioOptions, std::string&) {
       // Only a flag is set and parsing goes on, so a wrong option elsewhere on the line is still
       // an error.
       ioOptions.help = true;
       return true;
     },
     'h'},
    {"version", nullptr, "show the version",
     [](const char*, Options& ioOptions, std::string&) {
       ioOptions.version = true;
       return true;
     }},
};

// The getopt_long value of the table's row iRow.
int ValueOfRow(std::size_t iRow) {
  // Starting at 256 keeps the row values apart from the characters getopt_long returns, such as
  // '?', ':' and 'h', and from its -1 at the end. "module", row 0, gets 256 and "jobs", row 11,
  // gets 267, while "help" gets 'h', so -h and --help reach the same row.
  return kOptions[iRow].shortName != 0 ? kOptions[iRow].shortName : 256 + static_cast<int>(iRow);
}

// The long options of the table, for getopt_long, ended by its null entry.
std::vector<option> LongOptions() {
  std::vector<option> options;
  // A row without a function is help text only; the second "report" row would otherwise register
  // the same name twice. The null flag pointer in each entry makes getopt_long return the row's
  // value instead of storing it.
  for (std::size_t row = 0; row < std::size(kOptions); ++row)
    if (kOptions[row].act != nullptr)
      options.push_back({kOptions[row].name,
                         kOptions[row].value != nullptr ? required_argument : no_argument, nullptr,
                         ValueOfRow(row)});
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// Gives null for a value that belongs to no row, such as '?', ':' or 0. ParseOptions relies on
// this to tell an option from an error, and uses it on optopt too, to find the option an error is
// about.
const OptionRow* RowOfValue(int iValue) {
  for (std::size_t row = 0; row < std::size(kOptions); ++row)
    if (kOptions[row].act != nullptr && ValueOfRow(row) == iValue) return &kOptions[row];
  return nullptr;
}

// What --generate cannot have: it writes a product and plays none, so an option of the play
// would be ignored.
bool GenerateAllowed(const Options& iOptions, std::string& oError) {
  // The first entry that holds is the one the message names, so the order here decides which
  // option is reported when several clash.
  const std::pair<bool, const char*> kPlayOptions[] = {
      {!iOptions.report.empty(), "--report"},
      {iOptions.timeout != 0, "--timeout"},
      {iOptions.json, "--json"},
      {iOptions.quiet, "--quiet"},
      {iOptions.trace, "--trace"},
      {!iOptions.faults.empty(), "--fault"},
      {!iOptions.module.empty(), "--module"},
      {!iOptions.scenarioOut.empty(), "--scenario-out"},
  };
  for (const auto& [given, option] : kPlayOptions)
    if (given) {
      oError =
          std::string("--generate writes a product and plays none, but ") + option + " was given";
      return false;
    }
  if (!iOptions.files.empty()) {
    oError = "--generate writes a product and plays none, but a scenario file was given: \"" +
             Printable(Excerpt(iOptions.files.front())) + "\"";
    return false;
  }
  return true;
}

// What several files in one command cannot have: each plays in a process of its own.
bool SeveralFilesAllowed(const Options& iOptions, std::string& oError) {
  // Called for two files or more, so the plural always fits.
  const std::string several = std::to_string(iOptions.files.size()) + " files were given";
  if (!iOptions.scenarioOut.empty()) {
    oError = "--scenario-out writes the scenario of one STEP model, but " + several;
    return false;
  }
  // Standard input can be read through only once, so "-" is refused wherever it stands among
  // several files.
  for (const std::string& file : iOptions.files)
    if (file == "-") {
      oError = "- (standard input) is read by one file alone, but " + several;
      return false;
    }
  return true;
}

}  // namespace

bool ParseOptions(int iArgc, char** iArgv, Options& oOptions, std::string& oError) {
  const std::vector<option> longOptions = LongOptions();
  // The leading colon makes getopt_long return ':' for a missing value and '?' for other errors,
  // which the messages below depend on.
  std::string shortOptions = ":";
  for (const OptionRow& row : kOptions)
    if (row.shortName != 0) shortOptions += row.shortName;
  // Silences getopt's own messages, as the caller gets the text in oError. Setting optind to 1
  // starts the scan at the first argument after the program's name.
  opterr = 0;
  optind = 1;
  for (;;) {
    const int value = getopt_long(iArgc, iArgv, shortOptions.c_str(), longOptions.data(), nullptr);
    if (value == -1) break;
    // On an error, getopt_long gives the option's value in optopt (0 for an unknown long
    // option, which is then the argument before optind): the scenario file may come first,
    // and the arguments are taken in their own order.
    const OptionRow* const faulty = RowOfValue(optopt);
    if (const OptionRow* row = RowOfValue(value)) {
      if (!row->act(optarg, oOptions, oError)) return false;
      continue;
    }
    // The cases go from the most to the least that is known: "--module" at the end of the line
    // needs a value, "--json=yes" takes none, "-x" leaves its letter in optopt, and "--nope"
    // leaves 0 there, so the argument itself is quoted.
    if (value == ':')
      oError = faulty != nullptr ? std::string("option --") + faulty->name + " needs a value"
                                 : std::string("an option needs a value");
    else if (faulty != nullptr)
      oError = std::string("option --") + faulty->name + " takes no value";
    else if (optopt != 0)
      oError = "unknown option " + Printable(std::string{'-', static_cast<char>(optopt)});
    else
      oError = "unknown option " + Printable(Excerpt(iArgv[optind - 1]));
    return false;
  }
  // Checked after the loop, so --scenes may stand before --generate.
  if (oOptions.playShaped && !oOptions.generate) {
    oError = "--scenes and --edits shape the play of --generate, which is not given";
    return false;
  }
  // getopt_long has moved the arguments that are not options to the end, so they start at optind:
  // "a.json --json b.json" leaves a.json and b.json here. A lone "-" counts as one of them.
  for (int i = optind; i < iArgc; ++i) {
    oOptions.files.emplace_back(iArgv[i]);
    // An empty scenario name stands for the built-in scenario, so an empty argument is refused
    // rather than played as that.
    if (oOptions.files.back().empty()) {
      oError = "an empty scenario file name";
      return false;
    }
  }
  // With no file or with several, scenario stays empty; several files are found in the files list
  // alone.
  if (oOptions.files.size() == 1) oOptions.scenario = oOptions.files.front();
  if (oOptions.files.size() > 1 && !SeveralFilesAllowed(oOptions, oError)) return false;
  return !oOptions.generate || GenerateAllowed(oOptions, oError);
}

std::string UsageText() {
  // Each option's first line holds its name and value, then its help from this column on.
  const std::size_t kHelpColumn = 19;
  std::string text = kUsageHead;
  for (const OptionRow& row : kOptions) {
    std::string line = std::string("  --") + row.name;
    if (row.value != nullptr) line += std::string("=") + row.value;
    // Pads to the help column, with at least two blanks. "  --module=PATH" is 15 characters and
    // gets 4, while "  --scenario-out=FILE" is 21, already past the column, and gets 2.
    line.append(line.size() + 2 <= kHelpColumn ? kHelpColumn - line.size() : 2, ' ');
    for (const char* c = row.help; *c != 0; ++c) {
      line += *c;
      // Continuation lines start at the column itself, even where a long name pushed the first
      // line further right.
      if (*c == '\n') line.append(kHelpColumn, ' ');
    }
    text += line + "\n";
  }
  return text + kUsageTail;
}

// Holds the settings that shape how a file is played, without those for its output. No "--" ends
// the list, so more options can follow, as SingleFileArguments adds them. Each value is joined to
// its name with "=", which keeps the two in one argument.
std::vector<std::string> OneFileArguments(const Options& iOptions) {
  std::vector<std::string> args;
  if (!iOptions.module.empty()) args.push_back("--module=" + iOptions.module);
  if (iOptions.trace) args.emplace_back("--trace");
  for (const std::string& fault : iOptions.faultTexts) args.push_back("--fault=" + fault);
  return args;
}

// Leaves out --timeout, which asks for a single file to be played in a process of its own; a
// program started with these arguments does not get that request again.
std::vector<std::string> SingleFileArguments(const Options& iOptions) {
  std::vector<std::string> args = OneFileArguments(iOptions);
  if (iOptions.json) args.emplace_back("--json");
  if (iOptions.quiet) args.emplace_back("--quiet");
  if (!iOptions.report.empty()) args.push_back("--report=" + iOptions.report);
  if (!iOptions.scenarioOut.empty()) args.push_back("--scenario-out=" + iOptions.scenarioOut);
  // Ends the options, so a file whose name begins with "-" is still read as a file.
  args.emplace_back("--");
  // With no scenario nothing is added, which keeps the choice of the built-in one; an empty
  // argument would be refused by ParseOptions.
  if (!iOptions.scenario.empty()) args.push_back(iOptions.scenario);
  return args;
}

}  // namespace qovscene
