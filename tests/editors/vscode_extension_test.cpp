// The VS Code extension's manifest agrees with the files and programs it names: the
// grammar it packages is the tree's one, the debugger type is the one its code
// registers, the launch attributes are the ones the adapter reads, and the packages it
// needs are locked.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "test_paths.h"
#include "tests/editors/json_value.h"
#include "tests/support/scratch_dir.h"

namespace {

// Each test parses the manifest afresh with Read, walks it with Member and Find, and compares what
// it finds with the other files of the tree. Source files are searched as plain text, so those
// checks depend on exact spelling, quotes and spacing. The references that Member and Find hand
// out point into the parsed value, so the local that holds it must outlive them.
const std::string kExtension = SOURCE_DIR "/editors/vscode";

// A parse error is recorded as a failure, but the value is still returned and the test goes on.
JsonValue Read(const std::string& path) {
  std::string error;
  JsonValue value = ParseJson(ReadFileBytes(path), error);
  EXPECT_EQ(error, "") << path;
  return value;
}

// Null is accepted, so the result of Find can be passed straight in; a value of another kind also
// gives "".
std::string Text(const JsonValue* value) {
  return value != nullptr && value->kind == JsonValue::STRING ? value->text : "";
}

// A missing member fails the test but yields an empty value, so nested calls can go on without a
// null check. That value is static because the returned reference must outlive the call.
const JsonValue& Member(const JsonValue& object, const std::string& key) {
  static const JsonValue none;
  const JsonValue* found = object.Find(key);
  EXPECT_NE(found, nullptr) << key;
  return found != nullptr ? *found : none;
}

// As a set, the result compares without regard to order or repeats.
std::set<std::string> Strings(const JsonValue& list) {
  std::set<std::string> out;
  for (const JsonValue& v : list.items) out.insert(v.text);
  return out;
}

// The members the adapter reads from a launch request's arguments.
std::set<std::string> LaunchArgumentsRead() {
  std::string code = ReadFileBytes(SOURCE_DIR "/zrcdbg/adapter.cpp");
  size_t start = code.find("json Adapter::Launch(");
  // Inner braces are indented, so the first brace alone at the start of a line closes the
  // function.
  size_t end = code.find("\n}\n", start);
  std::string branch = code.substr(start, end - start);
  std::set<std::string> names;
  // The second group is the member's name: IntMember(args, "x") gives x.
  std::regex member(R"((String|Int|Bool)Member\(args, \"(\w+)\")");
  // The iterator refers to both branch and the regex, so neither may be a temporary.
  for (auto it = std::sregex_iterator(branch.begin(), branch.end(), member); it != std::sregex_iterator(); ++it)
    names.insert((*it)[2]);
  return names;
}

TEST(VsCodeExtension, PackagesTheTreesGrammarForMervoFiles) {
  JsonValue manifest = Read(kExtension + "/package.json");
  const JsonValue& contributes = Member(manifest, "contributes");
  const JsonValue& language = Member(contributes, "languages").items.at(0);
  EXPECT_EQ(Text(language.Find("id")), "mervo");
  EXPECT_EQ(Strings(Member(language, "extensions")), (std::set<std::string>{".mrv", ".MRV"}));
  EXPECT_TRUE(std::filesystem::exists(kExtension + "/" + Text(language.Find("configuration"))));
  const JsonValue& grammar = Member(contributes, "grammars").items.at(0);
  EXPECT_EQ(Text(grammar.Find("language")), "mervo");
  JsonValue source = Read(SOURCE_DIR "/editors/textmate/mervo.tmLanguage.json");
  EXPECT_EQ(Text(grammar.Find("scopeName")), Text(source.Find("scopeName")));
  // The packaging step copies the grammar to the path the manifest names.
  std::string copier = ReadFileBytes(kExtension + "/copy_grammar.js");
  // The path is compared as text, not looked up on disk, because the file is made by the packaging
  // step.
  EXPECT_EQ(Text(grammar.Find("path")), "./syntaxes/mervo.tmLanguage.json");
  EXPECT_NE(copier.find("'textmate', 'mervo.tmLanguage.json'"), std::string::npos);
  EXPECT_NE(copier.find("'syntaxes', 'mervo.tmLanguage.json'"), std::string::npos);
  EXPECT_EQ(Text(Member(manifest, "scripts").Find("vscode:prepublish")), "node copy_grammar.js");
}

TEST(VsCodeExtension, TheDebuggerIsTheAdapterItsCodeStarts) {
  JsonValue manifest = Read(kExtension + "/package.json");
  const JsonValue& debugger = Member(Member(manifest, "contributes"), "debuggers").items.at(0);
  std::string type = Text(debugger.Find("type"));
  EXPECT_EQ(type, "mervo");
  std::string code = ReadFileBytes(kExtension + "/" + Text(manifest.Find("main")));
  // The closing quote is part of the search, so a longer type that merely begins with this one
  // does not match.
  EXPECT_NE(code.find("registerDebugAdapterDescriptorFactory('" + type + "'"), std::string::npos);
  EXPECT_NE(code.find("'debugAdapterPath', 'zrcdbg'"), std::string::npos);
  EXPECT_NE(code.find("'languageServerPath', 'mervo-lsp'"), std::string::npos);
  EXPECT_EQ(Strings(Member(manifest, "activationEvents")),
            (std::set<std::string>{"onLanguage:mervo", "onDebugResolve:" + type}));
  for (const JsonValue& c : Member(debugger, "initialConfigurations").items) {
    EXPECT_EQ(Text(c.Find("type")), type);
    EXPECT_EQ(Text(c.Find("request")), "launch");
  }
  for (const JsonValue& s : Member(debugger, "configurationSnippets").items)
    EXPECT_EQ(Text(Member(s, "body").Find("type")), type);
  // Every launch attribute is one the adapter reads, and the other way round.
  std::set<std::string> attributes;
  for (const auto& [name, value] :
       Member(Member(Member(debugger, "configurationAttributes"), "launch"), "properties").members)
    attributes.insert(name);
  EXPECT_EQ(attributes, LaunchArgumentsRead());
}

TEST(VsCodeExtension, ItsPackagesAreLocked) {
  JsonValue manifest = Read(kExtension + "/package.json");
  JsonValue lock = Read(kExtension + "/package-lock.json");
  const JsonValue& locked = Member(lock, "packages");
  for (const char* group : {"dependencies", "devDependencies"}) {
    for (const auto& [name, version] : Member(manifest, group).members) {
      // The lock file keys a package by its install folder, scope included, as in
      // node_modules/@vscode/vsce.
      const JsonValue* entry = locked.Find("node_modules/" + name);
      ASSERT_NE(entry, nullptr) << name;
      // The versions are compared as text, so the manifest must give an exact one: ^1.2.3 would
      // not equal a locked 1.2.3.
      EXPECT_EQ(Text(entry->Find("version")), version.text) << name;
    }
  }
  // The loop checks only packages that are listed; this requires the packaging tool to be among
  // them.
  EXPECT_NE(Member(manifest, "devDependencies").Find("@vscode/vsce"), nullptr);
}

}  // namespace
