// The editor files read MERVO as the compiler's scanner does. Every reserved word of the
// scanner's own table (read from its header, so that a word added there is checked
// here) is a reserved word in the Vim syntax and in the TextMate grammar, in its short
// form and with any letters after it; no other lower-case word near them is one.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "compiler/lexer/scanner.h"
#include "tests/editors/json_value.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"

namespace {

const std::string kEditors = SOURCE_DIR "/editors";
const std::string kVimSyntax = kEditors + "/vim/syntax/mervo.vim";
const std::string kTextMate = kEditors + "/textmate/mervo.tmLanguage.json";

struct ReservedWord {
  std::string token;    // the scanner's constant without its TK_, e.g. BEGIN
  std::string letters;  // the letters that make its code, e.g. beg
};

void PrintTo(const ReservedWord& word, std::ostream* out) { *out << word.letters; }

// Every constant of the scanner's header that is made from letters by WordCode.
std::vector<ReservedWord> ScannerTable() {
  static const std::regex entry(
      R"(TK_(\w+)\s*=\s*WordCode\('([a-z])',\s*'([a-z])'(?:,\s*'([a-z])')?\))");
  std::string header = ReadFileBytes(SOURCE_DIR "/compiler/lexer/scanner.h");
  std::vector<ReservedWord> words;
  for (std::sregex_iterator it(header.begin(), header.end(), entry), end; it != end; ++it)
    words.push_back({(*it)[1], (*it)[2].str() + (*it)[3].str() + (*it)[4].str()});
  return words;
}

// The scanner's code of a lower-case word: its first two characters and its third.
uint16_t CodeOf(const std::string& word) {
  return WordCode(word[0], word[1], word.size() > 2 ? word[2] : 0);
}

std::set<uint16_t> ReservedCodes() {
  std::set<uint16_t> codes;
  for (const ReservedWord& w : ScannerTable()) codes.insert(CodeOf(w.letters));
  return codes;
}

// The patterns of one grammar that mark a reserved word, as ECMAScript expressions.
struct Grammar {
  std::string name;
  std::vector<std::pair<std::string, std::regex>> reserved;  // as written, compiled
};

// How many characters at the start of text a reserved-word pattern takes (0: none).
size_t ReservedLength(const Grammar& grammar, const std::string& text) {
  size_t longest = 0;
  for (const auto& [written, pattern] : grammar.reserved) {
    std::smatch m;
    if (std::regex_search(text, m, pattern, std::regex_constants::match_continuous))
      longest = std::max(longest, static_cast<size_t>(m.length(0)));
  }
  return longest;
}

// ---- the Vim syntax: reserved words are written "\%(beg\|end\)\l*" (three letters
// and any after them) or "\%(do\)\l\@!" (two letters, no letter after them).

Grammar VimSyntax() {
  static const std::regex words(R"re("\\%\(([a-z\\|]+)\\\)(\\l\*|\\l\\@!)")re");
  Grammar grammar{"Vim syntax"};
  std::istringstream lines(ReadFileBytes(kVimSyntax));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("syntax match", 0) != 0 && line.rfind("syntax region", 0) != 0) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), words), end; it != end; ++it) {
      std::string alternatives = std::regex_replace((*it)[1].str(), std::regex(R"(\\\|)"), "|");
      std::string after = (*it)[2] == "\\l*" ? "[a-z]*" : "(?![a-z])";
      grammar.reserved.emplace_back((*it)[0], std::regex("(?:" + alternatives + ")" + after));
    }
  }
  return grammar;
}

// ---- the TextMate grammar: every rule whose scope is a keyword, a storage word or a
// language constant; a begin rule counts by the scope of what its begin matched.

JsonValue ReadJson(const std::string& path) {
  std::string error;
  JsonValue value = ParseJson(ReadFileBytes(path), error);
  EXPECT_EQ(error, "") << path;
  return value;
}

std::string Text(const JsonValue* value) {
  return value != nullptr && value->kind == JsonValue::STRING ? value->text : "";
}

