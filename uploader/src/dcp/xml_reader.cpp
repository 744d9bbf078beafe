#include "xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/src/check.h"
#include "base/src/unicode.h"
#include "file_reader.h"

namespace orvanta::dcp {

namespace {

constexpr std::size_t kMaxXmlBytes = 8 * 1024 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Separates the namespace URI from the local name in expat's names. It
// cannot occur in an XML 1.0 document, not even as a character reference.
constexpr char kNamespaceSeparator = '\x01';

std::string_view skip_byte_order_marks(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// Splits expat's "uri<separator>local" form; names without a namespace have
// no separator.
std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
  const std::size_t at = name.rfind(kNamespaceSeparator);
  if (at == std::string_view::npos) return {{}, name};
  return {name.substr(0, at), name.substr(at + 1)};
}

}  // namespace

// Receives expat's callbacks and appends the nodes in document order. The
// open element is tracked by its index, its ancestors through `parent`: no
// stack that grows with the depth beyond the nodes themselves.
struct XmlBuilder {
  XmlDocument document;
  std::uint32_t current = 0;  // the open element (0: the document node)
  XML_Parser parser = nullptr;
  bool doctype_seen = false;
  std::unordered_map<std::string, std::uint32_t> namespace_indexes;  // URI -> index

  XmlBuilder() {
    XmlDocument::Node root;
    root.kind = XmlDocument::NodeKind::document;
    document.nodes_.push_back(std::move(root));
    document.namespaces_.emplace_back();
  }

  std::uint32_t append(XmlDocument::NodeKind kind) {
    auto& nodes = document.nodes_;
    ORVANTA_CHECK(nodes.size() < XmlDocument::kNone);
    const auto index = static_cast<std::uint32_t>(nodes.size());
    XmlDocument::Node node;
    node.kind = kind;
    node.parent = current;
    nodes.push_back(std::move(node));
    XmlDocument::Node& parent = nodes[current];
    if (parent.last_child == XmlDocument::kNone) {
      parent.first_child = index;
    } else {
      nodes[parent.last_child].next_sibling = index;
    }
    parent.last_child = index;
    return index;
  }

  // A document may declare a new namespace on every element, so the lookup
  // must not grow with the number of namespaces seen.
  std::uint32_t namespace_index(std::string_view uri) {
    if (uri.empty()) return 0;
    auto& namespaces = document.namespaces_;
    const auto [found, added] = namespace_indexes.try_emplace(
        std::string(uri), static_cast<std::uint32_t>(namespaces.size()));
    if (added) namespaces.emplace_back(uri);
    return found->second;
  }

  void start_element(const XML_Char* name, const XML_Char** attributes) {
    const std::uint32_t index = append(XmlDocument::NodeKind::element);
    const auto [uri, local] = split_name(name);
    XmlDocument::Node& node = document.nodes_[index];
    node.value = local;
    node.namespace_index = namespace_index(uri);
    node.first_attribute = static_cast<std::uint32_t>(document.attributes_.size());
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      document.attributes_.push_back({std::string(split_name(a[0]).second), a[1]});
      ++node.attribute_count;
    }
    if (document.root_ == XmlDocument::kNone) document.root_ = index;
    current = index;
  }

  void end_element() {
    XmlDocument::Node& node = document.nodes_[current];
    node.end = static_cast<std::uint32_t>(document.nodes_.size());
    current = node.parent;
  }

  void characters(std::string_view text) {
    if (current == 0) return;  // expat gives no text outside the root, but be sure
    XmlDocument::Node& open = document.nodes_[current];
    // expat splits text at line ends and references; keep one node per run.
    if (open.last_child != XmlDocument::kNone &&
        document.nodes_[open.last_child].kind == XmlDocument::NodeKind::text) {
      document.nodes_[open.last_child].value += text;
      return;
    }
    const std::uint32_t index = append(XmlDocument::NodeKind::text);
    document.nodes_[index].value = text;
    document.nodes_[index].end = index + 1;
  }

