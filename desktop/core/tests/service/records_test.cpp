#include "desktop/core/src/service/records.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::service {
namespace {

using base::JsonValue;

JsonValue parse(std::string_view text) {
  auto value = base::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : JsonValue();
}

template <class T>
base::Result<T> read(std::string_view text) {
  return read_answer<T>(parse(text));
}

// "" when `text` reads as T, else the reader's message.
template <class T>
std::string outcome(std::string_view text) {
  auto r = read<T>(text);
  return r ? std::string() : r.error().text();
}

// The smallest delivery the service may send.
constexpr const char* kMinimalDelivery =
    R"({"id":"d1","partner":{},"state":"pending","organization":{"id":"o1","name":"Lab"}})";

std::string delivery_with(std::string_view extra) {
  std::string text = kMinimalDelivery;
  text.pop_back();
  return text + "," + std::string(extra) + "}";
}

TEST(ServiceRecords, MinimalDeliveryTakesEveryDefault) {
  auto d = read<Delivery>(kMinimalDelivery);
  ASSERT_TRUE(d) << d.error().text();
  Delivery expected;
  expected.id = "d1";
  expected.state = "pending";
  expected.organization = {"o1", "Lab"};
  EXPECT_EQ(*d, expected);
  EXPECT_TRUE(d->expires_at.is_null());
  EXPECT_EQ(d->dcp_kind, DcpKind::any);
  EXPECT_EQ(d->direction, Direction::upload);
}

TEST(ServiceRecords, ArrayAndObjectFormsReadAlike) {
  auto object = read<OrganizationRef>(R"({"id":"o","name":"N","extra":[1,{"id":5}]})");
  auto array = read<OrganizationRef>(R"(["o","N"])");
  ASSERT_TRUE(object && array);
  EXPECT_EQ(*object, *array);
  EXPECT_EQ(*object, (OrganizationRef{"o", "N"}));

  auto partner = read<Partner>("[]");
  ASSERT_TRUE(partner);
  EXPECT_EQ(*partner, Partner{});
}

TEST(ServiceRecords, RepeatedKeyCountsWithItsLastValue) {
  // The first value would be refused; only the last is read.
  auto d = read<Delivery>(delivery_with(R"("total_bytes":"x","total_bytes":7,"state":"received")"));
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->total_bytes, 7u);
  EXPECT_EQ(d->state, "received");
  EXPECT_FALSE(read<Delivery>(delivery_with(R"("total_bytes":7,"total_bytes":"x")")));
}

