#include "uploader/src/engine/records.h"

#include <gtest/gtest.h>

namespace orvanta::engine {
namespace {

constexpr std::string_view kGrant =
    R"({"company":{"id":"c1","name":"Cinéma","branding":{"b":1,"a":[2]}},)"
    R"("receiver_url":"https://r.example","authorization":"auth","expires_at":-5})";

TEST(Records, GrantDecodesInAnyKeyOrderWithUnknownKeys) {
  const std::string forms[] = {
      std::string(kGrant),
      R"({"extra":{"nested":[null,{"x":1}]},"expires_at":-5,"authorization":"auth",)"
      R"("receiver_url":"https://r.example","more":null,)"
      R"("company":["c1","Cinéma",{"b":1,"a":[2]}]})",
      R"([["c1","Cinéma",{"b":1,"a":[2]}],"https://r.example","auth",-5])",
      "\n\t " + std::string(kGrant) + " \r\n",
  };
  for (const auto& text : forms) {
    SCOPED_TRACE(text);
    auto grant = decode_grant(text);
    ASSERT_TRUE(grant) << grant.error().full_text();
    EXPECT_EQ(grant->company.id, "c1");
    EXPECT_EQ(grant->company.name, "Cinéma");
    EXPECT_EQ(base::to_json(grant->company.branding), R"({"a":[2],"b":1})");
    EXPECT_EQ(grant->receiver_url, "https://r.example");
    EXPECT_EQ(grant->authorization, "auth");
    EXPECT_EQ(grant->expires_at, -5);
  }
}

// A decoder's outcome without its record.
template <auto Decode>
EngineResult<void> outcome(std::string_view text) {
  auto r = Decode(text);
  if (!r) return base::fail(r.error());
  return {};
}

TEST(Records, RefusalsCarryTheExactMessage) {
  struct Case {
    EngineResult<void> (*decode)(std::string_view);
    std::string text;
    std::string message;
  };
  constexpr auto grant = outcome<decode_grant>;
  constexpr auto session = outcome<decode_session_response>;
  constexpr auto delivery = outcome<decode_delivery>;
  constexpr auto parts = outcome<decode_parts>;
  constexpr auto signed_part = outcome<decode_signed_part>;
  const std::string company = R"({"id":"c","name":"n","branding":null})";
  const std::string file = R"({"id":"f","path":"a.mxf","size":1,"part_size":5,"state":"x"})";
  const Case cases[] = {
      {grant, R"({"company":)" + company + R"(,"receiver_url":"u","authorization":"a"})",
       "missing field `expires_at`"},
      {grant,
       R"({"company":)" + company + R"(,"receiver_url":"u","authorization":"a","expires_at":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {grant,
       R"({"company":)" + company + R"(,"receiver_url":"u","authorization":"a","expires_at":"1"})",
       "invalid type: string \"1\", expected i64"},
      {grant, R"({"company":{"id":"c","name":"n"},"receiver_url":"u"})",
       "missing field `branding`"},
      {grant, R"([{"id":"c","name":"n","branding":1},"u"])",
       "invalid length 2, expected struct Grant with 4 elements"},
      {grant, R"("grant")", "invalid type: string \"grant\", expected struct Grant"},
      {grant, R"({"company":5})", "invalid type: integer `5`, expected struct Company"},
      {session, R"({"delivery_id":"d","upload_token":"t","context":null})",
       "invalid type: null, expected struct BusinessContext"},
      {session, R"(["d"])", "invalid length 1, expected struct SessionResponse with 3 elements"},
      {delivery, R"({"state":"created","files":[]})", "missing field `distributor`"},
      {delivery, R"({"distributor":"d","state":"s","files":null})",
       "invalid type: null, expected a sequence"},
      {delivery,
       R"({"distributor":"d","state":"s","files":[],"verification":{"level":256,"status":"p"}})",
       "invalid value: integer `256`, expected u8"},
      {delivery,
       R"({"distributor":"d","state":"s","files":[],"verification":{"level":-1,"status":"p"}})",
       "invalid value: integer `-1`, expected u8"},
      {delivery, R"(["d",null,"s",null,[]])",
       "invalid length 5, expected struct Delivery with 8 elements"},
      {parts,
       R"({"file":{"id":"f","path":"a","size":18446744073709551616,"part_size":1,"state":"s"},"parts":[]})",
       "invalid value: integer `18446744073709551616`, expected u64"},
      {parts, R"({"file":)" + file + R"(,"parts":[{"number":1,"size":2}]})",
       "missing field `etag`"},
      {signed_part, R"({"url":"u","headers":[]})", "invalid type: sequence, expected a map"},
      {signed_part, R"({"url":"u","headers":{"Content-MD5":5}})",
       "invalid type: integer `5`, expected a string"},
      {signed_part, R"({"url":"a","headers":{},"url":"b"})", "duplicate field `url`"},
      {signed_part, R"({"url":"a","headers":{}} {})", ""},
      {signed_part, R"({"url":"a","headers":{}} x)", ""},
      {signed_part, std::string(R"({"url":"a","headers":{}})") + '\0' + "x", ""},
      {signed_part, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = c.decode(c.text);
    ASSERT_FALSE(r);
    if (!c.message.empty()) {
      EXPECT_EQ(r.error().text(), c.message);
    } else {
      EXPECT_FALSE(r.error().text().empty());
    }
  }
}

TEST(Records, DefaultsAndOptionalFields) {
  auto session = decode_session_response(R"(["d","t"])");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->delivery_id, "d");
  EXPECT_EQ(session->context, BusinessContext{});

  auto keyed = decode_session_response(R"({"upload_token":"t","delivery_id":"d"})");
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->context, BusinessContext{});

