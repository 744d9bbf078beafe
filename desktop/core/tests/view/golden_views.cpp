#include "desktop/core/tests/view/golden_views.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The fixtures name only the fields they set; the others keep their
// defaults, which is the point of a designated initializer.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace orvanta::view::testing {
namespace {

using text::Language;

// Ids as the service gives them.
constexpr const char* kAuthorizationLumiere = "5f0c2a9e-8d41-4b6a-9c37-1e2f3a4b5c6d";
constexpr const char* kAuthorizationRex = "a71d3c5e-2b94-4f08-8e6a-7c1b2d3e4f50";
constexpr const char* kDeliveryRunning = "0b8e6f2a-3c5d-4e7f-8a9b-1c2d3e4f5a6b";
constexpr const char* kDeliveryPaused = "1c9f7a3b-4d6e-4f80-9b1c-2d3e4f5a6b7c";
constexpr const char* kDeliveryReceived = "2d0a8b4c-5e7f-4091-8c2d-3e4f5a6b7c8d";
constexpr const char* kDeliveryRefused = "3e1b9c5d-6f80-41a2-9d3e-4f5a6b7c8d9e";
constexpr const char* kOrganizationMain = "6a2c4e8f-1b3d-4f5a-8c7e-9d0f1a2b3c4d";
constexpr const char* kOrganizationOther = "7b3d5f9a-2c4e-4a6b-9d8f-0e1a2b3c4d5e";
constexpr const char* kBatch = "8c4e6a0b-3d5f-4b7c-8e9a-1f2b3c4d5e6f";
// Screen keys: hashes over the whole 64-bit range.
constexpr std::uint64_t kSignInKey = 18446744073709551615ULL;
constexpr std::uint64_t kListKey = 12638153115695167455ULL;
constexpr std::uint64_t kDeliveryKey = 9072508390151210123ULL;

constexpr const char* kPixelPng =
    "data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
constexpr const char* kPixelJpeg =
    "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U"
    "HRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAA"
    "Cf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==";

Footer english_footer() {
  return {.version = "Version 1.1.1", .update_status = "Update check not configured"};
}

ListTexts english_texts() {
  return {
      .title = "Transfers",
      .account = "Account",
      .all_organizations = "All organisations",
      .back = "Back",
      .empty = "No uploads yet. Your uploads will appear here as soon as a recipient invites or "
               "authorises you to send them DCPs.",
      .cancel = "Cancel",
      .new_upload = "New upload",
      .confirm_abandon_title = "Abandon this upload?",
      .confirm_abandon_message = "The upload will be stopped for good and cannot be resumed.",
      .confirm_abandon = "Abandon",
  };
}

AccountSummary english_account() {
  return {
      .name = "Claire Martin",
      .email = "claire.martin@example.com",
      .initials = "CM",
      .organization = "Lumière Distribution",
      .more_organizations = "+1",
      .organizations_title = "Lumière Distribution, Rex Cinémas",
      .title = "Account",
  };
}

// A signed-in English screen without partner: the frame every list,
// account, archives and download screen starts from.
View english_frame(Screen screen) {
  return {
      .locale = Language::en,
      .screen = screen,
      .window_title = "Orvanta",
      .identity = {.name = "Orvanta"},
      .footer = english_footer(),
      .artwork_generation = kListKey,
      .can_go_back = screen == Screen::account || screen == Screen::archives ||
                     screen == Screen::download,
      .texts = english_texts(),
      .signed_in = true,
      .account = english_account(),
  };
}

std::vector<Step> upload_steps(std::vector<StepStatus> statuses) {
  static const char* const kLabels[] = {"Invitation", "DCP", "Source check", "Transfer",
                                        "Arrival check"};
  std::vector<Step> steps;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    steps.push_back({static_cast<std::uint8_t>(i + 1), kLabels[i], statuses[i]});
  }
  return steps;
}

std::vector<Step> download_steps(std::vector<StepStatus> statuses, Language language) {
  static const char* const kEnglish[] = {"Destination", "Download", "Verification", "Done"};
  static const char* const kFrench[] = {"Destination", "Téléchargement", "Vérification", "Terminé"};
  std::vector<Step> steps;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    steps.push_back({static_cast<std::uint8_t>(i + 1),
                     language == Language::fr ? kFrench[i] : kEnglish[i], statuses[i]});
  }
  return steps;
}

