#include "desktop/core/src/view/summaries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::testing::ScopedLanguage;
using Names = std::optional<std::vector<std::string>>;

constexpr Language en = Language::en;

TEST(AccountSummary, NameAndInitials) {
  struct Case {
    std::optional<std::string> name;
    std::string email;
    std::optional<std::string> shown;
    std::string initials;
  };
  const Case cases[] = {
      {"  jean   paul  de la  ", "x@y.z", "jean paul de la", "JP"},
      {"   ", "marie@x.fr", std::nullopt, "M"},
      {std::nullopt, "_.9lives@x.fr", std::nullopt, "9"},  // underscore and dot skipped
      {std::nullopt, "élodie@x.fr", std::nullopt, "É"},
      {std::nullopt, "__@--", std::nullopt, ""},
      {"ßeta Omega", "x@y.z", "ßeta Omega", "SSO"},  // one character, two letters
      {"Ana", "x@y.z", "Ana", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.value_or("(none)") + " " + c.email);
    const AccountSummary summary = account_summary(en, c.name, c.email, std::nullopt);
    EXPECT_EQ(summary.name, c.shown);
    EXPECT_EQ(summary.initials, c.initials);
    EXPECT_EQ(summary.email, c.email);
    EXPECT_EQ(summary.title, "Account");
  }
}

TEST(AccountSummary, OrganisationsSortedBytewise) {
  const AccountSummary none = account_summary(en, std::nullopt, "a@b.c", std::nullopt);
  EXPECT_EQ(none.organization, std::nullopt);
  EXPECT_EQ(none.create_organization, std::nullopt);

  const AccountSummary empty = account_summary(en, std::nullopt, "a@b.c", Names(std::vector<std::string>{}));
  EXPECT_EQ(empty.organization, std::nullopt);
  EXPECT_EQ(empty.create_organization, text::translate(en, "account.create_organization"));

  const AccountSummary three =
      account_summary(en, std::nullopt, "a@b.c", Names({"Zeta", "alpha", "Beta"}));
  EXPECT_EQ(three.organization, "Beta");
  EXPECT_EQ(three.more_organizations, "+2");
  EXPECT_EQ(three.organizations_title, "Beta, Zeta, alpha");
  EXPECT_EQ(three.create_organization, std::nullopt);

  const AccountSummary one = account_summary(en, std::nullopt, "a@b.c", Names({"Solo"}));
  EXPECT_EQ(one.more_organizations, std::nullopt);
  EXPECT_EQ(one.organizations_title, "Solo");
}

TEST(UploadSummary, SixLinesOnceAnyRowHasAStatus) {
  ScopedLanguage english(en);
  using state::UploadStatus;
  const std::vector<text::UploadRowStatus> none = {{std::nullopt, std::nullopt}};
  EXPECT_TRUE(upload_summary(en, none).empty());
  const std::vector<text::UploadRowStatus> rows = {{std::nullopt, UploadStatus::paused},
                                                   {"a", UploadStatus::received},
                                                   {std::nullopt, UploadStatus::waiting_network},
                                                   {std::nullopt, UploadStatus::verifying},
                                                   {std::nullopt, std::nullopt}};
  EXPECT_EQ(upload_summary(en, rows),
            (std::vector<std::string>{"In progress: 2", "Paused: 1", "To start: 0", "Interrupted: 0",
                                      "Received: 1", "Refused: 0"}));
}

}  // namespace
}  // namespace orvanta::view
