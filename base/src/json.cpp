#include "json.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "base/src/unicode.h"

namespace orvanta::base {

// Lets the reader mark the containers it cut.
struct JsonValueAccess {
  static JsonValue cut(JsonValue container) {
    container.cut_ = true;
    return container;
  }
};

namespace {

template <std::integral I>
std::string decimal_text(I n) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
  return std::string(buffer, end);
}

// The whole of `text` as an I; nothing when it is not one or out of range.
template <std::integral I>
std::optional<I> parse_decimal(const std::string& text) {
  I n = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, n);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return n;
}

// The reader refuses a number beyond the range of a double (1e400), which
// is valid JSON. Such a text is read once more with every number that a
// double cannot hold replaced by "0"; this map gives, by the number's place
// among all numbers of the text (0 first), the text it had.
using NumberStandIns = std::map<std::size_t, std::string>;

// Whether a double cannot hold the JSON number `token` (overflow, or an
// underflow, which is harmless to stand in for as well).
bool beyond_double(std::string_view token) {
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc::result_out_of_range;
}

// `text` with every number beyond a double replaced by "0", and what they
// were. Strings are passed over as a whole, so no text inside one is taken
// for a number; numbers are told apart the way the reader does, as runs of
// the characters a JSON number may hold.
std::pair<std::string, NumberStandIns> stand_in_for_large_numbers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  NumberStandIns originals;
  std::size_t number = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end = std::min(text.find_first_not_of("0123456789+-.eE", i), text.size());
      const std::string_view token = text.substr(i, end - i);
      if (beyond_double(token)) {
        originals.emplace(number, std::string(token));
        out += '0';
      } else {
        out.append(token);
      }
      ++number;
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return {std::move(out), std::move(originals)};
}

// Builds a JsonValue tree from the reader's events. Containers under
// construction are kept on an explicit stack, so nothing here recurses; a
// cut container's content is only counted, never stored.
class TreeBuilder {
 public:
  using json = nlohmann::json;

  // `stand_ins` holds the texts of numbers that the reader was given as a
  // stand-in (see NumberStandIns).
  TreeBuilder(std::size_t max_depth, JsonTooDeep too_deep, const NumberStandIns* stand_ins = nullptr)
      : max_depth_(max_depth), too_deep_(too_deep), stand_ins_(stand_ins) {}

  bool null() { return add(JsonValue()); }
  bool boolean(bool b) { return add(JsonValue(b)); }
  bool number_integer(json::number_integer_t n) {
    if (auto original = next_number()) return add(number_of(*original));
    return add(JsonValue(std::int64_t{n}));
  }
  bool number_unsigned(json::number_unsigned_t n) {
    if (auto original = next_number()) return add(number_of(*original));
    return add(JsonValue(std::uint64_t{n}));
  }
  bool number_float(json::number_float_t, const json::string_t& text) {
    if (auto original = next_number()) return add(number_of(*original));
    return add(number_of(text));
  }
  bool string(json::string_t& s) { return add(JsonValue(std::move(s))); }
  bool binary(json::binary_t&) { return false; }  // never produced by text input

  bool start_object(std::size_t) { return open(JsonValue::object()); }
  bool key(json::string_t& k) {
    if (skipped_levels_ == 0) key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonValue::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = reader_message(e.what());
    number_overflow_ = e.id == kNumberOverflow;
    return false;
  }

  const std::string& error() const { return error_; }
  // Whether reading stopped at a number beyond the range of a double.
  bool number_overflow() const { return number_overflow_; }
  JsonValue take() { return std::move(root_); }

 private:
  struct Open {
    JsonValue value;
    std::string key;  // the key this container goes under in its parent
  };

  // "[json.exception.parse_error.101] parse error at line 1, column 2: ...;
  // last read: '...'" without its prefix and without the quoted input.
  static std::string reader_message(std::string_view what) {
    if (auto close = what.find("] "); what.starts_with("[") && close != what.npos) {
      what.remove_prefix(close + 2);
    }
    if (auto last = what.find("; last read:"); last != what.npos) what = what.substr(0, last);
    return std::string(what);
  }

  // The reader's error number for a number beyond the range of a double.
  static constexpr int kNumberOverflow = 406;

  // A number kept as its text. Integers beyond 64 bits arrive as decimals
  // too; their text tells them apart.
  static JsonValue number_of(const std::string& text) {
    return JsonValue::number(text, text.find_first_of(".eE") == std::string::npos);
  }

