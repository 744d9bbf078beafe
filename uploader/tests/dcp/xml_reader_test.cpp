#include "uploader/src/dcp/xml_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "testing/src/temp_dir.h"

namespace orvanta::dcp {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr std::size_t kLimit = 8 * 1024 * 1024;

// A well-formed AssetMap document of exactly `size` bytes.
std::string asset_map_of_size(std::size_t size) {
  const std::string open = "<AssetMap><!--";
  const std::string close = "--></AssetMap>";
  return open + std::string(size - open.size() - close.size(), ' ') + close;
}

XmlDocument parsed(std::string_view text) {
  auto document = XmlDocument::parse(text);
  EXPECT_TRUE(document.has_value()) << document.error().full_text();
  return std::move(*document);
}

TEST(ReadDcpXml, RefusesWhatIsNotADcpXmlFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected_root;
    std::string text;  // outermost failure text; "" for success
    bool has_cause;
  };
  const Case cases[] = {
      {"exactly 8 MiB", asset_map_of_size(kLimit), "AssetMap", "", false},
      {"one byte over", asset_map_of_size(kLimit + 1), "AssetMap",
       "DCP XML exceeds the 8 MiB limit", false},
      {"over and not UTF-8", std::string(kLimit + 1, '\xff'), "AssetMap",
       "DCP XML exceeds the 8 MiB limit", false},
      {"UTF-16", std::string("\xff\xfe<\0A\0/\0>\0", 10), "AssetMap", "DCP XML must use UTF-8",
       true},
      {"Latin-1 byte", "<AssetMap>caf\xe9</AssetMap>", "AssetMap", "DCP XML must use UTF-8", true},
      {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF<AssetMap/>", "AssetMap", "", false},
      {"prefixed root", "<cpl:CompositionPlaylist xmlns:cpl=\"urn:x\"/>", "CompositionPlaylist", "",
       false},
      {"root in another namespace", "<VolumeIndex xmlns=\"http://example.com/other\"/>",
       "VolumeIndex", "", false},
      {"other root", "<PackingList/>", "AssetMap", "Expected AssetMap XML", false},
      {"case of the root", "<assetmap/>", "AssetMap", "Expected AssetMap XML", false},
      {"document type", "<!DOCTYPE AssetMap [<!ENTITY a \"b\">]><AssetMap/>", "AssetMap",
       "Invalid DCP XML", true},
      {"document type without subset", "<!DOCTYPE AssetMap SYSTEM \"x.dtd\"><AssetMap/>",
       "AssetMap", "Invalid DCP XML", true},
      {"not well-formed", "<AssetMap><Id></AssetMap>", "AssetMap", "Invalid DCP XML", true},
      {"unbound prefix", "<am:AssetMap/>", "AssetMap", "Invalid DCP XML", true},
      {"empty file", "", "AssetMap", "Invalid DCP XML", true},
      {"byte order marks only", "\xEF\xBB\xBF", "AssetMap", "Invalid DCP XML", true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "file.xml", c.bytes);
    auto read = read_dcp_xml(dir / "file.xml", c.expected_root);
    if (c.text.empty()) {
      ASSERT_TRUE(read.has_value()) << read.error().full_text();
      EXPECT_EQ(read->text, c.bytes);
      EXPECT_EQ(read->document.root().local_name(), c.expected_root);
      continue;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text(), c.text);
    EXPECT_EQ(read.error().chain().size(), c.has_cause ? 2u : 1u) << read.error().full_text();
  }
}

TEST(ReadDcpXml, GivesTheOperatingSystemErrorWithoutThePath) {
  TempDir dir;
  auto read = read_dcp_xml(dir / "missing.xml", "AssetMap");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().os_error(), ENOENT);
  EXPECT_EQ(read.error().full_text(), std::strerror(ENOENT));

  auto folder = read_dcp_xml(dir.path(), "AssetMap");
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().full_text(), std::strerror(EISDIR));
}

TEST(ReadDcpXml, DecodesAsUtf8WhateverTheDeclarationSays) {
  TempDir dir;
  write_file(dir / "cpl.xml",
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
             "<CompositionPlaylist><ContentTitleText>Caf\xC3\xA9</ContentTitleText>"
             "</CompositionPlaylist>");
  auto read = read_dcp_xml(dir / "cpl.xml", "CompositionPlaylist");
  ASSERT_TRUE(read.has_value()) << read.error().full_text();
  auto title = required_child_text(read->document.root(), "ContentTitleText");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(*title, "Caf\xC3\xA9");
}

TEST(XmlDocument, HandlesMillionsOfNestedElements) {
  // The deepest document within the size bound: built, walked and freed
  // without running out of stack.
  const std::size_t depth = kLimit / 7;
  std::string text;
  text.reserve(kLimit);
  for (std::size_t i = 0; i < depth; ++i) text += "<a>";
  for (std::size_t i = 0; i < depth; ++i) text += "</a>";
  ASSERT_LE(text.size(), kLimit);
  XmlDocument document = parsed(text);
  EXPECT_EQ(document.root().descendants("a").size(), depth - 1);
  EXPECT_EQ(document.root().children("a").size(), 1u);
}

