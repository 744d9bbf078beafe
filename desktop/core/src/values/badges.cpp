#include "desktop/core/src/values/badges.h"

#include <algorithm>
#include <utility>

#include "base/src/unicode.h"

namespace orvanta::view {

void push_tag(std::vector<Tag>& tags, std::string text, TagTone tone) {
  if (base::trim_white_space(text).empty()) return;
  if (std::ranges::any_of(tags, [&](const Tag& tag) { return tag.text == text; })) return;
  tags.push_back(Tag{std::move(text), tone});
}

}  // namespace orvanta::view