  auto delivery = decode_delivery(R"({"distributor":"d","state":"uploading","files":[)"
                                  R"(["f","a.mxf",18446744073709551615,5242880,"uploaded"]],)"
                                  R"("verification":null})");
  ASSERT_TRUE(delivery) << delivery.error().full_text();
  EXPECT_EQ(delivery->film, std::nullopt);
  EXPECT_EQ(delivery->error, std::nullopt);
  EXPECT_EQ(delivery->verification.has_value(), false);
  EXPECT_EQ(delivery->verified_bytes, std::nullopt);
  EXPECT_EQ(delivery->verify_total_bytes, std::nullopt);
  ASSERT_EQ(delivery->files.size(), 1u);
  EXPECT_EQ(delivery->files[0].size, UINT64_MAX);

  auto positional = decode_delivery(R"(["d","F","received",null,[],[255,"passed"]])");
  ASSERT_TRUE(positional) << positional.error().full_text();
  EXPECT_EQ(positional->film, "F");
  EXPECT_EQ(positional->verification->level, 255);
  auto level0 = decode_delivery(
      R"({"distributor":"d","state":"s","files":[],"verification":{"level":0,"status":"x"},)"
      R"("verified_bytes":10,"verify_total_bytes":100})");
  ASSERT_TRUE(level0);
  EXPECT_EQ(level0->verification->level, 0);
  EXPECT_EQ(level0->verified_bytes, 10u);

  auto parts = decode_parts(R"({"parts":[{"number":0,"size":5,"etag":"\"e\""},[2,6,"x"]],)"
                            R"("file":{"id":"f","path":"a","size":1,"part_size":5,"state":"s"}})");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->parts.size(), 2u);
  EXPECT_EQ(parts->parts[0].number, 0u);
  EXPECT_EQ(parts->parts[0].etag, "\"e\"");
  EXPECT_EQ(parts->parts[1].size, 6u);

  auto signed_part =
      decode_signed_part(R"({"url":"https://s/x","headers":{"a":"1","a":"2","Content-MD5":"m"}})");
  ASSERT_TRUE(signed_part);
  EXPECT_EQ(signed_part->headers.at("a"), "2");
  EXPECT_EQ(signed_part->headers.size(), 2u);
  EXPECT_TRUE(decode_signed_part(R"({"url":"u","headers":{}})")->headers.empty());
}

TEST(Records, BusinessContextAbsentOrNullIsEmptyAndWrittenWithAllKeys) {
  for (const char* text :
       {"{}", R"({"distributor":null,"distributor_reference":null,"film":null,)"
              R"("film_reference":null,"recipient_name":null,"recipient_logo_url":null,)"
              R"("distributor_logo_url":null,"poster_url":null,"instructions":null})"}) {
    SCOPED_TRACE(text);
    BusinessContext context;
    ASSERT_TRUE(read_value(*base::parse_json(text), context));
    EXPECT_EQ(context, BusinessContext{});
  }
  base::JsonWriter w;
  write_business_context(w, BusinessContext{});
  EXPECT_EQ(w.text(), R"({"distributor":null,"distributor_reference":null,"film":null,)"
                      R"("film_reference":null,"recipient_name":null,"recipient_logo_url":null,)"
                      R"("distributor_logo_url":null,"poster_url":null,"instructions":null})");

  BusinessContext filled;
  filled.film = "Film \"1\"";
  filled.instructions = "Line\nbreak";
  base::JsonWriter w2;
  write_business_context(w2, filled);
  BusinessContext back;
  ASSERT_TRUE(read_value(*base::parse_json(w2.text()), back));
  EXPECT_EQ(back, filled);
}

TEST(Records, CompanyAndManifestAreWrittenInFieldOrder) {
  base::JsonWriter w;
  write_company(w, Company{"c1", "Nom", base::JsonValue()});
  EXPECT_EQ(w.text(), R"({"id":"c1","name":"Nom","branding":null})");

  Company company;
  ASSERT_TRUE(read_value(
      *base::parse_json(R"({"branding":{"z":1,"a":{"y":2,"b":3}},"name":"N","id":"i"})"), company));
  base::JsonWriter w2;
  write_company(w2, company);
  EXPECT_EQ(w2.text(), R"({"id":"i","name":"N","branding":{"a":{"b":3,"y":2},"z":1}})");

  base::JsonWriter w3;
  write_manifest_entries(w3, {{"b/CPL.xml", 10}, {"a.mxf", UINT64_MAX}});
  EXPECT_EQ(w3.text(),
            R"([{"path":"b/CPL.xml","size":10},{"path":"a.mxf","size":18446744073709551615}])");
  base::JsonWriter w4;
  write_manifest_entries(w4, {});
  EXPECT_EQ(w4.text(), "[]");
}

}  // namespace
}  // namespace orvanta::engine
