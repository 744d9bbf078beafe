#include "desktop/core/src/view/view_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/src/json.h"
#include "desktop/core/src/view/view_fields.h"

namespace orvanta::view {
namespace {

// Writes the records straight into base's streaming writer, key by key in
// the order for_each_field gives.
class DocumentWriter {
 public:
  std::string take() { return out_.take(); }

  void value(const std::string& s) { out_.string(s); }
  void value(bool b) { out_.boolean(b); }
  void value(std::uint8_t n) { out_.unsigned_integer(n); }
  void value(std::uint32_t n) { out_.unsigned_integer(n); }
  void value(std::uint64_t n) { out_.unsigned_integer(n); }
  // A fraction that is always a number: 0 when it is not finite.
  void value(float f) { number(std::isfinite(f) ? f : 0.0F); }
  void value(const std::optional<float>& f) {
    if (f && std::isfinite(*f)) {
      number(*f);
    } else {
      out_.null();
    }
  }
  template <typename T>
  void value(const std::optional<T>& v) {
    if (v) {
      value(*v);
    } else {
      out_.null();
    }
  }
  template <typename T>
  void value(const std::vector<T>& items) {
    out_.begin_array();
    for (const T& item : items) value(item);
    out_.end_array();
  }
  template <typename Enum>
  requires std::is_enum_v<Enum>
  void value(const Enum& e) { out_.string(json_name(e)); }

  // A union: "kind", then the alternative's own keys in the same object.
  void value(const Card& card) { tagged(card); }
  void value(const ReceptionBadge& badge) { tagged(badge); }

  // Every other type is a record (optionals, lists and enumerations are
  // more specialised above and win).
  template <typename Record>
  void value(const Record& record) {
    out_.begin_object();
    fields(record);
    out_.end_object();
  }

 private:
  template <typename Record>
  void fields(const Record& record) {
    for_each_field(record, [this](std::string_view key, const auto& member) {
      out_.key(key);
      value(member);
    });
  }

  template <typename Union>
  void tagged(const Union& u) {
    out_.begin_object();
    out_.key("kind").string(kind_name(u));
    std::visit([this](const auto& alternative) { fields(alternative); }, u);
    out_.end_object();
  }

  // The shortest decimal form that reads back as the same float.
  void number(float f) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    out_.value(base::JsonValue::number(std::string(buffer, end), false));
  }

  base::JsonWriter out_;
};

}  // namespace

std::string write_view(const View& view) {
  DocumentWriter writer;
  writer.value(view);
  return writer.take();
}

std::string write_artwork(const Artwork& artwork) {
  DocumentWriter writer;
  writer.value(artwork);
  return writer.take();
}

}  // namespace orvanta::view