std::vector<Tag> feature_tags() {
  return {{"Feature", TagTone::kind},
          {"FR · EN subtitles", TagTone::detail},
          {"1 h 52", TagTone::detail},
          {"184.3 GB", TagTone::detail}};
}

FilmDetails delivery_film() {
  return {
      .title = "The Long Crossing",
      .distributor_name = "Lumière Distribution",
      .instructions = "Please deliver the OV version before Friday.",
      .tags = feature_tags(),
      .cpls = {"LongCrossing_FTR_F_EN-FR_51_2K_20261102_OV · 1 h 52"},
      .note = "Final grade, replaces the version of last week.",
  };
}

// The frame of an open delivery: the partner's name and the five steps.
View delivery_frame(std::vector<StepStatus> statuses, Card card) {
  View view = english_frame(Screen::delivery);
  view.window_title = "Rex Cinémas powered by Orvanta";
  view.identity = {.name = "Rex Cinémas"};
  view.steps = upload_steps(std::move(statuses));
  view.film = delivery_film();
  view.card = std::move(card);
  view.artwork_generation = kDeliveryKey;
  view.can_go_back = true;
  return view;
}

UploadCard upload_card(std::string id, std::string title, std::string label, BadgeTone tone) {
  return {.id = std::move(id),
          .title = std::move(title),
          .recipient = "Rex Cinémas",
          .organization = "Lumière Distribution",
          .tags = feature_tags(),
          .status_label = std::move(label),
          .tone = tone};
}

// ---------------------------------------------------------------------------
// Sign-in.

View sign_in_view() {
  return {
      .locale = Language::en,
      .screen = Screen::sign_in,
      .window_title = "Orvanta",
      .identity = {.name = "Orvanta"},
      .card = SignInCard{},
      .footer = english_footer(),
      .artwork_generation = kSignInKey,
      .texts = english_texts(),
  };
}

View sign_in_code_view() {
  View view = sign_in_view();
  view.card = SignInCard{.email = "claire.martin@example.com",
                         .step = SignInStep::code,
                         .error = "Incorrect code. You have 2 attempts left.",
                         .attempts_left = 2};
  view.identity.environment = "Pre-production";
  return view;
}

// ---------------------------------------------------------------------------
// The lists.

View list_uploads_view() {
  View view = english_frame(Screen::list);
  UploadCard running = upload_card(kDeliveryRunning, "The Long Crossing", "In progress · 42%",
                                   BadgeTone::active);
  running.poster_key = "poster-long-crossing";
  running.percent = 42;
  running.fraction = 0.42F;
  running.moving = true;
  UploadCard refused = upload_card(kDeliveryRefused, "Night Train", "Refused", BadgeTone::error);
  refused.tags = {{"Trailer", TagTone::kind}, {"2 min 10", TagTone::detail}};
  refused.can_remove = true;
  refused.send_again = "Send again";
  refused.can_archive = true;
  view.transfers = {running, refused};

  UploadCard paused = upload_card(kDeliveryPaused, "Winter Light", "Paused", BadgeTone::neutral);
  paused.percent = 7;
  paused.fraction = 0.07F;
  paused.abandon = "Abandon";
  UploadCard received =
      upload_card(kDeliveryReceived, "Summer Roads", "Received", BadgeTone::success);
  received.share_dcp_id = "9d5f7b1c-4e6a-4c8d-9f0b-2a3c4d5e6f70";
  received.can_archive = true;
  UploadCard interrupted = upload_card("4f2c0d6e-7a91-42b3-8e4f-5a6b7c8d9e0f", "Harbour Lights",
                                       "Interrupted", BadgeTone::warning);
  interrupted.percent = 63;
  interrupted.fraction = 0.63F;
  interrupted.abandon = "Abandon again";
  view.authorizations = {
      {.id = kAuthorizationRex,
       .title = "Autumn releases 2026",
       .partner = "Rex Cinémas",
       .quota = "3 DCPs left out of 10",
       .expires = "Valid until December 31, 2026",
       .instructions = "Feature films in 2K, OV and VF.",
       .organization = "Lumière Distribution",
       .dcp_kind = "feature films: 400 GB max",
       .can_new_upload = true,
       .uploads = {paused, received, interrupted},
       .summary = "3 uploads · 1 paused · 1 received · 1 interrupted"},
      {.id = kAuthorizationLumiere,
       .title = "Trailers",
       .partner = "Studio Nord",
       .quota = "0 DCPs left out of 5",
       .organization = "Rex Cinémas",
       .state_label = "Used up",
       .dcp_kind = "trailers: 4 GB max",
       .unavailable_reason = "This authorisation is no longer available.",
       .collapsed = true},
  };
  view.summary = {"In progress: 1", "Paused: 1", "Interrupted: 1", "Received: 1", "Refused: 1",
                  "To receive: 2"};
  view.confirm_abandon = kDeliveryPaused;
  view.list_notice = Notice{NoticeTone::info, "The upload has been abandoned."};
  view.organizations = {{kOrganizationMain, "Lumière Distribution"},
                        {kOrganizationOther, "Rex Cinémas"}};
  view.tabs = {{Tab::uploads, "Uploads", 5}, {Tab::downloads, "Downloads", 8}, {Tab::dcps, "DCPs", 2}};
  view.collapsed = {kAuthorizationLumiere};
  return view;
}