  // The original text of the number read now, when it was stood in for.
  const std::string* next_number() {
    const std::size_t index = numbers_read_++;
    if (stand_ins_ == nullptr) return nullptr;
    const auto found = stand_ins_->find(index);
    return found == stand_ins_->end() ? nullptr : &found->second;
  }

  bool add(JsonValue v) {
    if (skipped_levels_ > 0) return true;
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    JsonValue& parent = stack_.back().value;
    if (parent.type() == JsonValue::Type::object) {
      parent.set(std::move(key_), std::move(v));
    } else {
      parent.push_back(std::move(v));
    }
    return true;
  }

  bool open(JsonValue container) {
    if (skipped_levels_ > 0) {
      ++skipped_levels_;
      return true;
    }
    if (stack_.size() >= max_depth_) {
      if (too_deep_ == JsonTooDeep::refuse) {
        error_ = "JSON nesting deeper than " + std::to_string(max_depth_) + " levels";
        return false;
      }
      skipped_levels_ = 1;
      cut_ = JsonValueAccess::cut(std::move(container));
      return true;
    }
    stack_.push_back({std::move(container), std::move(key_)});
    return true;
  }

  bool close() {
    if (skipped_levels_ > 0) {
      // The cut container takes its place once its own end is reached.
      if (--skipped_levels_ == 0) return add(std::move(cut_));
      return true;
    }
    Open done = std::move(stack_.back());
    stack_.pop_back();
    key_ = std::move(done.key);
    return add(std::move(done.value));
  }

  const std::size_t max_depth_;
  const JsonTooDeep too_deep_;
  const NumberStandIns* stand_ins_;
  std::size_t numbers_read_ = 0;
  bool number_overflow_ = false;
  std::vector<Open> stack_;
  std::string key_;
  // Levels open inside a cut container, which waits in `cut_` meanwhile.
  std::size_t skipped_levels_ = 0;
  JsonValue cut_;
  JsonValue root_;
  std::string error_;
};

// "parse error at line L, column C: syntax error while parsing value - ",
// worded like the reader's own messages, for the byte at `offset`.
std::string position_text(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t newline = before.rfind('\n');
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  return "parse error at line " + std::to_string(line) + ", column " +
         std::to_string(offset - line_start + 1) + ": syntax error while parsing value - ";
}

void write_value(std::string& out, const JsonValue& v);

void write_object_sorted(std::string& out, const JsonValue& v) {
  // Ascending byte order; of repeated keys the last one wins.
  std::vector<const JsonValue::Member*> order;
  order.reserve(v.members().size());
  for (const auto& m : v.members()) order.push_back(&m);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->first < b->first; });
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && order[i + 1]->first == order[i]->first) continue;
    if (!first) out += ',';
    first = false;
    append_json_string(out, order[i]->first);
    out += ':';
    write_value(out, order[i]->second);
  }
  out += '}';
}

void write_value(std::string& out, const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::Type::null:
      out += "null";
      return;
    case JsonValue::Type::boolean:
      out += v.boolean() ? "true" : "false";
      return;
    case JsonValue::Type::integer:
    case JsonValue::Type::decimal:
      out += v.text();
      return;
    case JsonValue::Type::string:
      append_json_string(out, v.text());
      return;
    case JsonValue::Type::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v.items()) {
        if (!first) out += ',';
        first = false;
        write_value(out, item);
      }
      out += ']';
      return;
    }
    case JsonValue::Type::object:
      write_object_sorted(out, v);
      return;
  }
}

}  // namespace

JsonValue JsonValue::array(std::vector<JsonValue> items) {
  JsonValue v;
  v.type_ = Type::array;
  v.items_ = std::move(items);
  return v;
}

JsonValue JsonValue::object(std::vector<Member> members) {
  JsonValue v;
  v.type_ = Type::object;
  v.members_ = std::move(members);
  return v;
}

JsonValue JsonValue::object(std::initializer_list<Member> members) {
  return object(std::vector<Member>(members));
}

JsonValue JsonValue::strings(const std::vector<std::string>& items) {
  std::vector<JsonValue> values;
  values.reserve(items.size());
  for (const auto& s : items) values.emplace_back(s);
  return array(std::move(values));
}

JsonValue JsonValue::number(std::string text, bool integer_form) {
  JsonValue v;
  v.type_ = integer_form ? Type::integer : Type::decimal;
  v.text_ = std::move(text);
  return v;
}