  // Comments and processing instructions end an element's leading text.
  void other_node() {
    if (current == 0) return;
    const std::uint32_t index = append(XmlDocument::NodeKind::other);
    document.nodes_[index].end = index + 1;
  }

  static XmlBuilder& of(void* data) { return *static_cast<XmlBuilder*>(data); }
  static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    of(data).start_element(name, attributes);
  }
  static void on_end(void* data, const XML_Char*) { of(data).end_element(); }
  static void on_characters(void* data, const XML_Char* text, int length) {
    of(data).characters(std::string_view(text, static_cast<std::size_t>(length)));
  }
  static void on_comment(void* data, const XML_Char*) { of(data).other_node(); }
  static void on_processing_instruction(void* data, const XML_Char*, const XML_Char*) {
    of(data).other_node();
  }
  static void on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    XmlBuilder& builder = of(data);
    builder.doctype_seen = true;
    XML_StopParser(builder.parser, XML_FALSE);
  }
};

namespace {

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

base::Failure invalid_xml(std::string cause) {
  return base::Failure::message("Invalid DCP XML").caused_by(std::move(cause));
}

std::string parser_error(XML_Parser parser) {
  return std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
         std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
         std::to_string(XML_GetCurrentColumnNumber(parser));
}

}  // namespace

base::Result<XmlDocument> XmlDocument::parse(std::string_view text) {
  text = skip_byte_order_marks(text);
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return base::fail(invalid_xml("document too large"));
  }
  // The encoding given here overrides whatever the XML declaration says.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(
      XML_ParserCreateNS("UTF-8", kNamespaceSeparator));
  if (!parser) return base::fail(invalid_xml("out of memory"));
  XmlBuilder builder;
  builder.parser = parser.get();
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), &XmlBuilder::on_start, &XmlBuilder::on_end);
  XML_SetCharacterDataHandler(parser.get(), &XmlBuilder::on_characters);
  XML_SetCommentHandler(parser.get(), &XmlBuilder::on_comment);
  XML_SetProcessingInstructionHandler(parser.get(), &XmlBuilder::on_processing_instruction);
  XML_SetStartDoctypeDeclHandler(parser.get(), &XmlBuilder::on_doctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  const XML_Status status =
      XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
  if (builder.doctype_seen) {
    return base::fail(invalid_xml("document type declarations are not allowed"));
  }
  if (status != XML_STATUS_OK) return base::fail(invalid_xml(parser_error(parser.get())));
  ORVANTA_CHECK(builder.document.root_ != kNone);
  return std::move(builder.document);
}

XmlElement XmlDocument::root() const { return XmlElement(this, root_); }

std::string_view XmlElement::local_name() const { return document_->nodes_[index_].value; }

std::string_view XmlElement::namespace_uri() const {
  return document_->namespaces_[document_->nodes_[index_].namespace_index];
}

std::optional<std::string_view> XmlElement::attribute(std::string_view local_name) const {
  const XmlDocument::Node& node = document_->nodes_[index_];
  for (std::uint32_t i = 0; i < node.attribute_count; ++i) {
    const auto& attribute = document_->attributes_[node.first_attribute + i];
    if (attribute.local_name == local_name) return attribute.value;
  }
  return std::nullopt;
}

std::vector<XmlElement> XmlElement::children() const {
  std::vector<XmlElement> out;
  const auto& nodes = document_->nodes_;
  for (std::uint32_t i = nodes[index_].first_child; i != XmlDocument::kNone;
       i = nodes[i].next_sibling) {
    if (nodes[i].kind == XmlDocument::NodeKind::element) out.push_back(XmlElement(document_, i));
  }
  return out;
}

std::vector<XmlElement> XmlElement::children(std::string_view local_name) const {
  std::vector<XmlElement> out;
  const auto& nodes = document_->nodes_;
  for (std::uint32_t i = nodes[index_].first_child; i != XmlDocument::kNone;
       i = nodes[i].next_sibling) {
    if (nodes[i].kind == XmlDocument::NodeKind::element && nodes[i].value == local_name) {
      out.push_back(XmlElement(document_, i));
    }
  }
  return out;
}

