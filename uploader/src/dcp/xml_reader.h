// The one reader of DCP XML files (ASSETMAP, VOLINDEX, packing lists,
// composition playlists) and the element helpers that every reader of the
// checker uses.
//
// Elements are recognised by their local name alone, byte for byte and
// case-sensitively: <AssetMap>, <am:AssetMap xmlns:am="..."> and an AssetMap
// in any other namespace are the same element. Only direct element children
// count as children; text, comments and processing instructions between them
// are skipped.
//
// The tree is built, walked and freed without recursion: a document within
// the 8 MiB bound may nest a million elements deep, and downloaded packages
// are outside input. Nothing here keeps state between calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"

namespace orvanta::dcp {

class XmlDocument;

// A handle to one element of an XmlDocument; valid while the document lives.
class XmlElement {
 public:
  std::string_view local_name() const;
  std::string_view namespace_uri() const;  // empty when the element has none

  // The value of the first attribute whose local name is `local_name`.
  std::optional<std::string_view> attribute(std::string_view local_name) const;

  // Direct element children in document order (all, or those named `local_name`).
  std::vector<XmlElement> children() const;
  std::vector<XmlElement> children(std::string_view local_name) const;

  // Every element below this one, at any depth, named `local_name`, in
  // document order.
  std::vector<XmlElement> descendants(std::string_view local_name) const;

  // The character content that directly begins the element, up to its first
  // child element, comment or processing instruction, references resolved,
  // untrimmed. Empty when the element is empty or begins with such a child.
  std::string_view leading_text() const;
  // `leading_text()` trimmed of White_Space characters at both ends.
  std::string_view text() const;

 private:
  friend class XmlDocument;
  XmlElement(const XmlDocument* document, std::uint32_t index)
      : document_(document), index_(index) {}

  const XmlDocument* document_;
  std::uint32_t index_;
};

// A parsed, namespace-aware XML 1.0 document. Movable, not copyable.
class XmlDocument {
 public:
  // Parses `text` (UTF-8, whatever its XML declaration says) after skipping
  // every leading U+FEFF. A document type declaration stops the parse.
  // Fails with "Invalid DCP XML", the parser's message as the cause.
  static base::Result<XmlDocument> parse(std::string_view text);

  XmlDocument(XmlDocument&&) noexcept = default;
  XmlDocument& operator=(XmlDocument&&) noexcept = default;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  XmlElement root() const;

 private:
  friend class XmlElement;
  friend struct XmlBuilder;
  XmlDocument() = default;

  static constexpr std::uint32_t kNone = UINT32_MAX;
  enum class NodeKind : std::uint8_t { document, element, text, other };

  // Nodes are stored flat in document order; a node's descendants are the
  // nodes from index + 1 up to (not including) `end`.
  struct Node {
    NodeKind kind;
    std::uint32_t namespace_index = 0;  // into namespaces_; 0 is "no namespace"
    std::uint32_t parent = kNone;
    std::uint32_t first_child = kNone;
    std::uint32_t last_child = kNone;
    std::uint32_t next_sibling = kNone;
    std::uint32_t end = 0;
    std::uint32_t first_attribute = 0;
    std::uint32_t attribute_count = 0;
    std::string value;  // local name of an element, content of a text node
  };
  struct Attribute {
    std::string local_name;
    std::string value;
  };

  std::vector<Node> nodes_;
  std::vector<Attribute> attributes_;
  std::vector<std::string> namespaces_;
  std::uint32_t root_ = kNone;
};

// A DCP XML file as read: its whole text (with any leading U+FEFF) and the
// document parsed from it.
struct DcpXml {
  std::string text;
  XmlDocument document;
};

// Reads the DCP XML file at `location` and checks that its root element has
// the local name `expected_root` ("AssetMap", "VolumeIndex", "PackingList"
// or "CompositionPlaylist"). Stops at the first failure:
//   - the file cannot be opened or read: the OS error (Failure::os), nothing added;
//   - more than 8,388,608 bytes: "DCP XML exceeds the 8 MiB limit";
//   - not UTF-8: "DCP XML must use UTF-8" (cause: the decoding error);
//   - not well-formed or with a DOCTYPE: "Invalid DCP XML" (cause: the parser's error);
//   - another root: "Expected {expected_root} XML".
base::Result<DcpXml> read_dcp_xml(const std::filesystem::path& location,
                                  std::string_view expected_root);

// The one element child of `node` named `name`: "DCP XML: missing {name}"
// when there is none, "DCP XML: duplicate {name}" when there are several.
base::Result<XmlElement> required_child(const XmlElement& node, std::string_view name);

// `required_child`, then its text (trimmed; possibly empty).
base::Result<std::string> required_child_text(const XmlElement& node, std::string_view name);

// Nothing when no element child is named `name`, else `required_child_text`
// (so two such children still fail with "DCP XML: duplicate {name}").
base::Result<std::optional<std::string>> optional_child_text(const XmlElement& node,
                                                             std::string_view name);

// A declared size, length, count or index: ASCII decimal digits only
// (leading zeros allowed), else "DCP XML: invalid declared size or chunk
// number"; above the unsigned 64-bit range "DCP XML: declared number is too
// large".
base::Result<std::uint64_t> parse_declared_number(std::string_view text);

}  // namespace orvanta::dcp