ReceptionCard reception(std::string id, std::string title, ReceptionBadge badge, std::string label,
                        BadgeTone tone) {
  return {.id = std::move(id),
          .title = std::move(title),
          .sender = "Lumière Distribution",
          .via_orvanta = true,
          .total_bytes = 184'300'000'000ULL,
          .size_label = "184.30 GB",
          .expires_at = "Available until November 30, 2026",
          .badge = std::move(badge),
          .status_label = std::move(label),
          .tone = tone,
          .film = "The Long Crossing",
          .distributor = "Lumière Distribution",
          .cpls = {{"LongCrossing_FTR_F_EN-FR_51_2K_20261102_OV", "1 h 52"}}};
}

// Every reception badge, in the order of its kinds.
View list_receptions_view() {
  View view = english_frame(Screen::list);
  view.tab = Tab::downloads;
  view.tabs = {{Tab::uploads, "Uploads", 0}, {Tab::downloads, "Downloads", 8}};
  ReceptionCard preparing =
      reception("c1000000-0000-4000-8000-000000000001", "The Long Crossing",
                reception::Preparing{35}, "Being prepared by the sender 35%", BadgeTone::neutral);
  preparing.percent = 35;
  preparing.batch_id = kBatch;
  ReceptionCard ready = reception("c1000000-0000-4000-8000-000000000002", "Winter Light",
                                  reception::Ready{}, "Ready to download", BadgeTone::active);
  ready.batch_id = kBatch;
  ready.poster_key = "poster-winter-light";
  ready.instructions = "Screening from Wednesday.";
  ReceptionCard downloading =
      reception("c1000000-0000-4000-8000-000000000003", "Summer Roads",
                reception::Downloading{58}, "Downloading · 58%", BadgeTone::active);
  downloading.percent = 58;
  ReceptionCard downloading_unknown =
      reception("c1000000-0000-4000-8000-000000000004", "Harbour Lights",
                reception::Downloading{std::nullopt}, "Downloading", BadgeTone::active);
  ReceptionCard verifying =
      reception("c1000000-0000-4000-8000-000000000005", "Night Train", reception::Verifying{91},
                "Checking · 91%", BadgeTone::active);
  verifying.percent = 91;
  ReceptionCard paused = reception("c1000000-0000-4000-8000-000000000006", "Blue Hour",
                                   reception::Paused{12}, "Paused · 12%", BadgeTone::neutral);
  paused.percent = 12;
  ReceptionCard downloaded =
      reception("c1000000-0000-4000-8000-000000000007", "Old Town",
                reception::Downloaded{"November 2, 2026"}, "Downloaded on November 2, 2026",
                BadgeTone::success);
  downloaded.can_archive = true;
  ReceptionCard downloaded_undated =
      reception("c1000000-0000-4000-8000-000000000008", "Quiet Streets",
                reception::Downloaded{std::nullopt}, "Downloaded", BadgeTone::success);
  downloaded_undated.can_archive = true;
  downloaded_undated.cpls = {};
  ReceptionCard expired = reception("c1000000-0000-4000-8000-000000000009", "Last Summer",
                                    reception::Expired{}, "Expired", BadgeTone::neutral);
  expired.expires_at = std::nullopt;
  expired.can_archive = true;
  ReceptionCard revoked = reception("c1000000-0000-4000-8000-00000000000a", "North Wind",
                                    reception::Revoked{}, "Revoked", BadgeTone::warning);
  revoked.via_orvanta = false;
  revoked.film = std::nullopt;
  revoked.distributor = std::nullopt;
  revoked.can_archive = true;
  view.receptions = {preparing, ready,      downloading,        downloading_unknown, verifying,
                     paused,    downloaded, downloaded_undated, expired,             revoked};
  view.summary = {"To receive: 8"};
  return view;
}

