// The workspace's own files in the data folder, written whole through the
// atomic writer: account.json (the service client's), preferences.json,
// sent_again.json and pending_revocations.json.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvanta::state {

inline constexpr std::string_view kAccountFile = "account.json";
inline constexpr std::string_view kPreferencesFile = "preferences.json";
inline constexpr std::string_view kSentAgainFile = "sent_again.json";
inline constexpr std::string_view kPendingRevocationsFile = "pending_revocations.json";

// Removes the temporary files that writes of these files left in
// `data_folder` when the program was killed mid-write (the atomic writer's
// names only). Call only where no write of them can be under way: at
// start-up, by a copy of the program that holds the lock of its data folder
// alone (no other running copy shares the folder).
void remove_workspace_temp_files(const std::filesystem::path& data_folder);

}  // namespace orvanta::state
