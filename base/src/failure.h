// Failure values shared by every library: a kind plus a chain of texts.
//
// A Failure holds one underlying failure and the context texts that callers
// wrapped around it on the way out. The chain is kept outermost first:
//
//   chain()[0]      the last context added (or the underlying text when no
//                   context was added) -- what `text()` returns;
//   ...             earlier contexts;
//   underlying text the underlying failure's own text;
//   causes          deeper causes the underlying failure carried (an OS or
//                   library message), nearest first.
//
// The underlying failure is either a typed kind (any copyable struct with a
// `std::string text() const` member, e.g. the engine's NetworkError) or a
// plain text failure of the system or of a library. Callers test for a kind
// with `find<K>()`, which sees through any number of context layers.
#pragma once

#include <any>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta::base {

class Failure {
 public:
  // A plain failure whose own text is `text` (no typed kind).
  static Failure message(std::string text);

  // The failure of an operating-system call: its text is `os_error_text(err)`
  // and `os_error()` returns err. Texts never carry a path.
  static Failure os(int err);

  // A typed failure; its own text is `kind.text()`.
  template <class Kind>
  static Failure of(Kind kind) {
    Failure f = message(kind.text());
    f.kind_ = std::move(kind);
    return f;
  }

  // A typed failure that `cause` (typically of the system) led to: its own
  // text is `kind.text()`, with every text of `cause` below it as causes, and
  // it keeps `cause`'s error number.
  template <class Kind>
  static Failure of(Kind kind, const Failure& cause) {
    Failure f = of(std::move(kind));
    for (const auto& text : cause.chain_) f.chain_.push_back(text);
    f.os_error_ = cause.os_error_;
    return f;
  }

  // Adds `text` outside every text so far; it becomes `text()`.
  Failure& wrap(std::string text) &;
  Failure&& wrap(std::string text) &&;

  // Adds a deeper cause below every text so far (e.g. a parser's message).
  Failure& caused_by(std::string text) &;
  Failure&& caused_by(std::string text) &&;

  // The record of kind `Kind` when the underlying failure is of that kind,
  // whatever contexts surround it; otherwise nullptr.
  template <class Kind>
  const Kind* find() const {
    return std::any_cast<Kind>(&kind_);
  }
  template <class Kind>
  bool is() const {
    return find<Kind>() != nullptr;
  }

  // The outermost text.
  const std::string& text() const { return chain_.front(); }
  // Every text of the chain, outermost first, joined with ": ".
  std::string full_text() const;
  const std::vector<std::string>& chain() const { return chain_; }

  // The errno of an OS failure, else 0.
  int os_error() const { return os_error_; }

 private:
  Failure() = default;

  std::vector<std::string> chain_;
  std::any kind_;
  int os_error_ = 0;
};

// The system's text for the error number `err` (thread-safe).
std::string os_error_text(int err);

template <class T>
using Result = std::expected<T, Failure>;

// Shorthand for `return fail("...")` in functions returning Result<T>.
inline std::unexpected<Failure> fail(std::string text) {
  return std::unexpected(Failure::message(std::move(text)));
}
inline std::unexpected<Failure> fail(Failure failure) {
  return std::unexpected(std::move(failure));
}

}  // namespace orvanta::base
