#include "desktop/core/src/state/local_readers.h"

#include "base/src/json_record.h"
#include "desktop/core/src/state/local_json.h"

namespace orvanta::state {
namespace {

using base::FieldPresence;
using base::Result;

constexpr base::RecordField<Preferences> kFields[] = {
    {"tab", FieldPresence::defaulted, base::read_member<Preferences, &Preferences::tab>},
    {"collapsed", FieldPresence::defaulted,
     base::read_member<Preferences, &Preferences::collapsed>},
};
constexpr base::RecordShape<Preferences> kPreferences{
    "struct Preferences", "struct Preferences with 2 elements", kFields};

template <class T>
Result<void> read_whole(const base::JsonValue& value, T& out) {
  return base::read_value(value, out);
}

}  // namespace

Result<Preferences> parse_preferences_json(std::string_view bytes) {
  return parse_local<Preferences>(bytes, [](const base::JsonValue& value, Preferences& prefs) {
    return base::read_record(value, kPreferences, prefs);
  });
}

Result<std::vector<std::string>> parse_string_list_json(std::string_view bytes) {
  return parse_local<std::vector<std::string>>(bytes, read_whole<std::vector<std::string>>);
}

Result<std::map<std::string, std::string>> parse_sent_again_json(std::string_view bytes) {
  using Table = std::map<std::string, std::string>;
  return parse_local<Table>(bytes, read_whole<Table>);
}

}  // namespace orvanta::state