TEST(XmlDocument, HandlesANewNamespaceOnEveryElement) {
  // Outside input may declare hundreds of thousands of namespaces within
  // the size bound; each must be found again without a scan of the others.
  std::string text = "<AssetMap>";
  std::size_t count = 0;
  while (text.size() < kLimit - 64) {
    text += "<a xmlns=\"u" + std::to_string(count++) + "\"/>";
  }
  text += "<b xmlns=\"u0\"/></AssetMap>";
  XmlDocument document = parsed(text);
  const std::vector<XmlElement> elements = document.root().children();
  ASSERT_EQ(elements.size(), count + 1);
  EXPECT_EQ(elements[count - 1].namespace_uri(), "u" + std::to_string(count - 1));
  EXPECT_EQ(elements[count].namespace_uri(), "u0");
}

TEST(XmlElement, TextIsTheLeadingCharacterContentTrimmed) {
  struct Case {
    const char* xml;
    std::string leading;
    std::string text;
  };
  const Case cases[] = {
      {"<Id/>", "", ""},
      {"<Id></Id>", "", ""},
      {"<Id><!-- x -->abc</Id>", "", ""},
      {"<Id><?pi x?>abc</Id>", "", ""},
      {"<Id><x/>abc</Id>", "", ""},
      {"<Length> 42 </Length>", " 42 ", "42"},
      {"<T>a&amp;b<![CDATA[<c>]]>&#x41;\nd<x/>e</T>", "a&b<c>A\nd", "a&b<c>A\nd"},
      {"<T>\xE3\x80\x80 wide \xC2\xA0</T>", "\xE3\x80\x80 wide \xC2\xA0", "wide"},
      {"<T>abc<!-- x -->def</T>", "abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument document = parsed(c.xml);
    EXPECT_EQ(document.root().leading_text(), c.leading);
    EXPECT_EQ(document.root().text(), c.text);
  }
}

TEST(XmlElement, NamesAndAttributesIgnoreNamespaces) {
  XmlDocument document = parsed(
      "<pkl:PackingList xmlns:pkl=\"urn:pkl\" xmlns:ds=\"urn:ds\">"
      "<pkl:HashAlgorithm ds:Algorithm=\"first\" Algorithm=\"second\"/>"
      "<HashAlgorithm xmlns=\"urn:other\"/>"
      "</pkl:PackingList>");
  const XmlElement root = document.root();
  EXPECT_EQ(root.local_name(), "PackingList");
  EXPECT_EQ(root.namespace_uri(), "urn:pkl");
  const auto algorithms = root.children("HashAlgorithm");
  ASSERT_EQ(algorithms.size(), 2u);
  EXPECT_EQ(algorithms[0].attribute("Algorithm"), "first");
  EXPECT_EQ(algorithms[1].namespace_uri(), "urn:other");
  EXPECT_EQ(algorithms[1].attribute("Algorithm"), std::nullopt);
}

TEST(ElementHelpers, FindOnlyDirectChildrenOnce) {
  XmlDocument document = parsed(
      "<AssetMap>text<!-- c --><Wrapper><AssetList/></Wrapper>"
      "<Asset><Hash>a</Hash><Hash>b</Hash></Asset>"
      "<am:Id xmlns:am=\"urn:am\"> urn:x </am:Id><Empty/></AssetMap>");
  const XmlElement root = document.root();

  auto missing = required_child(root, "AssetList");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().full_text(), "DCP XML: missing AssetList");

  auto asset = required_child(root, "Asset");
  ASSERT_TRUE(asset.has_value());
  auto duplicate = optional_child_text(*asset, "Hash");
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error().full_text(), "DCP XML: duplicate Hash");
  auto duplicate_required = required_child_text(*asset, "Hash");
  ASSERT_FALSE(duplicate_required.has_value());
  EXPECT_EQ(duplicate_required.error().full_text(), "DCP XML: duplicate Hash");

  auto absent = optional_child_text(root, "Hash");
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(*absent, std::nullopt);

  auto id = optional_child_text(root, "Id");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, "urn:x");

  auto empty = required_child_text(root, "Empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "");
}

TEST(ParseDeclaredNumber, AcceptsPlainDecimalDigitsOnly) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> value;
    std::string failure;
  };
  const std::string invalid = "DCP XML: invalid declared size or chunk number";
  const std::string too_large = "DCP XML: declared number is too large";
  const Case cases[] = {
      {"42", 42, ""},
      {"00042", 42, ""},
      {"0", 0, ""},
      {"18446744073709551615", UINT64_MAX, ""},
      {"18446744073709551616", std::nullopt, too_large},
      {"99999999999999999999999", std::nullopt, too_large},
      {"", std::nullopt, invalid},
      {"+42", std::nullopt, invalid},
      {"-1", std::nullopt, invalid},
      {"4 2", std::nullopt, invalid},
      {"0x10", std::nullopt, invalid},
      {"1.0", std::nullopt, invalid},
      {"\xD9\xA3", std::nullopt, invalid},  // an Arabic-Indic digit is no ASCII digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed_number = parse_declared_number(c.text);
    if (c.value) {
      ASSERT_TRUE(parsed_number.has_value());
      EXPECT_EQ(*parsed_number, *c.value);
    } else {
      ASSERT_FALSE(parsed_number.has_value());
      EXPECT_EQ(parsed_number.error().text(), c.failure);
    }
  }
}

}  // namespace
}  // namespace orvanta::dcp
