/*
 * Vendor report text becomes key and value lines here. A summary routine walks ReportLines, waits
 * for the line that opens its section, keeps or skips lines until an end mark, and rewrites what
 * it keeps. Where duplicates must go or rows must be sorted, the kept lines are gathered as
 * strings first and become TSummaryLine values afterwards. Timing rows made of several fields
 * travel between those two stages as text joined with "|", and the number of fields tells the
 * second stage what kind of row it has. Nothing is carried from one call to the next.
 */
#include "fpga/report_summaries.h"

#include <algorithm>

#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/number_format.h"
#include "rtl/string_utils.h"

namespace fpga {

using classlib::Copy;
using classlib::Pos;
using classlib::StringOfChar;
using classlib::Trim;
using classlib::UpperCase;

namespace {

// 1-based position of Sub in S with case ignored, 0 when absent.
int PosText(std::string_view Sub, std::string_view S) { return Pos(UpperCase(Sub), UpperCase(S)); }
// The text comes first here and the part second, the reverse of PosText.
bool HasText(std::string_view S, std::string_view Sub) { return PosText(Sub, S) > 0; }
bool HasStr(std::string_view S, std::string_view Sub) { return S.find(Sub) != std::string_view::npos; }

std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New) {
  return classlib::StringReplace(S, Old, New, classlib::rfReplaceAll | classlib::rfIgnoreCase);
}
std::string ReplaceStr(std::string_view S, std::string_view Old, std::string_view New) {
  return classlib::StringReplace(S, Old, New, classlib::rfReplaceAll);
}

std::string UpFirst(std::string S) {
  if (!S.empty()) S[0] = classlib::UpCase(S[0]);
  return S;
}

// Text before the first "(" of the trimmed line, trimmed again.
std::string CutAtParenthesis(std::string_view Line) {
  std::string t = Trim(Line);
  size_t at = t.find('(');
  if (at != std::string::npos) t.resize(at);
  return Trim(t);
}

// A list of rows that refuses a row it already holds, case ignored.
struct TRowList {
  std::vector<std::string> Rows;
  bool Contains(const std::string& Row) const {
    return std::any_of(Rows.begin(), Rows.end(), [&](const std::string& r) { return classlib::SameText(r, Row); });
  }
  void AddNew(const std::string& Row) {
    // An empty row is dropped without notice, so a caller may pass in whatever a line yielded. The
    // first spelling and the order of arrival are kept.
    if (!Row.empty() && !Contains(Row)) Rows.push_back(Row);
  }
};

// Key and value at the first ":", both trimmed; without one the row is the key.
void SplitAtColon(const std::string& Row, std::string& Key, std::string& Value) {
  size_t at = Row.find(':');
  if (at == std::string::npos) {
    Key = Row;
    Value.clear();
  } else {
    Key = Trim(std::string_view(Row).substr(0, at));
    Value = Trim(std::string_view(Row).substr(at + 1));
  }
}

// Blanks in front so that the character at 1-based position P comes to stand at Column.
std::string AlignAt(const std::string& Value, int P, int Column) {
  // "12/100" with its "/" at P = 3 and Column 7 gets 4 blanks, so that the "/" lands at 7. A P of
  // 0 (mark not found) or one already at or past the column leaves the value as it is.
  return P > 0 && Column - P > 0 ? StringOfChar(' ', Column - P) + Value : Value;
}

// Summary line of a resource row: "/" aligned at column 7.
TSummaryLine ResourceLine(const std::string& Row) {
  TSummaryLine line{cResourceSummarySection, {}, {}};
  SplitAtColon(Row, line.Key, line.Value);
  line.Value = AlignAt(line.Value, Pos("/", line.Value), 7);
  return line;
}

// One field off the front of a ";"-separated line.
std::string PopField(std::string& Line) {
  Line = Trim(Line);
  size_t at = Line.find(';');
  // A field counts only when a ";" closes it. Once the fields run out each further call gives an
  // empty string, so callers pop a fixed number without checking.
  if (at == std::string::npos) return {};
  std::string field = Trim(std::string_view(Line).substr(0, at));
  Line.erase(0, at + 1);
  return field;
}

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

}  // namespace

std::vector<std::string> ReportLines(std::string_view Text) {
  classlib::TStringList list;
  list.SetText(Text);
  return list.ToVector();
}