JsonValue JsonValue::from_signed(std::int64_t n) { return number(decimal_text(n), true); }
JsonValue JsonValue::from_unsigned(std::uint64_t n) { return number(decimal_text(n), true); }

std::optional<std::uint64_t> JsonValue::as_u64() const {
  if (type_ != Type::integer) return std::nullopt;
  return parse_decimal<std::uint64_t>(text_);
}

std::optional<std::int64_t> JsonValue::as_i64() const {
  if (type_ != Type::integer) return std::nullopt;
  return parse_decimal<std::int64_t>(text_);
}

const JsonValue* JsonValue::find(std::string_view key) const {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

JsonValue& JsonValue::push_back(JsonValue item) {
  items_.push_back(std::move(item));
  return *this;
}

JsonValue& JsonValue::set(std::string key, JsonValue value) {
  members_.emplace_back(std::move(key), std::move(value));
  return *this;
}

bool JsonValue::holds_cut() const {
  std::vector<const JsonValue*> pending{this};
  while (!pending.empty()) {
    const JsonValue* v = pending.back();
    pending.pop_back();
    if (v->cut_) return true;
    for (const auto& item : v->items_) pending.push_back(&item);
    for (const auto& member : v->members_) pending.push_back(&member.second);
  }
  return false;
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  return a.type_ == b.type_ && a.bool_ == b.bool_ && a.cut_ == b.cut_ && a.text_ == b.text_ &&
         a.items_ == b.items_ && a.members_ == b.members_;
}

Result<JsonValue> parse_json(std::string_view text) {
  return parse_json(text, kJsonMaxDepth, JsonTooDeep::refuse);
}

Result<JsonValue> parse_json(std::string_view text, std::size_t max_depth, JsonTooDeep too_deep) {
  // The reader skips a leading byte order mark and takes a NUL byte for the
  // end of the input; neither is JSON, and text after a NUL must not pass
  // unseen. The reader gets the text up to the first NUL, and a NUL after a
  // whole value is refused as text after the value.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return fail(position_text(text, 0) + "a byte order mark is not JSON");
  }
  const std::size_t nul = text.find('\0');
  const std::string_view readable = text.substr(0, nul);
  TreeBuilder builder(max_depth, too_deep);
  JsonValue value;
  if (nlohmann::json::sax_parse(readable.begin(), readable.end(), &builder)) {
    value = builder.take();
  } else {
    // A failure of the second reading is told as the first one's, whose
    // line and column are those of the text as given.
    const auto failed = [&] {
      return fail(builder.error().empty() ? "invalid JSON" : builder.error());
    };
    if (!builder.number_overflow()) return failed();
    const auto [stood_in, originals] = stand_in_for_large_numbers(readable);
    TreeBuilder again(max_depth, too_deep, &originals);
    if (!nlohmann::json::sax_parse(stood_in.begin(), stood_in.end(), &again)) return failed();
    value = again.take();
  }
  if (nul != std::string_view::npos) {
    return fail(position_text(text, nul) + "unexpected NUL byte; expected end of input");
  }
  return value;
}

std::string to_json(const JsonValue& value) {
  std::string out;
  write_value(out, value);
  return out;
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      // Bytes that are not UTF-8 would make the whole text unreadable to
      // its reader; each broken sequence becomes one U+FFFD.
      const Utf8Sequence sequence = read_utf8_sequence(s.substr(i));
      if (sequence.valid) {
        out.append(s.substr(i, sequence.length));
      } else {
        out += "\xEF\xBF\xBD";
      }
      i += sequence.length - 1;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!comma_due_.empty()) {
    if (comma_due_.back()) out_ += ',';
    comma_due_.back() = true;
  }
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  out_ += '{';
  comma_due_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_ += '}';
  comma_due_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  out_ += '[';
  comma_due_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_ += ']';
  comma_due_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::unsigned_integer(std::uint64_t n) {
  separate();
  out_ += decimal_text(n);
  return *this;
}

JsonWriter& JsonWriter::signed_integer(std::int64_t n) {
  separate();
  out_ += decimal_text(n);
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view s) {
  separate();
  append_json_string(out_, s);
  return *this;
}

JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& s) {
  return s ? string(*s) : null();
}

JsonWriter& JsonWriter::optional_unsigned(const std::optional<std::uint64_t>& n) {
  return n ? unsigned_integer(*n) : null();
}

JsonWriter& JsonWriter::value(const JsonValue& v) {
  separate();
  write_value(out_, v);
  return *this;
}

}  // namespace orvanta::base