View list_dcps_view() {
  View view = english_frame(Screen::list);
  view.tab = Tab::dcps;
  view.tabs = {{Tab::uploads, "Uploads", 4}, {Tab::dcps, "DCPs", 2}};
  view.dcps = {
      {.dcp_id = "9d5f7b1c-4e6a-4c8d-9f0b-2a3c4d5e6f70",
       .title = "Summer Roads",
       .total_bytes = 96'512'000'000ULL,
       .size_label = "96.51 GB",
       .received_at = "October 28, 2026",
       .organization = "Lumière Distribution",
       .shares =
           {
               {.id = "e1000000-0000-4000-8000-000000000001",
                .recipient_email = "booking@rex-cinemas.example",
                .state = "pending",
                .status_label = "Waiting",
                .tone = BadgeTone::neutral,
                .expires_at = "November 30, 2026",
                .can_revoke = true},
               {.id = "e1000000-0000-4000-8000-000000000002",
                .recipient_email = "projection@odeon.example",
                .state = "downloading",
                .status_label = "Downloading",
                .tone = BadgeTone::active,
                .expires_at = "November 30, 2026",
                .can_revoke = true},
               {.id = "e1000000-0000-4000-8000-000000000003",
                .recipient_email = "cabine@cinema-lux.example",
                .state = "completed",
                .status_label = "Downloaded",
                .tone = BadgeTone::success,
                .completed_at = "November 3, 2026"},
               {.id = "e1000000-0000-4000-8000-000000000004",
                .recipient_email = "old@paradiso.example",
                .state = "revoked",
                .status_label = "Revoked",
                .tone = BadgeTone::warning,
                .revoked = true,
                .retry_revoke = true},
           }},
      {.dcp_id = "9d5f7b1c-4e6a-4c8d-9f0b-2a3c4d5e6f71",
       .title = "Untitled DCP",
       .organization = "Rex Cinémas"},
  };
  view.dcps_busy = true;
  view.share_form = ShareForm{.dcp_id = "9d5f7b1c-4e6a-4c8d-9f0b-2a3c4d5e6f70",
                              .title = "Summer Roads",
                              .address_count = 2,
                              .invalid = {"jane.doe@", "pierre@@example"},
                              .error = "Some addresses are not valid."};
  view.confirm_delete_dcp = "9d5f7b1c-4e6a-4c8d-9f0b-2a3c4d5e6f71";
  return view;
}

View archives_view() {
  View view = english_frame(Screen::archives);
  view.archives = {
      {.id = kDeliveryReceived,
       .direction = Tab::uploads,
       .title = "Summer Roads",
       .detail = "Rex Cinémas",
       .organization_id = kOrganizationMain,
       .organization = "Lumière Distribution",
       .status_label = "Received",
       .tone = BadgeTone::success},
      {.id = "c1000000-0000-4000-8000-000000000007",
       .direction = Tab::downloads,
       .title = "Old Town",
       .detail = "Lumière Distribution",
       .status_label = "Downloaded",
       .tone = BadgeTone::success,
       .busy = true},
  };
  return view;
}

// ---------------------------------------------------------------------------
// The cards of an upload.

View folder_new_upload_view() {
  View view = delivery_frame({StepStatus::done, StepStatus::current, StepStatus::skipped_warning,
                              StepStatus::upcoming, StepStatus::upcoming},
                             FolderCard{
                                 .folder = "/home/claire/DCP/LongCrossing_FTR_F_EN-FR_51_2K",
                                 .source_check = false,
                                 .can_choose = true,
                                 .can_toggle = true,
                                 .start_label = "Send",
                                 .can_start = true,
                                 .warning = "Without the source check, a damaged DCP is only "
                                            "detected on arrival, after the whole transfer.",
                                 .note = TextField{.label = "Note for Rex Cinémas",
                                                   .placeholder = "Optional message for the recipient",
                                                   .value = "VF and OV in one package.",
                                                   .max = 1000,
                                                   .editable = true},
                                 .title = TextField{.label = "Title",
                                                    .placeholder = "Long Crossing",
                                                    .max = 200,
                                                    .editable = true},
                             });
  view.screen = Screen::new_upload;
  view.film = FilmDetails{.title = "Autumn releases 2026",
                          .instructions = "Feature films in 2K, OV and VF.",
                          .details = "3 DCPs left out of 10 · feature films: 400 GB max"};
  return view;
}