std::string PeriodToFrequency(const std::string& S) {
  // The two tables run in step: 1000 divided by a period in ns is MHz, in us kHz and in ms Hz. The
  // second blank before "Hz" keeps the suffixes equally wide.
  static const char* const units[] = {"ns", "us", "ms"};
  static const char* const suffixes[] = {" MHz", " kHz", "  Hz"};
  for (int u = 0; u < 3; ++u) {
    int p = PosText(units[u], S);
    if (p == 0) continue;
    double number = 0;
    // A text that is no number, or is 0 and cannot be divided by, goes back untouched.
    // XilinxTimingLine compares with the input to learn whether a conversion took place.
    if (!rtl::Str2Double(Copy(S, 1, p - 1), number) || number == 0) return S;
    // Five significant digits, then three decimals: 1000 / 7.862 = 127.194 becomes 127.19 and is
    // shown as 127.190.
    return classlib::FloatToStrF(1000 / number, classlib::ffFixed, 5, 3) + suffixes[u];
  }
  return S;
}

// ---------------------------------------------------------------- Xilinx

namespace {

bool IsXilinxResourceLine(const std::string& Line) {
  static const char* const excluded[] = {"IOB FLIP FLOP",   "SEE NOTES",        "TWO LUTS",          "NUMBER USED AS",
                                         "NUMBER USED FOR", "LOGIC UTILIZATION", "LOGIC DISTRIBUTION"};
  std::string upper = UpperCase(Line);
  return std::none_of(std::begin(excluded), std::end(excluded), [&](const char* e) { return HasStr(upper, e); });
}

std::string NormaliseXilinxResource(const std::string& Line) {
  std::string s = Trim(Line);
  if (s.empty()) return s;
  // "Number of " must stand last: taken first it would break up the longer phrases that contain
  // it. "Number of Slices: 100 out of 768" becomes "Number of Slices: 100 /768" and then "Slices:
  // 100 /768", ready for the "/" alignment in ResourceLine.
  static const char* const steps[][2] = {
      {"out of ", "/"},
      {"Total Number 4 input LUTs", "4-Input LUTs - Total"},
      {"Number of 4 input LUTs", "4-Input LUTs - Logic"},
      {"Number of occupied Slices", "Slices"},
      {"Number of Slices", "Slices"},
      {"Number of bonded IOBs", "I/O Pins"},
      {"used", "Used"},
      {"GCLKIOBs", "Global Clock I/O Buffers"},
      {"GCLKs", "Global Clocks"},
      {"containing", "with"},
      {"Number of ", ""},
  };
  for (const auto& step : steps) s = ReplaceText(s, step[0], step[1]);
  return UpFirst(Trim(s));
}

// Adds what a constraint line says to the constraint row C.
void ParseXilinxConstraintLine(const std::string& Line, std::string& C) {
  // A full constraint row grows over several lines to name|requirement|errors|period, and
  // XilinxTimingLine takes it only with four fields. Each kind of line appends its own part, so
  // the order of the report's lines is the order of the fields.
  std::string upper = UpperCase(Line);
  if (HasStr(upper, "MINIMUM PERIOD")) {
    std::string t = Trim(Line);
    size_t blank = t.rfind(' ');
    if (blank != std::string::npos) {
      std::string last = t.substr(blank + 1);
      // The last character of the word is cut whatever it is; in "Minimum period is 7.862ns." it
      // is the full stop.
      if (!last.empty()) last.pop_back();
      C += "|" + last;
    }
  } else if (HasStr(upper, "TIMING CONSTRAINT")) {
    int a = Pos(":", Line), b = Pos("=", Line);
    if (a > 0 && a < b) {
      // The count ends two places before the "=", so one blank is expected in front of it. With
      // ":" at 18 and "=" at 27 in "Timing constraint: TS_clk = ", 7 characters from 19 on give
      // "TS_clk" after trimming, and the prefix is then taken off.
      std::string name = Trim(Copy(Line, a + 1, b - 2 - a));
      if (!classlib::SameText(name, "Unconstrained")) {
        if (name.compare(0, 3, "TS_") == 0) name.erase(0, 3);
        C = name;
      }
    }
    int h = Pos("HIGH", upper);
    int q = classlib::LastDelimiter("\"", Line);
    if (h > 0 && q > 0 && q < h) {
      // The requirement stands between the last quote and HIGH. From TIMEGRP "clk" 10 ns HIGH 50%
      // it is "10 ns", and with the blank before the unit removed "10ns".
      std::string requirement = Trim(Copy(Line, q + 1, h - 2 - q));
      size_t blank = requirement.rfind(' ');
      if (blank != std::string::npos) requirement.erase(blank, 1);
      C += "|" + requirement;
    }
  } else if (HasStr(upper, "ERRORS DETECTED")) {
    int n = Pos("ANALYZED", upper), t = Pos("TIMING ERRORS", upper);
    if (n > 0 && n < t) {
      // "analyzed, " is 10 characters long, so the error count begins at n + 10; it ends two
      // places before "timing errors". A count of 0 is added as an empty field: the row keeps its
      // four fields and no error note is shown.
      std::string text = Trim(Copy(Line, n + 10, t - 2 - (n + 10) + 1));
      int32_t number = 0;
      if (classlib::TryStrToInt(text, number)) C += "|" + (number != 0 ? text : std::string());
    }
  }
}

TSummaryLine XilinxTimingLine(const std::string& Row, bool& Send) {
  TSummaryLine line{cTimingSummarySection, {}, {}};
  Send = true;
  SplitAtColon(Row, line.Key, line.Value);
  // A "|" marks a constraint row. "clk|10ns||7.862ns" gives the key "clk (Constraint = 100.000
  // MHz)" and the value "127.190 MHz". A row with another number of fields is not sent.
  if (HasStr(Row, "|")) {
    std::vector<std::string> fields = classlib::SplitDelimited(Row, '|', '"');
    if (fields.size() != 4) {
      Send = false;
      return line;
    }
    line.Key = fields[0] + " (Constraint = " + PeriodToFrequency(fields[1]) + ")";
    line.Value = PeriodToFrequency(fields[3]);
    if (!fields[2].empty()) line.Value += "  [" + fields[2] + " Timing Errors Detected]";
  } else if (classlib::SameText(line.Key, "Minimum Period") && PeriodToFrequency(line.Value) != line.Value) {
    line.Key = "Maximum Frequency";
    line.Value = PeriodToFrequency(line.Value);
  } else if (int p = Pos("NS", UpperCase(line.Value)); p > 0) {
    // A blank goes in where the unit began, and that place is moved to column 7: "5.123ns" has p =
    // 6 and becomes " 5.123 ns".
    line.Value = AlignAt(Copy(line.Value, 1, p - 1) + " " + Copy(line.Value, p, INT32_MAX), p, 7);
  }
  return line;
}

}  // namespace

