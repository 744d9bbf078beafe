#include "desktop/core/src/text/translate.h"

#include <vector>

namespace orvanta::text {
namespace {

const TextArg* find_arg(TextArgs args, std::string_view name) {
  for (const TextArg& arg : args) {
    if (arg.name() == name) return &arg;
  }
  return nullptr;
}

// The table's text for the key, else English's, else the key itself.
std::string_view lookup(const TextTables& tables, Language language, std::string_view key) {
  for (const Language candidate : {language, kFallbackLanguage}) {
    const TextTable& table = tables[language_index(candidate)];
    if (const auto found = table.find(key); found != table.end()) return found->second;
  }
  return key;
}

}  // namespace

std::string fill_placeholders(std::string_view text, TextArgs args) {
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  while (true) {
    const std::size_t open = text.find('{', position);
    const std::size_t close =
        open == std::string_view::npos ? std::string_view::npos : text.find('}', open + 1);
    if (close == std::string_view::npos) {
      // No "{", or no "}" after it (so none after any later "{" either): the
      // rest stands as written.
      result.append(text.substr(position));
      return result;
    }
    result.append(text.substr(position, open - position));
    if (const TextArg* arg = find_arg(args, text.substr(open + 1, close - open - 1))) {
      result.append(arg->value());
      position = close + 1;
    } else {
      result.push_back('{');
      position = open + 1;
    }
  }
}

std::string translate(const TextTables& tables, Language language, std::string_view key,
                      TextArgs args) {
  return fill_placeholders(lookup(tables, language, key), args);
}

std::string translate(Language language, std::string_view key, TextArgs args) {
  return translate(text_tables(), language, key, args);
}

std::string_view plural_suffix(Language language, std::uint64_t count) {
  const bool one = language == Language::fr ? count <= 1 : count == 1;
  return one ? "one" : "other";
}

std::string translate_count(const TextTables& tables, Language language, std::string_view key,
                            std::uint64_t count, TextArgs args) {
  std::string full_key(key);
  full_key += '.';
  full_key += plural_suffix(language, count);
  std::vector<TextArg> all_args;
  all_args.reserve(args.size() + 1);
  all_args.emplace_back("count", count);
  all_args.insert(all_args.end(), args.begin(), args.end());
  return translate(tables, language, full_key, all_args);
}

std::string translate_count(std::string_view key, std::uint64_t count, TextArgs args) {
  return translate_count(text_tables(), current_language(), key, count, args);
}

std::string current_text(std::string_view key, TextArgs args) {
  return translate(current_language(), key, args);
}

std::vector<LanguageOption> language_options() {
  std::vector<LanguageOption> options;
  options.reserve(kLanguageCount);
  for (const Language language : kAllLanguages) {
    options.push_back({language, translate(language, "language.name")});
  }
  return options;
}

}  // namespace orvanta::text
