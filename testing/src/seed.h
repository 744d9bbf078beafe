// Fills a reference service from a seed document: accounts, organisations
// with their members, invitations to join, upload deliveries waiting for a
// DCP, shares of a DCP to download, and DCPs kept by the service. The demo
// and the end-to-end test read testing/seed/demo.json.
//
// The document (every member not marked optional is required):
//
//   {"accounts": [{"email", "name"?, "locale"?}],
//    "organizations": [{"key", "name", "admin": email,
//                       "members"?: [{"email", "role"}]}],
//    "member_invitations": [{"organization": key, "email", "role", "invited_by": email}],
//    "deliveries": [{"id", "organization": key, "partner", "film"?, "part_size"?}],
//    "shares": [{"id", "organization": key, "partner", "film"?, "title"?,
//                "dcp": {"title", "picture_bytes"?}, "dcp_state"?}],
//    "kept_dcps": [{"delivery_id", "organization": key, "partner", "title",
//                   "total_bytes"}]}
//
// An organisation `key` names a shared organisation of "organizations", or
// "personal:<email>" the account's own. A delivery is listed by the central
// service under its id and waits at the receiver for a DCP. A share is
// listed as a delivery to download under its id and serves a small DCP that
// the seeding writes (with the fixture builder) into
// `files_folder`/<id>/<film>, the folder being named as a sender names it:
// after the film (after the DCP's title without one); a download makes a
// folder of that name. Its files are stored, so the share is listed ready,
// unless "dcp_state" names another state (such as "importing"): the share
// is then in that state with none of its files stored yet, and listed as
// being prepared. A kept DCP is listed with the received delivery it came
// from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"
#include "testing/src/reference_service.h"

namespace orvanta::testing {

struct SeededShare {
  std::string id;
  std::filesystem::path dcp_folder;  // the files the share serves
};

struct SeedReport {
  std::vector<DeliveryHandle> deliveries;
  std::vector<SeededShare> shares;
  std::vector<std::string> kept_dcps;  // the service's DCP ids
  std::vector<std::string> member_invitations;
};

// Applies the seed document `text`. Fails on a document that does not read
// as described above (naming the member at fault), an unknown organisation
// key, or a DCP folder that cannot be written; what was applied before the
// failure stays applied.
base::Result<SeedReport> apply_seed(ReferenceService& service, std::string_view text,
                                    const std::filesystem::path& files_folder);

// Writes a small, valid DCP into `folder`: one composition titled `title`
// whose picture file holds `picture_bytes` bytes, a sound file and a
// subtitle file.
void write_demo_dcp(const std::filesystem::path& folder, const std::string& title,
                    std::uint64_t picture_bytes);

}  // namespace orvanta::testing