TSummaryLines XilinxMapSummary(std::string_view Text) {
  TRowList rows;
  bool section = false;
  for (const auto& line : ReportLines(Text)) {
    if (HasText(line, "Logic Utilization")) section = true;
    if (section && (HasText(line, "Total equivalent") || HasText(line, "Peak Memory Usage"))) break;
    if (section && !line.empty() && IsXilinxResourceLine(line)) rows.AddNew(NormaliseXilinxResource(line));
  }
  std::stable_sort(rows.Rows.begin(), rows.Rows.end(),
                   [](const std::string& a, const std::string& b) { return classlib::CompareText(a, b) < 0; });
  TSummaryLines result;
  for (const auto& row : rows.Rows) result.push_back(ResourceLine(row));
  return result;
}

TSummaryLines XilinxTimingSummary(std::string_view Text) {
  bool statistics = false, inConstraint = false, anyConstraint = false;
  std::string c;
  std::vector<std::string> rows;  // constraint rows may repeat
  for (const auto& line : ReportLines(Text)) {
    std::string upper = UpperCase(line);
    if (HasStr(upper, "DESIGN STATISTICS")) statistics = true;
    if (HasStr(upper, "TIMING CONSTRAINT")) {
      // A new constraint heading throws away whatever an earlier one gathered without reaching its
      // minimum period line, so parts of two constraints cannot mix. A C still empty after
      // parsing, as for "Unconstrained", ends the constraint at once.
      c.clear();
      inConstraint = true;
    }
    if (inConstraint) {
      ParseXilinxConstraintLine(line, c);
      if (HasStr(upper, "MINIMUM PERIOD")) {
        rows.push_back(c);
        anyConstraint = true;
        inConstraint = false;
      } else if (c.empty()) {
        inConstraint = false;
      }
    } else if (statistics && !line.empty() && !HasStr(upper, "DESIGN STATISTICS")) {
      // "Minimum period: 7.862ns (Maximum frequency: 127.194MHz)" is cut before the "(", and
      // XilinxTimingLine works out the frequency itself. Unlike a constraint row, a row already
      // held is not added again.
      std::string row = CutAtParenthesis(line);
      bool known = std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return classlib::SameText(r, row); });
      if (!row.empty() && !known) rows.push_back(row);
    }
    // Tested at the end of the pass, so that the maximum output line itself is still taken.
    if (statistics && HasStr(upper, "MAXIMUM OUTPUT")) break;
  }
  if (!anyConstraint) rows.push_back("No timing constraints.");
  TSummaryLines result;
  for (const auto& row : rows) {
    bool send = false;
    TSummaryLine line = XilinxTimingLine(row, send);
    if (send) result.push_back(line);
  }
  return result;
}