std::vector<XmlElement> XmlElement::descendants(std::string_view local_name) const {
  std::vector<XmlElement> out;
  const auto& nodes = document_->nodes_;
  for (std::uint32_t i = index_ + 1; i < nodes[index_].end; ++i) {
    if (nodes[i].kind == XmlDocument::NodeKind::element && nodes[i].value == local_name) {
      out.push_back(XmlElement(document_, i));
    }
  }
  return out;
}

std::string_view XmlElement::leading_text() const {
  const auto& nodes = document_->nodes_;
  const std::uint32_t first = nodes[index_].first_child;
  if (first == XmlDocument::kNone || nodes[first].kind != XmlDocument::NodeKind::text) return {};
  return nodes[first].value;
}

std::string_view XmlElement::text() const { return base::trim_white_space(leading_text()); }

namespace {

// Reads at most one byte more than the limit, so that an oversized file is
// recognised without asking for its size first.
base::Result<std::string> read_bounded(const std::filesystem::path& location) {
  auto reader = FileReader::open(location);
  if (!reader) return base::fail(std::move(reader.error()));
  std::string bytes;
  std::size_t filled = 0;
  while (filled <= kMaxXmlBytes) {
    if (filled == bytes.size()) {
      bytes.resize(std::min(std::max<std::size_t>(64 * 1024, 2 * bytes.size()), kMaxXmlBytes + 1));
    }
    auto n = reader->read(std::as_writable_bytes(std::span(bytes).subspan(filled)));
    if (!n) return base::fail(std::move(n.error()));
    if (*n == 0) break;
    filled += *n;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

base::Result<DcpXml> read_dcp_xml(const std::filesystem::path& location,
                                  std::string_view expected_root) {
  auto bytes = read_bounded(location);
  if (!bytes) return base::fail(std::move(bytes.error()));
  if (bytes->size() > kMaxXmlBytes) return base::fail("DCP XML exceeds the 8 MiB limit");
  if (!base::is_valid_utf8(*bytes)) {
    return base::fail(
        base::Failure::message("DCP XML must use UTF-8").caused_by("invalid UTF-8 byte sequence"));
  }
  auto document = XmlDocument::parse(*bytes);
  if (!document) return base::fail(std::move(document.error()));
  if (document->root().local_name() != expected_root) {
    return base::fail("Expected " + std::string(expected_root) + " XML");
  }
  return DcpXml{std::move(*bytes), std::move(*document)};
}

base::Result<XmlElement> required_child(const XmlElement& node, std::string_view name) {
  const std::vector<XmlElement> found = node.children(name);
  if (found.empty()) return base::fail("DCP XML: missing " + std::string(name));
  if (found.size() > 1) return base::fail("DCP XML: duplicate " + std::string(name));
  return found.front();
}

base::Result<std::string> required_child_text(const XmlElement& node, std::string_view name) {
  auto child = required_child(node, name);
  if (!child) return base::fail(std::move(child.error()));
  return std::string(child->text());
}

base::Result<std::optional<std::string>> optional_child_text(const XmlElement& node,
                                                             std::string_view name) {
  if (node.children(name).empty()) return std::nullopt;
  auto text = required_child_text(node, name);
  if (!text) return base::fail(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

base::Result<std::uint64_t> parse_declared_number(std::string_view text) {
  const bool digits_only =
      !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits_only) return base::fail("DCP XML: invalid declared size or chunk number");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    return base::fail(base::Failure::message("DCP XML: declared number is too large")
                          .caused_by("number too large to fit in an unsigned 64-bit integer"));
  }
  ORVANTA_CHECK(error == std::errc() && end == text.data() + text.size());
  return value;
}

}  // namespace orvanta::dcp