// Fields of a delivery, one change per row, and what they read as (or that
// the whole answer fails).
TEST(ServiceRecords, DeliveryFieldKinds) {
  struct Case {
    const char* extra;
    bool fits;
    void (*check)(const Delivery&);
  };
  const Case cases[] = {
      {R"("total_bytes":null)", true, [](const Delivery& d) { EXPECT_EQ(d.total_bytes, 0u); }},
      {R"("total_bytes":-1)", false, nullptr},
      {R"("total_bytes":5.0)", false, nullptr},
      {R"("total_bytes":"5")", false, nullptr},
      {R"("max_bytes":null)", true,
       [](const Delivery& d) { EXPECT_EQ(d.max_bytes, std::nullopt); }},
      {R"("max_bytes":18446744073709551615)", true,
       [](const Delivery& d) { EXPECT_EQ(d.max_bytes, 18446744073709551615u); }},
      {R"("max_bytes":18446744073709551616)", false, nullptr},
      {R"("film":null)", true, [](const Delivery& d) { EXPECT_EQ(d.film, std::nullopt); }},
      {R"("film":" Film ")", true, [](const Delivery& d) { EXPECT_EQ(d.film, " Film "); }},
      {R"("film":3)", false, nullptr},
      {R"("state":null)", false, nullptr},
      {R"("state":"strange")", true, [](const Delivery& d) { EXPECT_EQ(d.state, "strange"); }},
      {R"("shareable":true)", true, [](const Delivery& d) { EXPECT_TRUE(d.shareable); }},
      {R"("shareable":1)", false, nullptr},
      {R"("shareable":"true")", false, nullptr},
      {R"("shareable":null)", false, nullptr},
      {R"("cpls":null)", true, [](const Delivery& d) { EXPECT_TRUE(d.cpls.empty()); }},
      {R"("cpls":[{"title":null,"seconds":null}])", true,
       [](const Delivery& d) { EXPECT_EQ(d.cpls, std::vector<CplSize>{CplSize{}}); }},
      {R"("cpls":[{"bytes":null}])", false, nullptr},
      {R"("expires_at":{"any":[1]})", true,
       [](const Delivery& d) { EXPECT_EQ(d.expires_at.type(), JsonValue::Type::object); }},
      {R"("suggested_organization":null)", true,
       [](const Delivery& d) { EXPECT_EQ(d.suggested_organization, std::nullopt); }},
      {R"("suggested_organization":{"id":"o2"})", false, nullptr},
      {R"("partner":{"name":null})", false, nullptr},
      {R"("partner":{"logo_url":null,"name":"P"})", true,
       [](const Delivery& d) {
         EXPECT_EQ(d.partner, (Partner{"", "P", std::nullopt}));
       }},
      // Enumerations fall back; their shape does not.
      {R"("dcp_kind":"feature")", true,
       [](const Delivery& d) { EXPECT_EQ(d.dcp_kind, DcpKind::feature); }},
      {R"("dcp_kind":"Feature")", true,
       [](const Delivery& d) { EXPECT_EQ(d.dcp_kind, DcpKind::any); }},
      {R"("dcp_kind":"documentary")", true,
       [](const Delivery& d) { EXPECT_EQ(d.dcp_kind, DcpKind::any); }},
      {R"("dcp_kind":{"short":null})", true,
       [](const Delivery& d) { EXPECT_EQ(d.dcp_kind, DcpKind::short_); }},
      {R"("dcp_kind":{"short":1})", false, nullptr},
      {R"("dcp_kind":{})", false, nullptr},
      {R"("dcp_kind":{"short":null,"feature":null})", false, nullptr},
      {R"("dcp_kind":null)", false, nullptr},
      {R"("direction":"download")", true,
       [](const Delivery& d) { EXPECT_EQ(d.direction, Direction::download); }},
      {R"("direction":"Download")", true,
       [](const Delivery& d) { EXPECT_EQ(d.direction, Direction::upload); }},
      {R"("direction":7)", false, nullptr},
      // The sender: a name, or an object.
      {R"("sender":"Studio")", true,
       [](const Delivery& d) {
         EXPECT_EQ(d.sender, (Wire{"Studio", false}));
       }},
      {R"("sender":{"name":"Studio","via_orvanta":true})", true,
       [](const Delivery& d) {
         EXPECT_EQ(d.sender, (Wire{"Studio", true}));
       }},
      {R"("sender":{"via_orvanta":true})", true,
       [](const Delivery& d) {
         EXPECT_EQ(d.sender, (Wire{"", true}));
       }},
      {R"("sender":null)", true, [](const Delivery& d) { EXPECT_EQ(d.sender, std::nullopt); }},
      {R"("sender":{"name":null})", false, nullptr},
      {R"("sender":["Studio"])", false, nullptr},
      {R"("sender":3)", false, nullptr},
      {R"("sender":false)", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    auto d = read<Delivery>(delivery_with(c.extra));
    ASSERT_EQ(d.has_value(), c.fits) << (d ? "" : d.error().text());
    if (d && c.check != nullptr) c.check(*d);
  }
}

TEST(ServiceRecords, RequiredFieldsAndArrayLengths) {
  struct Case {
    std::string (*read)(std::string_view);
    const char* text;
    const char* message;  // empty: fits
  };
  const Case cases[] = {
      {outcome<Delivery>, R"({"id":"d","state":"s","organization":["o","n"]})",
       "missing field `partner`"},
      {outcome<OrganizationRef>, R"(["o"])",
       "invalid length 1, expected struct OrganizationRef with 2 elements"},
      {outcome<OrganizationRef>, R"(["o","n","x"])",
       "invalid length 3, expected struct OrganizationRef with 2 elements"},
      {outcome<Tokens>, R"(["a"])", "invalid length 2, expected struct Tokens with 4 elements"},
      {outcome<Tokens>, R"({"access_token":"a","refresh_token":"r","account":{"id":"i"}})",
       "missing field `email`"},
      {outcome<Tokens>,
       R"({"access_token":"a","refresh_token":"r","account":{"id":"i","email":"e","name":null}})",
       ""},
      {outcome<Authorization>,
       R"({"id":"a","partner":{},"state":"active","organization":["o","n"],"dcp_limit":null})",
       "invalid type: null, expected u32"},
      {outcome<Authorization>,
       R"({"id":"a","partner":{},"state":"active","organization":["o","n"],"dcp_limit":4294967295})",
       ""},
      {outcome<Authorization>,
       R"({"id":"a","partner":{},"state":"active","organization":["o","n"],"dcp_limit":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {outcome<Authorization>,
       R"({"id":"a","partner":{},"state":"active","organization":["o","n"],"dcp_limit":1e3})",
       "invalid type: floating point `1e3`, expected u32"},
      {outcome<Me>, R"({"account":{"id":"i","email":"e"}})", ""},
      {outcome<Me>, R"({"account":{"id":"i","email":"e"},"organizations":null})",
       "invalid type: null, expected a sequence"},
      {outcome<Members>, "{}", ""},
      {outcome<Members>, "null", "invalid type: null, expected struct Members"},
      {outcome<StoredDcp>, R"({"dcp_id":"k","organization":["o","n"],"total_bytes":null})", ""},
      {outcome<StoredDcp>, R"({"dcp_id":"k","organization":["o","n"],"delivery_id":null})",
       "invalid type: null, expected a string"},
      {outcome<Shared>, R"({"downloads":[{"id":"s"}],"failed":[3]})",
       "invalid type: integer `3`, expected a string"},
      {outcome<DeliveryList>, R"({"deliveries":[]})", ""},
      {outcome<DeliveryList>, "{}", "missing field `deliveries`"},
      {outcome<DeliveryList>, R"({"deliveries":null})", "invalid type: null, expected a sequence"},
      {outcome<DcpList>, "[]", "invalid length 0, expected struct List with 1 element"},
      {outcome<Attempt>, R"("x")", "invalid type: string \"x\", expected struct Attempt"},
      {outcome<Attempt>, "12", "invalid type: integer `12`, expected struct Attempt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.read(c.text), c.message);
  }
}

TEST(ServiceRecords, OneBadDeliveryFailsTheWholeList) {
  std::string text = R"({"deliveries":[)";
  for (int i = 0; i < 200; ++i) {
    text += i == 137 ? R"({"id":"d","partner":{},"state":"s"})" : kMinimalDelivery;
    text += i < 199 ? "," : "]}";
  }
  auto list = read<DeliveryList>(text);
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().text(), "missing field `organization`");
}

TEST(ServiceRecords, AccountAnswersReadEveryField) {
  auto me = read<Me>(R"({
    "account": {"id": "a1", "email": "Ann@Example.org", "name": null, "locale": "fr-CA"},
    "organizations": [{"id": "o1", "name": "Ann", "kind": "personal", "role": "admin"},
                      ["o2", "Lab", "shared", "member"]],
    "pending_member_invitations": [{"id": "i1", "organization": ["o3", "Cinema"],
                                    "invited_by": 42}]
  })");
  ASSERT_TRUE(me) << me.error().text();
  EXPECT_EQ(me->account, (Profile{"a1", "Ann@Example.org", std::nullopt, "fr-CA"}));
  ASSERT_EQ(me->organizations.size(), 2u);
  EXPECT_EQ(me->organizations[1], (Organization{"o2", "Lab", "shared", "member"}));
  ASSERT_EQ(me->pending_member_invitations.size(), 1u);
  EXPECT_EQ(me->pending_member_invitations[0].invited_by, JsonValue(42));

  auto dcps = read<DcpList>(R"({"dcps": [{"dcp_id": "k1", "organization": {"id": "o", "name": "n"},
      "downloads": [{"id": "s1", "revoked": true}, ["s2", "b@example.org", "completed", null,
      "2024-01-02T03:04:05Z", false]]}]})");
  ASSERT_TRUE(dcps) << dcps.error().text();
  const StoredDcp& kept = dcps->dcps.at(0);
  EXPECT_EQ(kept.delivery_id, "");
  ASSERT_EQ(kept.downloads.size(), 2u);
  EXPECT_EQ(kept.downloads[0].state, "");
  EXPECT_TRUE(kept.downloads[0].revoked);
  EXPECT_EQ(kept.downloads[1].recipient_email, "b@example.org");
  EXPECT_EQ(kept.downloads[1].completed_at, JsonValue("2024-01-02T03:04:05Z"));
}

}  // namespace
}  // namespace orvanta::service
