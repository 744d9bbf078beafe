#include "desktop/core/src/view/summaries.h"

#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/text/translate.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::translate;

// The words of a name, split at white space; none when it is not UTF-8.
std::optional<std::vector<std::u32string>> words_of(std::string_view name) {
  auto decoded = base::decode_utf8(name);
  if (!decoded) return std::nullopt;
  std::vector<std::u32string> words;
  std::u32string word;
  for (char32_t c : *decoded) {
    if (base::is_white_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string upper_of(char32_t c) { return base::to_upper_full(base::encode_utf8(std::u32string(1, c))); }

bool ascii_alnum(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string email_initial(std::string_view email) {
  auto decoded = base::decode_utf8(email);
  if (!decoded) return {};
  for (char32_t c : *decoded) {
    if (ascii_alnum(c) || base::is_alphanumeric(c)) return upper_of(c);
  }
  return {};
}

// One line per status group, in the groups' order.
constexpr std::string_view kSummaryKeys[text::kUploadStatusGroups] = {"summary.running",     "summary.paused",
                                              "summary.not_started", "summary.interrupted",
                                              "summary.received",    "summary.refused"};

}  // namespace

bool bytewise_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

AccountSummary account_summary(Language language, const std::optional<std::string>& name,
                               const std::string& email,
                               const std::optional<std::vector<std::string>>& organizations) {
  AccountSummary out;
  std::string initials;
  if (name) {
    if (auto words = words_of(*name)) {
      std::u32string joined;
      for (const std::u32string& word : *words) {
        if (!joined.empty()) joined.push_back(U' ');
        joined += word;
      }
      if (!joined.empty()) {
        out.name = base::encode_utf8(joined);
        for (std::size_t i = 0; i < words->size() && i < 2; ++i) initials += upper_of((*words)[i][0]);
      }
    } else if (!base::trim_white_space(*name).empty()) {
      out.name = *name;  // not UTF-8: shown as it is, without initials
    }
  }
  if (!out.name) initials = email_initial(email);
  out.initials = std::move(initials);
  out.email = email;
  if (organizations) {
    if (organizations->empty()) {
      out.create_organization = translate(language, "account.create_organization");
    } else {
      std::vector<std::string> names = *organizations;
      std::stable_sort(names.begin(), names.end(), bytewise_less);
      out.organization = names.front();
      if (names.size() > 1) {
        std::string more = "+";
        more += std::to_string(names.size() - 1);
        out.more_organizations = std::move(more);
      }
      std::string title;
      for (const std::string& each : names) {
        if (!title.empty()) title += ", ";
        title += each;
      }
      out.organizations_title = std::move(title);
    }
  }
  out.title = translate(language, "account.title");
  return out;
}

ListTexts list_texts(Language language) {
  ListTexts t;
  t.title = translate(language, "list.title");
  t.account = translate(language, "account.title");
  t.all_organizations = translate(language, "list.all_organizations");
  t.back = translate(language, "list.back");
  t.empty = translate(language, "list.empty");
  t.cancel = translate(language, "list.cancel");
  t.new_upload = translate(language, "list.new_upload");
  t.confirm_abandon_title = translate(language, "list.confirm_abandon_title");
  t.confirm_abandon_message = translate(language, "list.confirm_abandon_message");
  t.confirm_abandon = translate(language, "list.confirm_abandon");
  return t;
}

std::vector<std::string> upload_summary(Language language,
                                        std::span<const text::UploadRowStatus> rows) {
  std::uint64_t counts[text::kUploadStatusGroups] = {};
  bool counted = false;
  for (const text::UploadRowStatus& row : rows) {
    if (!row.status) continue;
    ++counts[text::upload_status_group(*row.status)];
    counted = true;
  }
  std::vector<std::string> lines;
  if (!counted) return lines;
  for (std::size_t group = 0; group < text::kUploadStatusGroups; ++group) {
    lines.push_back(translate(language, kSummaryKeys[group], {{"count", counts[group]}}));
  }
  return lines;
}

}  // namespace orvanta::view