View folder_delivery_view() {
  return delivery_frame(
      {StepStatus::done, StepStatus::current, StepStatus::upcoming, StepStatus::upcoming,
       StepStatus::upcoming},
      FolderCard{
          .folder = "/home/claire/DCP/LongCrossing_FTR_F_EN-FR_51_2K",
          .can_choose = true,
          .can_toggle = true,
          .start_label = "Check and send",
          .can_start = true,
          .status = Notice{NoticeTone::info, "Folder selected. Start the check and the upload."},
          .cloud = Notice{NoticeTone::warning,
                          "2 files (12.4 GB) are only in the cloud: they will be downloaded to "
                          "this computer before they are sent."},
      });
}

TransferView uploading_transfer() {
  return {
      .title = "Sending",
      .folder = "/home/claire/DCP/LongCrossing_FTR_F_EN-FR_51_2K",
      .percent = 42,
      .fraction = 0.42F,
      .size_label = "77.41 GB of 184.30 GB",
      .rate = "48.2 MB/s",
      .detail_label = "Sending · 3/6 files · 77.41/184.30 GB",
      .remaining = "Time remaining: about 36 min",
      .status = "Keep the folder and its files unchanged until the transfer is complete.",
      .files =
          {
              {"ASSETMAP.xml", "2.1 kB", 1.0F, false, UploadFileState::sent},
              {"VOLINDEX.xml", "0.2 kB", 1.0F, false, UploadFileState::sent},
              {"PKL_4c1d.xml", "3.4 kB", 1.0F, false, UploadFileState::sent},
              {"j2c_reel1.mxf", "92.10 GB", 0.8F, true, UploadFileState::sending},
              {"j2c_reel2.mxf", "88.75 GB", 0.0F, false, UploadFileState::waiting},
              {"pcm_reel1.mxf", "3.45 GB", 0.0F, false, UploadFileState::waiting},
          },
      .can_pause = true,
      .resume_label = "Resume",
      .moving = true,
      .ignored = Notice{NoticeTone::info,
                        "1 file ignored, not listed in the ASSETMAP: .DS_Store"},
  };
}

View transfer_view() {
  return delivery_frame({StepStatus::done, StepStatus::done, StepStatus::done, StepStatus::current,
                         StepStatus::upcoming},
                        uploading_transfer());
}

View transfer_paused_view() {
  TransferView transfer = uploading_transfer();
  transfer.title = "Transfer paused";
  transfer.rate = std::nullopt;
  transfer.remaining = std::nullopt;
  transfer.moving = false;
  transfer.can_pause = false;
  transfer.can_resume = true;
  transfer.files[3].moving = false;
  transfer.files[3].state = UploadFileState::paused;
  transfer.notice = Notice{NoticeTone::warning, "Waiting for the network"};
  transfer.files_folded = true;
  transfer.ignored = std::nullopt;
  return delivery_frame({StepStatus::done, StepStatus::done, StepStatus::skipped, StepStatus::current,
                         StepStatus::upcoming},
                        std::move(transfer));
}

View transfer_finished_view() {
  TransferView transfer = uploading_transfer();
  transfer.title = "Transfer complete";
  transfer.percent = 100;
  transfer.fraction = 1.0F;
  transfer.size_label = "184.30 GB of 184.30 GB";
  transfer.rate = std::nullopt;
  transfer.detail_label = "6 files · 184.30 GB";
  transfer.remaining = std::nullopt;
  transfer.status = std::nullopt;
  transfer.can_pause = false;
  transfer.moving = false;
  transfer.ignored = std::nullopt;
  for (UploadFileRow& file : transfer.files) {
    file.fraction = 1.0F;
    file.moving = false;
    file.state = UploadFileState::sent;
  }
  return delivery_frame({StepStatus::done, StepStatus::done, StepStatus::done, StepStatus::done,
                         StepStatus::done},
                        std::move(transfer));
}