// ---------------------------------------------------------------- Altera

namespace {

std::string NormaliseAlteraResource(const std::string& Line) {
  std::string s = Trim(Line);
  if (s.empty()) return s;
  if (s.front() == ';') s.erase(0, 1);
  if (!s.empty() && s.back() == ';') s.pop_back();
  // "; Total registers ; 100 / 5,000 ( 2 % ) ;" has lost its outer ";" by now and ends as "Total
  // registers = 100 / 5,000 (2%)". The ";" must turn into "=" before the blanks in front of "="
  // can be squeezed.
  static const char* const steps[][2] = {{"( ", "("}, {" )", ")"}, {";", "="}, {" %", "%"}, {"     =", " ="}};
  for (const auto& step : steps) s = ReplaceText(s, step[0], step[1]);
  return Trim(s);
}

bool IsAlteraResource(const std::string& Line) {
  static const char* const names[] = {"Total logic elements", "Total ALUTs",       "Total registers",
                                      "I/O pins",             "Total memory bits", "Total RAM block bits",
                                      "DSP block 9-bit elements", "Global clocks", "Logic Cells",
                                      "Registers",            "DSP"};
  std::string upper = UpperCase(Line);
  if (HasStr(upper, "USER")) return false;
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return HasStr(upper, UpperCase(n)); });
}

// Value's texts before "/", up to "(" and after it in columns of 9, 10 and 4.
std::string AlignAlteraResource(const std::string& Value) {
  int b = Pos("/", Value), p = Pos("(", Value);
  if (b == 0 || p == 0) return Value;
  // The first piece keeps its "/" and the second its "(": " 100 / 5,000 (2%)" splits into " 100
  // /", " 5,000 (" and "2%)".
  return rtl::PadLeft(Copy(Value, 1, b), 9) + rtl::PadLeft(Copy(Value, b + 1, p - b), 10) +
         rtl::PadLeft(Copy(Value, p + 1, INT32_MAX), 4);
}

// Sends the rows of an Altera timing summary; ClockKeys replaces the worst-case names in 2-field keys.
void AlteraTimingLines(const std::vector<std::string>& Rows, bool ClockSeen, bool ReplaceKeys, TSummaryLines& Result) {
  if (!ClockSeen) Result.push_back({cTimingSummarySection, "No timing constraints.", ""});
  for (const auto& row : Rows) {
    // Two fields are a name and a value, three are a clock with its constraint and the frequency
    // reached; another count is skipped.
    if (!HasStr(row, "|")) continue;
    std::vector<std::string> fields = classlib::SplitDelimited(row, '|', '"');
    TSummaryLine line{cTimingSummarySection, {}, {}};
    if (fields.size() == 2) {
      line.Key = fields[0];
      if (ReplaceKeys) {
        static const char* const names[][2] = {{"Worst-case tsu", "Minimum input required time before clock"},
                                               {"Worst-case tco", "Maximum output delay after clock"},
                                               {"Worst-case th", "Minimum clock hold time"},
                                               {"Worst-case tpd", "Maximum point to point delay"},
                                               {"Worst-case minimum tpd", "Minimum point to point delay"}};
        for (const auto& n : names) line.Key = ReplaceText(line.Key, n[0], n[1]);
      }
      line.Value = AlignAt(fields[1], Pos("NS", UpperCase(fields[1])), 8);
    } else if (fields.size() == 3) {
      line.Key = fields[0] + " (Constraint = " + fields[1] + ")";
      line.Value = AlignAt(fields[2], Pos("MHZ", UpperCase(fields[2])), 8);
    } else {
      continue;
    }
    Result.push_back(line);
  }
}

}  // namespace

