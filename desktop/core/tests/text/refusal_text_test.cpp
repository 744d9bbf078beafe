#include "desktop/core/src/text/refusal_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/core/tests/text/text_test_support.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/dcp/hash_verify.h"
#include "uploader/src/dcp/package_check.h"

namespace orvanta::text {
namespace {

using engine::NetworkIssue;
using testing::ScopedLanguage;

TEST(RefusalReason, EveryKnownMessageInEnglish) {
  ScopedLanguage english(Language::en);
  struct Case {
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {"DCP hash mismatch: CPL/video.mxf (sha1 abc instead of def)",
       "hash differs from the PKL for CPL/video.mxf (sha1 abc instead of def)"},
      {"DCP size mismatch: a.mxf", "size differs from the declared size for a.mxf"},
      {"Uploaded file size mismatch: a.mxf", "incorrect size received for a.mxf"},
      {"Missing DCP file: reel 1/a.mxf", "missing file: reel 1/a.mxf"},
      {"Fichier manquant : reel 1/a.mxf", "missing file: reel 1/a.mxf"},
      {"Missing PKL hash: a.mxf", "hash missing from the PKL for a.mxf"},
      {"Invalid VOLINDEX: VOLINDEX.xml", "unreadable VOLINDEX: VOLINDEX.xml"},
      {"No VOLINDEX next to ASSETMAP.xml", "no VOLINDEX next to the ASSETMAP (ASSETMAP.xml)"},
      {"Invalid PKL hash", "unreadable hash in the PKL"},
      {"VOLINDEX must have Index 1", "VOLINDEX must indicate volume 1"},
      {"No PKL declared in ASSETMAP", "no PKL declared in the ASSETMAP"},
      {"Unsupported PKL hash algorithm", "PKL hash algorithm not supported (SHA-1 expected)"},
      {"No ASSETMAP or ASSETMAP.xml found", "no ASSETMAP found in the folder"},
      {"Aucun ASSETMAP ou ASSETMAP.xml trouvé.", "no ASSETMAP found in the folder"},
      // The path is the rest of the message as it came, braces included.
      {"Missing DCP file: {path}", "missing file: {path}"},
      {"Missing DCP file: ", "missing file: "},
      // Anything else is shown as it came.
      {"dcp hash mismatch: a.mxf", "dcp hash mismatch: a.mxf"},
      {" Missing DCP file: a.mxf", " Missing DCP file: a.mxf"},
      {"Invalid PKL hash ", "Invalid PKL hash "},
      {"Missing DCP file:a.mxf", "Missing DCP file:a.mxf"},
      {"Datei fehlt: a.mxf", "Datei fehlt: a.mxf"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(refusal_reason_text(c.message), c.expected);
  }
}

TEST(RefusalReason, FollowsTheCurrentLanguage) {
  struct Case {
    Language language;
    const char* missing_file;
    const char* no_assetmap;
    const char* unknown;
  };
  const Case cases[] = {
      {Language::fr, "fichier manquant : a.mxf", "aucun ASSETMAP trouvé dans le dossier", "x"},
      {Language::en, "missing file: a.mxf", "no ASSETMAP found in the folder", "x"},
      {Language::es, "falta el archivo: a.mxf", "no se ha encontrado ningún ASSETMAP en la carpeta",
       "x"},
      {Language::de, "fehlende Datei: a.mxf", "keine ASSETMAP im Ordner gefunden", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(language_code(c.language));
    ScopedLanguage language(c.language);
    EXPECT_EQ(refusal_reason_text("Missing DCP file: a.mxf"), c.missing_file);
    EXPECT_EQ(refusal_reason_text("Fichier manquant : a.mxf"), c.missing_file);
    EXPECT_EQ(refusal_reason_text("Aucun ASSETMAP ou ASSETMAP.xml trouvé."), c.no_assetmap);
    EXPECT_EQ(refusal_reason_text(c.unknown), c.unknown);
  }
}

// The checker's own refusals, as the source check reports them, are put
// into words and not shown raw.
TEST(RefusalReason, ReadsTheCheckersOwnMessages) {
  ScopedLanguage english(Language::en);
  const auto go_on = []() -> base::Result<void> { return {}; };

  orvanta::testing::TempDir missing_dir;
  orvanta::testing::DcpPackage missing = orvanta::testing::sample_dcp();
  missing.add("reel 2.mxf", "never written").file_written = false;
  missing.write(missing_dir.path());
  const orvanta::testing::Inventory missing_inventory =
      orvanta::testing::inventory_of(missing_dir.path());
  const auto refused =
      dcp::check_dcp_package(missing_inventory.sizes, missing_inventory.locations, go_on);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refusal_reason_text(refused.error().text()), "missing file: reel 2.mxf");

  orvanta::testing::TempDir altered_dir;
  orvanta::testing::DcpPackage altered = orvanta::testing::sample_dcp();
  altered.add("video/reel.mxf", "actual bytes").declared_hash =
      orvanta::testing::sha1_base64("declared");
  altered.write(altered_dir.path());
  const orvanta::testing::Inventory inventory = orvanta::testing::inventory_of(altered_dir.path());
  const auto hashes = dcp::check_dcp_package(inventory.sizes, inventory.locations, go_on);
  ASSERT_TRUE(hashes.has_value()) << hashes.error().full_text();
  const auto verified = dcp::verify_dcp_hashes(*hashes, inventory.sizes, inventory.locations, go_on,
                                               [](std::string_view, auto, auto) {});
  ASSERT_FALSE(verified.has_value());
  const std::string message = verified.error().text();
  EXPECT_TRUE(
      refusal_reason_text(message).starts_with("hash differs from the PKL for video/reel.mxf"));
  EXPECT_EQ(refusal_technical_text(message), "Technical details: SHA-1 hash of reel.mxf = " +
                                                 orvanta::testing::sha1_base64("actual bytes") +
                                                 " instead of " +
                                                 orvanta::testing::sha1_base64("declared"));

  const auto nothing = dcp::list_asset_map_files({});
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(refusal_reason_text(nothing.error().text()), "no ASSETMAP found in the folder");
}

TEST(RefusalTechnical, SplitsTheHashMismatch) {
  ScopedLanguage english(Language::en);
  struct Case {
    const char* message;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"DCP hash mismatch: CPL/video.mxf (sha1 abc instead of def)",
       "Technical details: SHA-1 hash of video.mxf = abc instead of def"},
      // Without the final ")" nothing is split: the file is the last
      // component of the whole rest.
      {"DCP hash mismatch: CPL/video.mxf (sha1 abc instead of def",
       "Technical details: SHA-1 hash of video.mxf (sha1 abc instead of def differs from the PKL"},
      // No " (sha1 ": likewise from the whole rest.
      {"DCP hash mismatch: CPL/video.mxf)",
       "Technical details: SHA-1 hash of video.mxf) differs from the PKL"},
      // No " instead of ": the file is taken from the path alone.
      {"DCP hash mismatch: CPL/video.mxf (sha1 abc)",
       "Technical details: SHA-1 hash of video.mxf differs from the PKL"},
      // A path holding " (sha1 " splits at the last one.
      {"DCP hash mismatch: a/b (sha1 x).mxf (sha1 abc instead of def)",
       "Technical details: SHA-1 hash of b (sha1 x).mxf = abc instead of def"},
      // Only "/" separates components.
      {"DCP hash mismatch: CPL\\video.mxf (sha1 a instead of b)",
       "Technical details: SHA-1 hash of CPL\\video.mxf = a instead of b"},
      {"DCP hash mismatch: video.mxf (sha1 a instead of b instead of c)",
       "Technical details: SHA-1 hash of video.mxf = a instead of b instead of c"},
      {"DCP size mismatch: CPL/video.mxf (sha1 abc instead of def)", std::nullopt},
      {"dcp hash mismatch: CPL/video.mxf (sha1 abc instead of def)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(refusal_technical_text(c.message), c.expected);
  }
}

TEST(RefusalTechnical, FollowsTheCurrentLanguage) {
  const char* message = "DCP hash mismatch: CPL/v.mxf (sha1 abc instead of def)";
  struct Case {
    Language language;
    const char* expected;
  };
  const Case cases[] = {
      {Language::fr, "Détails techniques : empreinte SHA-1 de v.mxf = abc au lieu de def"},
      {Language::en, "Technical details: SHA-1 hash of v.mxf = abc instead of def"},
      {Language::es, "Detalles técnicos: hash SHA-1 de v.mxf = abc en lugar de def"},
      {Language::de, "Technische Details: SHA-1-Hash von v.mxf = abc statt def"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(language_code(c.language));
    ScopedLanguage language(c.language);
    EXPECT_EQ(refusal_technical_text(message), c.expected);
  }
}

TEST(DestinationRefusal, ABlankReasonGivesTheSentenceWithoutReason) {
  struct Case {
    Language language;
    const char* reason;
    const char* expected;
  };
  const Case cases[] = {
      {Language::en, "missing file: a.mxf",
       "The recipient's storage refused the DCP: missing file: a.mxf."},
      {Language::en, "", "The recipient's storage refused the DCP."},
      {Language::en, " \t\u00a0", "The recipient's storage refused the DCP."},
      {Language::fr, "", "Le stockage du destinataire a refusé le DCP."},
      {Language::fr, "x", "Le stockage du destinataire a refusé le DCP : x."},
      {Language::es, "", "El almacenamiento del destinatario ha rechazado el DCP."},
      {Language::de, "", "Der Speicher des Empfängers hat das DCP abgelehnt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(language_code(c.language)) + " '" + c.reason + "'");
    ScopedLanguage language(c.language);
    EXPECT_EQ(destination_refusal_text(c.reason), c.expected);
  }
}

// A refusal sentence takes the reason as it comes, its last character
// included: nothing of what the checker or the storage wrote is dropped.
TEST(RefusalSentence, TheReasonIsPutInAsItComes) {
  ScopedLanguage language(Language::en);
  EXPECT_EQ(refusal_sentence("refusal.upload", "The DCP is too large."),
            "The DCP was refused before the upload: The DCP is too large..");
  EXPECT_EQ(refusal_sentence("refusal.upload", "too large"),
            "The DCP was refused before the upload: too large.");
  EXPECT_EQ(refusal_sentence("refusal.source", "Bad PKL."),
            "Bad PKL.. The source check refused this DCP.");
  EXPECT_EQ(destination_refusal_text("Checksum failed."),
            "The recipient's storage refused the DCP: Checksum failed..");
}

TEST(IgnoredFiles, ShowsThreeNamesAndAnEllipsisForMore) {
  struct Case {
    Language language;
    std::vector<std::string> names;
    std::uint64_t count;
    const char* expected;
  };
  const Case cases[] = {
      {Language::en, {"a", "b"}, 2, "2 files ignored, not listed in the ASSETMAP: a, b"},
      {Language::en,
       {"a", "b", "c", "d"},
       4,
       "4 files ignored, not listed in the ASSETMAP: a, b, c, \u2026"},
      {Language::en, {"a", "b", "c"}, 3, "3 files ignored, not listed in the ASSETMAP: a, b, c"},
      {Language::en, {"a"}, 3, "3 files ignored, not listed in the ASSETMAP: a, \u2026"},
      {Language::en, {"a"}, 1, "1 file ignored, not listed in the ASSETMAP: a"},
      {Language::fr, {"a"}, 1, "1 fichier ignoré, non listé dans l’ASSETMAP : a"},
      {Language::fr, {"a", "b"}, 2, "2 fichiers ignorés, non listés dans l’ASSETMAP : a, b"},
      {Language::es, {"a"}, 1, "1 archivo ignorado, no incluido en el ASSETMAP: a"},
      {Language::es, {"a", "b"}, 2, "2 archivos ignorados, no incluidos en el ASSETMAP: a, b"},
      {Language::de, {"a"}, 1, "1 Datei ignoriert, nicht in der ASSETMAP aufgeführt: a"},
      {Language::de, {"a", "b"}, 2, "2 Dateien ignoriert, nicht in der ASSETMAP aufgeführt: a, b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedLanguage language(c.language);
    EXPECT_EQ(ignored_files_text(c.names, c.count), c.expected);
  }
}

TEST(StorageRefused, NamesTheStatusWhetherRetryingOrNot) {
  struct Case {
    Language language;
    bool retrying;
    const char* expected;
  };
  const Case cases[] = {
      {Language::en, true,
       "The recipient's storage refused part of the file (HTTP error 403). Trying again with a "
       "new upload authorisation\u2026"},
      {Language::en, false,
       "The recipient's storage refused the upload (HTTP error 403). Try again later; if it keeps "
       "refusing, contact your recipient."},
      {Language::fr, false,
       "Le stockage du destinataire a refusé l’envoi (erreur HTTP 403). Réessayez plus tard ; si "
       "le refus persiste, contactez votre destinataire."},
      {Language::de, true,
       "Der Speicher des Empfängers hat einen Teil der Datei abgelehnt (HTTP-Fehler 403). Neuer "
       "Versuch mit einer neuen Upload-Berechtigung\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedLanguage language(c.language);
    EXPECT_EQ(storage_refused_text(403, c.retrying), c.expected);
  }
}

TEST(NetworkWaiting, PutsTheCauseBeforeTheWait) {
  struct Case {
    Language language;
    NetworkIssue issue;
    const char* expected;
  };
  const Case cases[] = {
      {Language::en, NetworkIssue::Offline,
       "Internet connection lost. The transfer will resume automatically (next attempt in 5 s). "
       "Data already sent is kept."},
      {Language::en, NetworkIssue::Unreachable,
       "The recipient is not responding. The transfer will resume automatically (next attempt in "
       "5 s). Data already sent is kept."},
      {Language::en, NetworkIssue::Blocked,
       "This computer's network is blocking the connection (proxy, firewall or filtering). If this "
       "persists, contact your IT department. The transfer will resume automatically (next attempt "
       "in 5 s). Data already sent is kept."},
      // A value outside the three reads as blocked.
      {Language::en, static_cast<NetworkIssue>(9),
       "This computer's network is blocking the connection (proxy, firewall or filtering). If this "
       "persists, contact your IT department. The transfer will resume automatically (next attempt "
       "in 5 s). Data already sent is kept."},
      {Language::fr, NetworkIssue::Offline,
       "Connexion Internet perdue. Le transfert reprendra automatiquement (prochaine tentative "
       "dans 5 s). Les données déjà envoyées sont conservées."},
      {Language::es, NetworkIssue::Unreachable,
       "El destinatario no responde. La transferencia se reanudará automáticamente (próximo "
       "intento dentro de 5 s). Los datos ya enviados se conservan."},
      {Language::de, NetworkIssue::Offline,
       "Internetverbindung unterbrochen. Die Übertragung wird automatisch fortgesetzt (nächster "
       "Versuch in 5 s). Bereits gesendete Daten bleiben erhalten."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedLanguage language(c.language);
    EXPECT_EQ(network_waiting_text(c.issue, 5), c.expected);
  }
}

TEST(CapitalizeFirst, UpperCasesOneScalarValue) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"hash differs", "Hash differs"},
      {"\u00e9t\u00e9", "\u00c9t\u00e9"},  // é becomes É, the second é stays
      {"\u00dfe", "SSe"},                  // a full mapping may be longer
      {"\U0001d44e", "\U0001d44e"},        // no upper case: unchanged
      {"1st", "1st"},
      {"Already", "Already"},
      {"\xff"
       "abc",
       "\xff"
       "abc"},           // not UTF-8 at the start: as it is
      {"\xc3", "\xc3"},  // a cut sequence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(capitalize_first(c.text), c.expected);
  }
}

}  // namespace
}  // namespace orvanta::text
