#include "desktop/core/src/text/service_error_text.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

using engine::NetworkIssue;
using service::ServiceError;
using Kind = ServiceError::Kind;
using testing::ScopedLanguage;

TEST(ServiceErrorText, EveryKindInEnglish) {
  ScopedLanguage english(Language::en);
  struct Case {
    ServiceError error;
    const char* expected;
  };
  const Case cases[] = {
      {ServiceError::of(Kind::InvalidEmail),
       "Invalid e-mail address. Please check it: no accents or spaces, for example "
       "jane.doe@example.com"},
      {ServiceError::invalid_code(ServiceError::kNotSixDigits),
       "Enter the 6 digits of the code you received by e-mail."},
      {ServiceError::invalid_code(0), "Incorrect code. Request a new code."},
      {ServiceError::invalid_code(1), "Incorrect code. You have 1 attempt left."},
      {ServiceError::invalid_code(2), "Incorrect code. You have 2 attempts left."},
      {ServiceError::invalid_code(4294967294u),
       "Incorrect code. You have 4294967294 attempts left."},
      {ServiceError::of(Kind::CodeExpired),
       "This code has expired or has already been used. Request a new code."},
      {ServiceError::of(Kind::TooManyRequests), "Too many requests. Try again in a few minutes."},
      {ServiceError::of(Kind::Unauthorized), "Your session has expired. Please sign in again."},
      {ServiceError::of(Kind::AccountDisabled),
       "This account has been disabled. Contact Orvanta to have it enabled again."},
      {ServiceError::of(Kind::NoAccess),
       "You no longer have access to this delivery. Contact your organisation's administrator."},
      {ServiceError::of(Kind::DeliveryUnavailable),
       "This delivery is no longer available: it has been cancelled or has expired. Contact your "
       "recipient."},
      {ServiceError::of(Kind::AuthorizationUnavailable),
       "This authorisation is no longer available."},
      {ServiceError::of(Kind::TooManyInProgress),
       "Finish or abandon an upload in progress before starting another one."},
      {ServiceError::of(Kind::NodeUnavailable),
       "The recipient's storage is temporarily unavailable. Try again in a few moments."},
      {ServiceError::of(Kind::RateLimited), "Limit of 100 shares per day reached"},
      {ServiceError::of(Kind::DcpUnavailable),
       "This DCP is no longer available in storage: it cannot be shared."},
      {ServiceError::of(Kind::DcpImporting),
       "This DCP is still being imported: wait for the import to end, or only revoke the share."},
      {ServiceError::of(Kind::LastAdmin),
       "An organisation must keep at least one administrator. Appoint another one first."},
      {ServiceError::of(Kind::NotAdmin),
       "This action is reserved for the organisation's administrators."},
      {ServiceError::of(Kind::PersonalOrganization),
       "Your personal space cannot have other members. Create an organisation to work with "
       "others."},
      {ServiceError::of(Kind::AlreadyMember),
       "This person is already a member of the organisation."},
      {ServiceError::of(Kind::InvitationExpired),
       "This invitation has expired. Ask an administrator to invite you again."},
      {ServiceError::of(Kind::InvalidLocale), "This language is not available."},
      // Network errors use the connection texts, not the transfer waits.
      {ServiceError::network(NetworkIssue::Offline),
       "This computer has no internet connection. Check the Wi-Fi or the network cable, then try "
       "again."},
      {ServiceError::network(NetworkIssue::Unreachable),
       "The Orvanta service is not responding at the moment. Try again in a few moments."},
      {ServiceError::network(NetworkIssue::Blocked),
       "This computer's network is blocking the connection to Orvanta (proxy, firewall or "
       "filtering). Contact your IT department."},
      // Http by status; the detail is never shown.
      {ServiceError::http("forbidden_by_policy", 403),
       "This action is reserved for the organisation's administrators."},
      {ServiceError::http("state_conflict", 409),
       "This action is not possible in the organisation's current state."},
      {ServiceError::http("boom", 500),
       "The Orvanta service could not process the request. Try again in a few moments."},
      {ServiceError::http("", 404),
       "The Orvanta service could not process the request. Try again in a few moments."},
      {ServiceError::https_required(),
       "The Orvanta service could not process the request. Try again in a few moments."},
      {ServiceError::invalid_response(),
       "The Orvanta service could not process the request. Try again in a few moments."},
      {ServiceError::of(Kind::Vault),
       "Unable to save the session in the keychain: you will need to sign in again the next time "
       "you start the application."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.text());
    EXPECT_EQ(service_error_text(c.error), c.expected);
  }
}