bool MarksReservedWord(const std::string& scope) {
  for (const char* prefix : {"keyword.", "storage.", "constant.language."})
    if (scope.rfind(prefix, 0) == 0) return true;
  return false;
}

void CollectReserved(const JsonValue& node, Grammar& grammar) {
  if (node.kind == JsonValue::OBJECT) {
    std::string scope = Text(node.Find("name"));
    if (const JsonValue* match = node.Find("match"); match != nullptr && MarksReservedWord(scope))
      grammar.reserved.emplace_back(match->text, std::regex(match->text));
    if (const JsonValue* begin = node.Find("begin")) {
      const JsonValue* captures = node.Find("beginCaptures");
      const JsonValue* whole = captures != nullptr ? captures->Find("0") : nullptr;
      if (whole != nullptr) scope = Text(whole->Find("name"));
      if (MarksReservedWord(scope)) grammar.reserved.emplace_back(begin->text, std::regex(begin->text));
    }
    for (const auto& [key, member] : node.members) CollectReserved(member, grammar);
  }
  for (const JsonValue& item : node.items) CollectReserved(item, grammar);
}

Grammar TextMateGrammar() {
  Grammar grammar{"TextMate grammar"};
  CollectReserved(ReadJson(kTextMate), grammar);
  return grammar;
}

// ---- every reserved word, in both grammars

class ReservedWordTest : public testing::TestWithParam<ReservedWord> {};

// A word goes on while lower-case letters follow, and only its first three count; a
// word of two letters is that word only when no letter follows it.
std::vector<std::pair<std::string, size_t>> FormsOf(const std::string& letters) {
  if (letters.size() == 3)
    return {{letters + " ", 3}, {letters + "abc;", 6}, {letters + "X", 3}, {letters + "1", 3}};
  std::set<uint16_t> reserved = ReservedCodes();
  char next = 'a';
  while (reserved.count(CodeOf(letters + next))) ++next;  // a longer word that is none
  return {{letters + " ", 2}, {letters + "(", 2}, {letters + "_", 2}, {letters + next, 0}};
}

void ExpectReadAsReserved(const Grammar& grammar, const ReservedWord& word) {
  ASSERT_FALSE(grammar.reserved.empty()) << grammar.name;
  for (const auto& [text, length] : FormsOf(word.letters))
    EXPECT_EQ(ReservedLength(grammar, text), length) << grammar.name << ": \"" << text << "\"";
}

TEST_P(ReservedWordTest, VimSyntaxReadsItAsTheScannerDoes) {
  ExpectReadAsReserved(VimSyntax(), GetParam());
}

