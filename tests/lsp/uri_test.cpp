// File URIs to the paths that include files are looked for beside, and back.
#include <gtest/gtest.h>

#include "lsp/document_store.h"
#include "tests/lsp/protocol_driver.h"

namespace {

// path is empty when the URI must give no path at all.
struct UriCase {
  const char* name;
  std::string uri;
  std::optional<std::string> path;
};

class Uris : public testing::TestWithParam<UriCase> {};

TEST_P(Uris, GiveTheirPath) { EXPECT_EQ(lsp::UriToPath(GetParam().uri), GetParam().path); }

// Escapes decode to bytes, so %C3%A9 becomes the two bytes of one UTF-8 character. An empty
// authority and localhost both give the path, while another host gives none even though its path
// part is well formed.
INSTANTIATE_TEST_SUITE_P(
    DocumentStore, Uris,
    testing::Values(UriCase{"Plain", "file:///home/u/A.MRV", "/home/u/A.MRV"},
                    UriCase{"PercentEncoded", "file:///home/my%20work/%C3%A9.mrv", "/home/my work/\xC3\xA9.mrv"},
                    UriCase{"SchemeInAnyCase", "FILE:///a/B.MRV", "/a/B.MRV"},
                    UriCase{"LocalhostAuthority", "file://localhost/a/B.MRV", "/a/B.MRV"},
                    UriCase{"DotSegmentsGo", "file:///a/./b/../C.MRV", "/a/C.MRV"},
                    UriCase{"AnotherHostIsNoPath", "file://server/a/B.MRV", std::nullopt},
                    UriCase{"AnotherSchemeIsNoPath", "untitled:Untitled-1", std::nullopt},
                    UriCase{"ABrokenEscapeIsNoPath", "file:///a/%zz", std::nullopt},
                    UriCase{"AnEscapedNulIsNoPath", "file:///a/%00b", std::nullopt}),
    RowName<UriCase>);

TEST(DocumentStore, PathsBecomeUrisThatGiveThemBack) {
  EXPECT_EQ(lsp::PathToUri("/home/my work/A.MRV"), "file:///home/my%20work/A.MRV");
  // These paths hold characters with a meaning in a URI: a bare % would start an escape, and # or
  // ? would end the path part.
  for (std::string path : {"/a/b c/%d.mrv", "/x/\xC3\xA9#?.MRV", "/plain/NAME_1-2.MRV"})
    EXPECT_EQ(lsp::UriToPath(lsp::PathToUri(path)), path);
}

}  // namespace