TSummaryLines AlteraFitterSummary(std::string_view Text) {
  TSummaryLines result;
  bool section = false;
  for (const auto& line : ReportLines(Text)) {
    // The opening line goes on through the filter below, because "; Logic cells" can itself be a
    // resource row.
    if (HasText(line, "; Logic cells") || HasText(line, "; Fitter Resource Usage Summary")) section = true;
    if (!section) continue;
    if (line.empty()) break;
    std::string row = NormaliseAlteraResource(line);
    if (!IsAlteraResource(row)) continue;
    TSummaryLine out{cResourceSummarySection, row, ""};
    size_t at = row.find('=');
    if (at != std::string::npos) {
      out.Key = row.substr(0, at);
      out.Value = AlignAlteraResource(row.substr(at + 1));
    }
    result.push_back(out);
  }
  return result;
}

TSummaryLines AlteraTimingSummary(std::string_view Text) {
  TRowList rows;
  bool started = false, clockSeen = false;
  for (const auto& line : ReportLines(Text)) {
    if (HasText(line, "; Timing Analyzer Summary")) started = true;
    if (!started) continue;
    if (HasText(line, "; Timing Analyzer Settings")) break;
    std::string upper = UpperCase(line);
    // This filter looks at the whole line, while the branches below look only at its first field.
    // A line that passes here but fits neither branch leaves row empty, and AddNew drops it.
    if (line.empty() || !(HasStr(upper, "CLOCK SETUP") || HasStr(upper, "WORST-CASE"))) continue;
    std::string rest = Trim(line);
    if (!rest.empty() && rest.front() == ';') rest.erase(0, 1);
    std::string type = PopField(rest);
    std::string row;
    if (HasText(type, "Worst-case")) {
      // Two fields are passed over and the next is the value: "; Worst-case tsu ; a ; b ; 4.012 ns
      // ;" gives "Worst-case tsu"|"4.012 ns".
      PopField(rest);
      PopField(rest);
      row = Quoted(type) + "|" + Quoted(PopField(rest));
    } else if (HasText(type, "Clock Setup")) {
      // The closing quote is removed first so that the next search finds the opening one: "Clock
      // Setup: 'clk'" yields clk. Without quotes the search gives 0 and the whole text is taken.
      if (int q = classlib::LastDelimiter("'", type); q > 0) type.erase(static_cast<size_t>(q - 1), 1);
      row = Quoted(Trim(Copy(type, classlib::LastDelimiter("'", type) + 1, INT32_MAX)));
      PopField(rest);
      row += "|" + Quoted(CutAtParenthesis(PopField(rest)));
      row += "|" + Quoted(CutAtParenthesis(PopField(rest)));
      clockSeen = true;
    }
    rows.AddNew(row);
  }
  TSummaryLines result;
  AlteraTimingLines(rows.Rows, clockSeen, true, result);
  return result;
}

TSummaryLines AlteraTimeQuestSummary(std::string_view Text) {
  TRowList rows;
  bool started = false, clockSeen = false;
  for (const auto& line : ReportLines(Text)) {
    if (HasText(line, "; Fmax Summary")) started = true;
    if (!started) continue;
    if (HasText(line, "; Setup Summary")) break;
    std::string upper = UpperCase(line);
    if (line.empty() || !HasStr(upper, ";") || HasStr(upper, "; FMAX")) continue;
    std::string rest = Trim(line);
    if (!rest.empty() && rest.front() == ';') rest.erase(0, 1);
    std::string f1 = PopField(rest);
    std::string f2 = PopField(rest);
    // The first field is the frequency and the second the key: "; 127.19 ; clk ;" gives
    // "clk"|"127.19 MHz". With two fields no constraint is shown.
    rows.AddNew(Quoted(f2) + "|" + Quoted(f1 + " MHz"));
    clockSeen = true;
  }
  TSummaryLines result;
  AlteraTimingLines(rows.Rows, clockSeen, false, result);
  return result;
}

// ---------------------------------------------------------------- Actel

TSummaryLines ActelImporterSummary(std::string_view Text) {
  TRowList rows;
  bool section = false;
  for (const auto& line : ReportLines(Text)) {
    if (HasText(line, "Importer Summary")) section = true;
    if (!section) continue;
    if (HasText(line, "Constraints processed")) break;
    std::string upper = UpperCase(line);
    if (HasStr(upper, "PART-PACKAGE") || HasStr(upper, "IMPORTER SUMMARY") || HasStr(upper, "===============")) continue;
    std::string s = Trim(line);
    // The longer run of blanks comes before the shorter, which would otherwise leave one blank too
    // many. "CORE: 100/768  -->  Usage: 13percent" ends as "CORE: 100/768 (13%)".
    static const char* const steps[][2] = {{"  -->  Usage: ", " ("}, {"percent", "%)"}, {"    (", " ("}, {"   (", " ("}};
    for (const auto& step : steps) s = ReplaceText(s, step[0], step[1]);
    rows.AddNew(UpFirst(Trim(s)));
  }
  TSummaryLines result;
  for (const auto& row : rows.Rows) result.push_back(ResourceLine(row));
  return result;
}