TEST_P(ReservedWordTest, TextMateGrammarReadsItAsTheScannerDoes) {
  ExpectReadAsReserved(TextMateGrammar(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(ScannerTable, ReservedWordTest, testing::ValuesIn(ScannerTable()),
                         [](const auto& row) { return row.param.token; });

TEST(EditorGrammars, TheScannerTableIsRead) {
  std::vector<ReservedWord> table = ScannerTable();
  ASSERT_FALSE(table.empty());
  bool hasBegin = false;
  for (const ReservedWord& w : table) hasBegin = hasBegin || (w.token == "BEGIN" && w.letters == "beg");
  EXPECT_TRUE(hasBegin);
}

// Every word of two letters, and every word of three whose first two are those of a
// reserved word, that the scanner does not read as a reserved word. (Words that only
// share a code with one, through the sum of their letters, are left aside.)
std::vector<std::string> WordsNearTheReservedOnes() {
  std::set<uint16_t> reserved = ReservedCodes();
  std::set<std::string> starts;
  for (const ReservedWord& w : ScannerTable()) starts.insert(w.letters.substr(0, 2));
  std::vector<std::string> words;
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b = 'a'; b <= 'z'; ++b) {
      std::string two{a, b};
      if (!reserved.count(CodeOf(two))) words.push_back(two);
      if (!starts.count(two)) continue;
      for (char c = 'a'; c <= 'z'; ++c)
        if (!reserved.count(CodeOf(two + c))) words.push_back(two + c);
    }
  }
  return words;
}

TEST(EditorGrammars, NoOtherWordNearTheReservedOnesIsMarked) {
  std::vector<std::string> words = WordsNearTheReservedOnes();
  for (const Grammar& grammar : {VimSyntax(), TextMateGrammar()})
    for (const std::string& word : words)
      EXPECT_EQ(ReservedLength(grammar, word + "xy "), 0u) << grammar.name << ": " << word;
}

// ---- the files around the grammars

void ExpectWellFormedExpressions(const JsonValue& node) {
  for (const auto& [key, member] : node.members) {
    if ((key == "match" || key == "begin" || key == "end") && member.kind == JsonValue::STRING) {
      try {
        std::regex compiled(member.text);
      } catch (const std::regex_error& e) {
        ADD_FAILURE() << key << " \"" << member.text << "\": " << e.what();
      }
    }
    ExpectWellFormedExpressions(member);
  }
  for (const JsonValue& item : node.items) ExpectWellFormedExpressions(item);
}

TEST(TextMateGrammar, IsWellFormedForMervoSource) {
  JsonValue grammar = ReadJson(kTextMate);
  EXPECT_EQ(Text(grammar.Find("scopeName")), "source.mervo");
  std::set<std::string> types;
  if (const JsonValue* fileTypes = grammar.Find("fileTypes"))
    for (const JsonValue& type : fileTypes->items) types.insert(type.text);
  EXPECT_TRUE(types.count("mrv") && types.count("MRV"));
  ExpectWellFormedExpressions(grammar);
}

// The folder is an editor extension as it stands: its manifest names this grammar.
TEST(TextMateGrammar, TheExtensionManifestNamesIt) {
  JsonValue manifest = ReadJson(kEditors + "/textmate/package.json");
  const JsonValue* contributes = manifest.Find("contributes");
  ASSERT_NE(contributes, nullptr);
  const JsonValue* grammars = contributes->Find("grammars");
  ASSERT_TRUE(grammars != nullptr && grammars->items.size() == 1);
  EXPECT_EQ(Text(grammars->items[0].Find("scopeName")), "source.mervo");
  EXPECT_EQ(Text(grammars->items[0].Find("path")), "./mervo.tmLanguage.json");
  const JsonValue* languages = contributes->Find("languages");
  ASSERT_TRUE(languages != nullptr && languages->items.size() == 1);
  std::set<std::string> extensions;
  if (const JsonValue* list = languages->items[0].Find("extensions"))
    for (const JsonValue& e : list->items) extensions.insert(e.text);
  EXPECT_TRUE(extensions.count(".mrv") && extensions.count(".MRV"));
}

// The compiler matches names without regard to case, so the detection does too.
TEST(VimFileType, EverySpellingOfTheExtensionIsMervo) {
  std::string detect = ReadFileBytes(kEditors + "/vim/ftdetect/mervo.vim");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(detect, m, std::regex(R"(BufNewFile\s+(\S+)\s+setfiletype mervo)")));
  std::vector<std::string> patterns;
  std::istringstream list(m[1].str());
  for (std::string p; std::getline(list, p, ',');) patterns.push_back(p);
  auto detected = [&](const std::string& path) {
    for (const std::string& p : patterns)
      if (fnmatch(p.c_str(), path.c_str(), 0) == 0) return true;
    return false;
  };
  for (const char* path : {"prog.mrv", "PROG.MRV", "src/Prog.Mrv"}) EXPECT_TRUE(detected(path)) << path;
  for (const char* path : {"prog.mrvx", "prog.zrc", "mrv", "prog.ASM"}) EXPECT_FALSE(detected(path)) << path;
}

// ---- Vim itself, where it is installed: each line of a sample with the highlight
// group of every character (' ' in the mask: not checked, '.' no group).

struct SampleLine {
  std::string text;
  std::string mask;
};

