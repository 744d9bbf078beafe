// The central service's directory: organisations with their members (the
// sign-in's accounts, by e-mail) and invitations, and what the organisations hold (authorisations,
// deliveries, kept DCPs and their shares). Internal to the reference service;
// guarded by the service's mutex.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/src/reference_service.h"

namespace orvanta::testing::reference {

struct DirOrganization {
  std::string id;
  std::string name;
  bool shared = false;
  std::map<std::string, std::string> roles;  // account e-mail -> "admin" / "member"
};

struct MemberInvite {
  std::string id;
  std::string organization;
  std::string email;
  std::string role;
  std::string invited_by;  // account e-mail
  std::int64_t expires_at = 0;
};

struct CentralAuthorization : AuthorizationSetup {
  std::string id;
  std::uint32_t in_progress = 0;
};

struct CentralDelivery : CentralDeliverySetup {
  std::optional<std::string> poster_url, dcp_id;
  std::optional<std::string> note, title, dcp_title;
  nlohmann::json facts;  // null until reported
  std::optional<std::uint64_t> max_bytes;
  bool archived = false;
};

struct DcpShare {
  std::string id;
  std::string dcp;
  std::string email;
  std::string state = "pending";
  std::optional<std::int64_t> expires_at;
  std::optional<std::string> instructions;
  bool revoked = false;
};

struct KeptDcp : KeptDcpSetup {
  std::string id;
  std::int64_t received_at = 0;
  std::vector<std::string> shares;  // ids, oldest first
};

struct Directory {
  std::map<std::string, DirOrganization> organizations;
  std::map<std::string, MemberInvite> invitations;  // pending, by id
  std::map<std::string, CentralAuthorization> authorizations;
  std::map<std::string, CentralDelivery> deliveries;
  std::map<std::string, KeptDcp> dcps;
  std::map<std::string, DcpShare> shares;
  std::uint64_t next = 1;

  std::string new_id(const char* prefix) {
    return prefix + std::string("-") + std::to_string(next++);
  }
  // An id of the form the service gives deliveries, authorisations and
  // shares: a lowercase UUID, the kind in its first group and the counter in
  // its last, so that ids of different kinds never meet.
  std::string new_uuid(const char* kind) {
    std::uint32_t first = 2166136261u;
    for (const char* c = kind; *c != '\0'; ++c) {
      first = (first ^ static_cast<unsigned char>(*c)) * 16777619u;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx", first,
                  static_cast<unsigned long long>(next++));
    return text;
  }
};

}  // namespace orvanta::testing::reference