View arrival_view() {
  return delivery_frame(
      {StepStatus::done, StepStatus::done, StepStatus::done, StepStatus::done, StepStatus::current},
      ArrivalCard{.folder = "/home/claire/DCP/LongCrossing_FTR_F_EN-FR_51_2K",
                  .message = "The recipient's storage is checking the files it received. This can "
                             "take a few minutes.",
                  .percent = 40,
                  .fraction = 0.4F,
                  .size_label = "73.72 GB of 184.30 GB"});
}

View arrival_unmeasured_view() {
  return delivery_frame(
      {StepStatus::done, StepStatus::done, StepStatus::done, StepStatus::done, StepStatus::current},
      ArrivalCard{.folder = "/home/claire/DCP/LongCrossing_FTR_F_EN-FR_51_2K",
                  .message = "The recipient's storage is checking the files it received. This can "
                             "take a few minutes."});
}

View refused_view() {
  return delivery_frame(
      {StepStatus::done, StepStatus::done, StepStatus::failed, StepStatus::upcoming,
       StepStatus::upcoming},
      RefusedCard{.title = "Refused before the upload",
                  .message = "Missing file: j2c_reel2.mxf",
                  .folder = "/home/claire/DCP/LongCrossing_FTR_F_EN-FR_51_2K",
                  .can_retry = true,
                  .can_choose = true});
}

// ---------------------------------------------------------------------------
// The account screen.