const std::map<char, std::string> kGroups = {
    {'T', "mervoType"},    {'S', "mervoStatement"}, {'C', "mervoConditional"},
    {'R', "mervoRepeat"},  {'D', "mervoDeclaration"}, {'O', "mervoOperator"},
    {'B', "mervoBoolean"}, {'I', "mervoInclude"},  {'F', "mervoIncludeFile"},
    {'N', "mervoNumber"},  {'L', "mervoFloat"},    {'H', "mervoCharacter"},
    {'Q', "mervoString"},  {'P', "mervoPackedString"}, {'E', "mervoEscape"},
    {'X', "mervoUnpackable"}, {'M', "mervoComment"}, {'W', "mervoWord"},
    {'V', "mervoName"},    {'.', ""},
};

const std::vector<SampleLine> kSample = {
    {"int Count; integer Total;",
     "TTT VVVVV  TTTTTTT VVVVV "},
    {"beginning Xbegin:= begun; ending",
     "SSSSSSSSS VVVVVV   SSSSS  SSSSSS"},
    {"if X iff dox do Y ge Z lsl 2 >= 1",
     "CC V WWW WWW RR V OO V OOO N    N"},
    {"proc P; ffunc F; define A = $1;",
     "DDDD V  DDDDD V  DDDDDD V   NN "},
    {"C:= ^\"; D:= ^\\; E:= ^^;",
     "V   HH  V   HH  V   HH "},
    {"S:= \"a^\"b\\c\"; T:= 'x^'y\x7f';",
     "V   QQEEQQQQ  V   PPEEPXP "},
    {"R:= 1.5E-3 + .5 + 1_000 + $FF_ff + 1E_-_+2;",
     "V   LLLLLL   LL   NNNNN   NNNNNN   LLLLLLL "},
    {"A:= 1 \\ begin \"no string \\ + X; \\\\ B:= 2 \\ to the end",
     "V   N " "MMMMMMMMMMMMMMMMMMMM" "   V  MM V   N " "MMMMMMMMMMMM"},
    {"include defs.mrv \\ lib \\; true false",
     "IIIIIII FFFFFFFF MMMMMMMI BBBB BBBBB"},
    {"X:= \"one",
     "V   QQQQ"},
    {"two\"; end",
     "QQQQ  SSS"},
};

TEST(VimSyntax, VimHighlightsASampleAsTheScannerReadsIt) {
  if (!HaveProgram("vim")) GTEST_SKIP() << "vim is not installed";
  ScratchDir dir;
  std::string source;
  for (const SampleLine& line : kSample) source += line.text + "\n";
  dir.Write("SAMPLE.MRV", source);
  dir.Write("probe.vim",
            "set runtimepath^=" + kEditors + "/vim\n"
            "filetype on\nsyntax on\nedit " + dir.Path() + "/SAMPLE.MRV\n"
            "let out = [&filetype]\n"
            "for lnum in range(1, line('$'))\n"
            "  let names = []\n"
            "  for col in range(1, strlen(getline(lnum)))\n"
            "    call add(names, synIDattr(synID(lnum, col, 1), 'name'))\n"
            "  endfor\n"
            "  call add(out, join(names, ','))\n"
            "endfor\n"
            "call writefile(out, '" + dir.Path() + "/groups')\nqall!\n");
  ShellResult vim = RunShell("vim -N -u NONE -i NONE -es -S " + ShellQuoted(dir.Path() + "/probe.vim"));
  ASSERT_EQ(vim.status, 0) << vim.output;

  std::istringstream groups(ReadFileBytes(dir.Path() + "/groups"));
  std::string fileType;
  std::getline(groups, fileType);
  EXPECT_EQ(fileType, "mervo");
  for (const SampleLine& line : kSample) {
    std::string row;
    std::getline(groups, row);
    std::vector<std::string> names;
    std::istringstream cells(row);
    for (std::string name; std::getline(cells, name, ',');) names.push_back(name);
    names.resize(line.text.size());
    for (size_t col = 0; col < line.mask.size(); ++col) {
      if (line.mask[col] == ' ') continue;
      EXPECT_EQ(names[col], kGroups.at(line.mask[col]))
          << "\"" << line.text << "\" column " << col + 1 << " ('" << line.text[col] << "')";
    }
  }
}

}  // namespace