TEST(ServiceErrorText, CodeAttemptsAndPluralsInEveryLanguage) {
  struct Case {
    Language language;
    std::uint32_t attempts_left;
    const char* expected;
  };
  const Case cases[] = {
      {Language::fr, 1, "Code incorrect. Il vous reste 1 tentative."},
      {Language::fr, 2, "Code incorrect. Il vous reste 2 tentatives."},
      // 0 is never a plural text, even in French where 0 takes the singular.
      {Language::fr, 0, "Code incorrect. Demandez un nouveau code."},
      {Language::fr, ServiceError::kNotSixDigits,
       "Saisissez les 6 chiffres du code reçu par e-mail."},
      {Language::en, 1, "Incorrect code. You have 1 attempt left."},
      {Language::es, 1, "Código incorrecto. Le queda 1 intento."},
      {Language::es, 3, "Código incorrecto. Le quedan 3 intentos."},
      {Language::de, 1, "Falscher Code. Sie haben noch 1 Versuch."},
      {Language::de, 3, "Falscher Code. Sie haben noch 3 Versuche."},
      {Language::de, 0, "Falscher Code. Fordern Sie einen neuen Code an."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedLanguage language(c.language);
    EXPECT_EQ(service_error_text(ServiceError::invalid_code(c.attempts_left)), c.expected);
  }
}

TEST(ServiceErrorText, BuiltInTheLanguageOfTheMoment) {
  const ServiceError expired = ServiceError::of(Kind::Unauthorized);
  const char* expected[] = {
      "Votre session a expiré. Veuillez vous reconnecter.",
      "Your session has expired. Please sign in again.",
      "Su sesión ha caducado. Vuelva a iniciar sesión.",
      "Ihre Sitzung ist abgelaufen. Bitte melden Sie sich erneut an.",
  };
  for (Language language : kAllLanguages) {
    ScopedLanguage current(language);
    EXPECT_EQ(service_error_text(expired), expected[language_index(language)]);
  }
}

TEST(ConnectFailureText, EveryFailure) {
  ScopedLanguage english(Language::en);
  struct Case {
    ConnectFailure failure;
    const char* expected;
  };
  const Case cases[] = {
      {ConnectFailure::offline,
       "This computer has no internet connection. Check the Wi-Fi or the network cable, then try "
       "again."},
      {ConnectFailure::unreachable,
       "The Orvanta service is not responding at the moment. Try again in a few moments."},
      {ConnectFailure::blocked,
       "This computer's network is blocking the connection to Orvanta (proxy, firewall or "
       "filtering). Contact your IT department."},
      {ConnectFailure::rejected,
       "This delivery is no longer available (expired or cancelled). Contact your recipient."},
      {ConnectFailure::failed, "Unable to connect. Try again in a few moments."},
      {static_cast<ConnectFailure>(200), "Unable to connect. Try again in a few moments."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(connect_failure_text(c.failure), c.expected);
  }
  EXPECT_EQ(connect_failure(NetworkIssue::Offline), ConnectFailure::offline);
  EXPECT_EQ(connect_failure(NetworkIssue::Unreachable), ConnectFailure::unreachable);
  EXPECT_EQ(connect_failure(NetworkIssue::Blocked), ConnectFailure::blocked);
}

TEST(FixedRefusalTexts, EachItsOwnKey) {
  ScopedLanguage english(Language::en);
  EXPECT_EQ(authorization_unavailable_text(), "This authorisation is no longer available.");
  EXPECT_EQ(too_many_in_progress_text(),
            "Finish or abandon an upload in progress before starting another one.");
  EXPECT_EQ(upload_unavailable_text(),
            "This upload is no longer available. Refresh the list and try again.");
  EXPECT_EQ(authorization_abandoned_text(), "The upload has been abandoned.");
  EXPECT_EQ(already_received_text(),
            "This upload has already been received by the recipient: it can no longer be "
            "abandoned.");
  ScopedLanguage german(Language::de);
  EXPECT_EQ(authorization_abandoned_text(), "Der Upload wurde aufgegeben.");
}

}  // namespace
}  // namespace orvanta::text