View account_view() {
  View view = english_frame(Screen::account);
  view.card = AccountView{
      .email = "claire.martin@example.com",
      .device = "Orvanta Desktop on linux (x86_64)",
      .organizations =
          {
              {"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "Claire Martin", true, true, "Personal space"},
              {kOrganizationMain, "Lumière Distribution", false, true, "Administrator"},
              {kOrganizationOther, "Rex Cinémas", false, false, "Member"},
          },
      .selected = kOrganizationMain,
      .members =
          {
              {"f1000000-0000-4000-8000-000000000001", "claire.martin@example.com", "admin",
               "Administrator", true},
              {"f1000000-0000-4000-8000-000000000002", "paul.durand@example.com", "member",
               "Member", false},
          },
      .invitations =
          {
              {"f2000000-0000-4000-8000-000000000001", "lea.petit@example.com", "Member",
               "expires on November 20, 2026"},
              {"f2000000-0000-4000-8000-000000000002", "marc.roux@example.com", "Administrator",
               std::nullopt},
          },
      .pending_member_invitations =
          {
              {"f3000000-0000-4000-8000-000000000001", "Studio Nord", "anna.berg@studionord.example"},
              {"f3000000-0000-4000-8000-000000000002", "Ciné Club", std::nullopt},
          },
      .deliveries =
          {
              {kDeliveryRunning, "The Long Crossing", kOrganizationMain, "Lumière Distribution",
               OrganizationOption{kOrganizationOther, "Rex Cinémas"}},
              {kDeliveryPaused, "Winter Light", kOrganizationOther, "Rex Cinémas", std::nullopt},
          },
      .authorizations =
          {
              {kAuthorizationRex, "Autumn releases 2026", kOrganizationMain, "Lumière Distribution",
               std::nullopt},
          },
      .can_manage = true,
      .can_leave = true,
      .notice = Notice{NoticeTone::info, "Invitation sent to lea.petit@example.com."},
      .name = "Claire Martin",
      .focus_create = 4294967295U,
      .locale = Language::en,
      .languages = {{Language::fr, "Français"},
                    {Language::en, "English"},
                    {Language::es, "Español"},
                    {Language::de, "Deutsch"}},
  };
  return view;
}

// ---------------------------------------------------------------------------
// The download screen.

DownloadView ready_download() {
  return {
      .id = "c1000000-0000-4000-8000-000000000002",
      .title = "Winter Light",
      .film = "Winter Light",
      .distributor = "Lumière Distribution",
      .sender = "Lumière Distribution",
      .size_label = "96.51 GB",
      .cpls = {{"WinterLight_FTR_S_FR-XX_51_2K_20261020_OV", "1 h 38"},
               {"WinterLight_TLR_S_FR-XX_51_2K_20261020_OV", std::nullopt}},
      .can_choose = true,
  };
}

View download_ready_view() {
  View view = english_frame(Screen::download);
  view.steps = download_steps(
      {StepStatus::current, StepStatus::upcoming, StepStatus::upcoming, StepStatus::upcoming},
      Language::en);
  DownloadView download = ready_download();
  download.notice = Notice{NoticeTone::info, "Choose a destination folder."};
  view.card = std::move(download);
  return view;
}

View download_no_space_view() {
  View view = english_frame(Screen::download);
  view.steps = download_steps(
      {StepStatus::current, StepStatus::upcoming, StepStatus::upcoming, StepStatus::upcoming},
      Language::en);
  DownloadView download = ready_download();
  download.phase = DownloadState::choosing_destination;
  download.destination = "/media/claire/Cinema";
  download.missing_bytes = 12'345'678'901ULL;
  download.existing = ExistingDownload{"/media/claire/Cinema/WinterLight_FTR_S_FR-XX_51_2K", false};
  download.notice = Notice{NoticeTone::error,
                           "Not enough free space in the destination folder: 12.35 GB more are "
                           "needed."};
  view.card = std::move(download);
  return view;
}

// A French download under way: accents and typographic apostrophes stay as
// they are.
View download_french_view() {
  View view = english_frame(Screen::download);
  view.locale = Language::fr;
  view.footer = {.version = "Version 1.1.1",
                 .build = "Build 2026.11.04-a1b2c3d",
                 .update_status = "Une mise à jour est disponible",
                 .can_check_updates = true,
                 .offer = "La version 1.2.0 est disponible."};
  view.texts = {
      .title = "Transferts",
      .account = "Compte",
      .all_organizations = "Toutes les organisations",
      .back = "Retour",
      .empty = "Aucun envoi pour l’instant.",
      .cancel = "Annuler",
      .new_upload = "Nouvel envoi",
      .confirm_abandon_title = "Abandonner cet envoi ?",
      .confirm_abandon_message = "L’envoi sera arrêté définitivement et ne pourra pas être repris.",
      .confirm_abandon = "Abandonner",
  };
  view.account = AccountSummary{.email = "helene.lefevre@example.fr",
                                .initials = "HE",
                                .create_organization = "Créer une organisation",
                                .title = "Compte"};
  view.steps = download_steps(
      {StepStatus::done, StepStatus::current, StepStatus::upcoming, StepStatus::upcoming},
      Language::fr);
  view.card = DownloadView{
      .id = "c1000000-0000-4000-8000-000000000003",
      .title = "L’Été à Noël",
      .film = "L’Été à Noël",
      .distributor = "Société Générale des Films",
      .sender = "Cinéma Le Méliès",
      .size_label = "184,30 Go",
      .cpls = {{"LEteANoel_FTR_F_FR-XX_51_2K_20261102_VF", "1 h 52"}},
      .destination = "/media/hélène/Réception DCP",
      .files =
          {
              {"ASSETMAP.xml", 2'143, "2,1 Ko", 1.0F, FileState::done},
              {"PKL_été.xml", 3'410, "3,4 Ko", 1.0F, FileState::done},
              {"j2c_bobine1.mxf", 92'100'000'000ULL, "92,10 Go", 0.5F, FileState::downloading},
              {"j2c_bobine2.mxf", 88'750'000'000ULL, "88,75 Go", 0.0F, FileState::pending},
              {"pcm_bobine1.mxf", 3'450'000'000ULL, "3,45 Go", 0.0F, FileState::waiting},
          },
      .percent = 24,
      .eta_seconds = 5'400,
      .phase = DownloadState::downloading,
      .busy = true,
      .can_pause = true,
      .can_reveal = true,
  };
  return view;
}

// ---------------------------------------------------------------------------
// A long list: many authorisations with their uploads, receptions and kept
// DCPs.

std::string numbered_id(std::uint32_t prefix, std::uint32_t n) {
  char id[40];
  std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", prefix, n);
  return id;
}

View long_list_view() {
  View view = english_frame(Screen::list);
  static const char* const kTitles[] = {"The Long Crossing", "Winter Light", "Summer Roads",
                                        "Harbour Lights",    "Night Train",  "Blue Hour",
                                        "Old Town",          "North Wind"};
  static const std::pair<const char*, BadgeTone> kStates[] = {
      {"In progress · 42%", BadgeTone::active}, {"Paused", BadgeTone::neutral},
      {"Interrupted", BadgeTone::warning},      {"Received", BadgeTone::success},
      {"Refused", BadgeTone::error}};
  for (std::uint32_t a = 0; a < 12; ++a) {
    AuthorizationCard authorization{.id = numbered_id(0xa0000000, a),
                                    .title = "Releases " + std::to_string(2020 + a % 7),
                                    .partner = a % 2 == 0 ? "Rex Cinémas" : "Studio Nord",
                                    .quota = std::to_string(12 - a) + " DCPs left out of 12",
                                    .organization = "Lumière Distribution",
                                    .can_new_upload = true,
                                    .collapsed = a % 5 == 4};
    for (std::uint32_t u = 0; u < 10; ++u) {
      const auto n = a * 10 + u;
      const auto& [label, tone] = kStates[n % 5];
      UploadCard card = upload_card(numbered_id(0xb0000000, n), kTitles[n % 8], label, tone);
      card.poster_key = "poster-" + std::to_string(n % 8);
      if (tone == BadgeTone::active) {
        card.percent = static_cast<std::uint8_t>(n % 101);
        card.fraction = static_cast<float>(n % 101) / 100.0F;
        card.moving = true;
      }
      card.can_archive = tone == BadgeTone::success;
      authorization.uploads.push_back(std::move(card));
    }
    authorization.summary = "10 uploads";
    if (authorization.collapsed) view.collapsed.push_back(authorization.id);
    view.authorizations.push_back(std::move(authorization));
  }
  for (std::uint32_t r = 0; r < 40; ++r) {
    view.receptions.push_back(reception(numbered_id(0xc0000000, r), kTitles[r % 8],
                                        reception::Ready{}, "Ready to download",
                                        BadgeTone::active));
  }
  for (std::uint32_t d = 0; d < 20; ++d) {
    view.dcps.push_back({.dcp_id = numbered_id(0xd0000000, d),
                         .title = kTitles[d % 8],
                         .total_bytes = 1'000'000'000ULL * (d + 1),
                         .size_label = std::to_string(d + 1) + ".00 GB",
                         .organization = "Lumière Distribution"});
  }
  view.summary = {"In progress: 24", "Paused: 24", "Interrupted: 24", "Received: 24",
                  "Refused: 24", "To receive: 40"};
  view.tabs = {{Tab::uploads, "Uploads", 120},
               {Tab::downloads, "Downloads", 40},
               {Tab::dcps, "DCPs", 20}};
  return view;
}

// ---------------------------------------------------------------------------
// Artwork payloads.

Artwork artwork() {
  return {.generation = kDeliveryKey,
          .logo = kPixelPng,
          .poster = kPixelJpeg,
          .thumbnails = {{"poster-long-crossing", kPixelJpeg}, {"poster-winter-light", kPixelPng}}};
}

Artwork artwork_empty() { return {.generation = kListKey}; }

template <typename Build>
GoldenDocument view_document(std::string file, Build build) {
  return {std::move(file), "View", [build] { return write_view(build()); }};
}

template <typename Build>
GoldenDocument artwork_document(std::string file, Build build) {
  return {std::move(file), "Artwork", [build] { return write_artwork(build()); }};
}

}  // namespace

const std::vector<GoldenDocument>& golden_documents() {
  static const std::vector<GoldenDocument> documents = {
      view_document("sign_in.json", sign_in_view),
      view_document("sign_in_code.json", sign_in_code_view),
      view_document("list_uploads.json", list_uploads_view),
      view_document("list_receptions.json", list_receptions_view),
      view_document("list_dcps.json", list_dcps_view),
      view_document("archives.json", archives_view),
      view_document("new_upload_folder.json", folder_new_upload_view),
      view_document("delivery_folder.json", folder_delivery_view),
      view_document("delivery_transfer.json", transfer_view),
      view_document("delivery_transfer_paused.json", transfer_paused_view),
      view_document("delivery_transfer_finished.json", transfer_finished_view),
      view_document("delivery_arrival.json", arrival_view),
      view_document("delivery_arrival_unmeasured.json", arrival_unmeasured_view),
      view_document("delivery_refused.json", refused_view),
      view_document("account.json", account_view),
      view_document("download_ready.json", download_ready_view),
      view_document("download_no_space.json", download_no_space_view),
      view_document("download_french.json", download_french_view),
      view_document("long_list.json", long_list_view),
      artwork_document("artwork.json", artwork),
      artwork_document("artwork_empty.json", artwork_empty),
  };
  return documents;
}

}  // namespace orvanta::view::testing