TSummaryLines ActelCompileSummary(std::string_view Text) {
  TRowList rows;
  bool section = false;
  for (const auto& line : ReportLines(Text)) {
    if (HasText(line, "Compile report:")) section = true;
    if (!section) continue;
    if (HasText(line, "Global Information:")) break;
    static const char* const used[] = {"CORE", "IO (W/ clocks)", "Differential IO", "GLOBAL (Chip+Quadrant)",
                                       "PLL",  "RAM/FIFO ",      "FlashROM "};
    if (std::none_of(std::begin(used), std::end(used), [&](const char* u) { return HasStr(line, u); })) continue;
    // "CORE Used: 100 Total: 768" becomes "CORE: 100/ 768", which gives ResourceLine its ":" and
    // "/".
    std::string s = ReplaceStr(ReplaceStr(Trim(line), " Used", ""), " Total:", "/");
    rows.AddNew(UpFirst(Trim(s)));
  }
  TSummaryLines result;
  for (const auto& row : rows.Rows) result.push_back(ResourceLine(row));
  return result;
}

TSummaryLines ActelPATimingSummary(std::string_view Text) {
  static const std::string cNoConstraints = "No timing constraints.";
  std::vector<std::string> lines = ReportLines(Text);
  TRowList rows;
  bool section = false;
  for (const auto& line : lines) {
    if (HasText(line, "Section Clock Frequency")) section = true;
    if (!section) continue;
    if (HasText(line, "End Section")) break;
    std::string upper = UpperCase(line);
    if (line.empty() || HasStr(upper, "SECTION CLOCK FREQUENCY") || HasStr(upper, "ACTUAL")) continue;
    rows.AddNew(CutAtParenthesis(line));
  }
  if (lines.empty()) rows.AddNew(cNoConstraints);
  // Case matters: the second replacement looks for "Mhz" and so does not hit the " MHz" the first
  // has just written.
  auto mhz = [](const std::string& w) { return ReplaceStr(ReplaceStr(w, "MHz", " MHz"), "Mhz", " MHz"); };
  TSummaryLines result;
  for (const auto& row : rows.Rows) {
    std::vector<std::string> words;
    for (size_t i = 0; i < row.size();) {
      size_t end = row.find(' ', i);
      if (end == std::string::npos) end = row.size();
      if (end > i) words.push_back(row.substr(i, end - i));
      i = end + 1;
    }
    // A row of another shape is still shown, whole, so that nothing the report said is dropped.
    TSummaryLine out{cTimingSummarySection, row, ""};
    // "No timing constraints." has three words too, so it must be singled out or it would be taken
    // apart as two frequencies and a clock name.
    if (row != cNoConstraints && words.size() == 3) {
      out.Key = words[2] + " (Constraint = " + mhz(words[1]) + ")";
      out.Value = mhz(words[0]);
    }
    result.push_back(out);
  }
  return result;
}

TSummaryLines ActelClockDomainSummary(std::string_view Text) {
  TSummaryLines result;
  bool section = false;
  std::string domain, frequency;
  auto after = [](const std::string& line, std::string_view head) { return Trim(std::string_view(line).substr(head.size())); };
  for (const auto& line : ReportLines(Text)) {
    std::string upper = UpperCase(line);
    // Tested before the opening word, because "END SUMMARY" contains "SUMMARY" as well.
    if (section && HasStr(upper, "END SUMMARY")) break;
    if (HasStr(upper, "SUMMARY")) section = true;
    if (!section) continue;
    // The domain and its frequency are held until the required frequency line sends them as one
    // result. Position 0 makes rfind match at the start only, which keeps "Required Frequency
    // (MHz):" from being taken for "Frequency (MHz):".
    if (line.rfind("Clock Domain:", 0) == 0) {
      domain = after(line, "Clock Domain:");
    } else if (line.rfind("Frequency (MHz):", 0) == 0) {
      frequency = after(line, "Frequency (MHz):");
    } else if (line.rfind("Required Frequency (MHz):", 0) == 0) {
      result.push_back({cTimingSummarySection, domain + " (Constraint = " + after(line, "Required Frequency (MHz):") + " MHz)",
                        frequency + " MHz"});
    }
  }
  return result;
}

}  // namespace fpga
